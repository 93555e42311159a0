#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace vemba {

// The page of a thread: top part, the body (with fades over its edges) and the bottom part, on the
// page background. Overlays are laid over the body, centred, at a distance from its top or bottom.
class ThreadFrame : public QWidget {
  Q_OBJECT
public:
  ThreadFrame(QWidget* top, QWidget* body, QWidget* bottom, QWidget* parent = nullptr);
  void addOverlay(QWidget* overlay, Qt::Alignment edge, int distance);
  QWidget* bodyHost() const { return host_; }
  // A body that draws the fades itself (the message list: a widget over it would keep it from moving
  // its pixels when it scrolls) has the frame's hidden.
  void setFadesShown(bool shown);
  // How far the fades reach into the body from its top and bottom.
  static constexpr int kTopFade = 16;
  static constexpr int kBottomFade = 20;

protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct Overlay {
    QPointer<QWidget> widget;
    Qt::Alignment edge;
    int distance;
  };
  void placeOverlays();

  QWidget* host_;
  QWidget* body_;
  QWidget* topFade_;
  QWidget* bottomFade_;
  QList<Overlay> overlays_;
};

// "Jump to latest", over the bottom of the list while it is scrolled away from the newest end.
class JumpToLatestButton : public QAbstractButton {
public:
  explicit JumpToLatestButton(std::function<void()> onTap, QWidget* parent = nullptr);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
};

// "Reconnecting…" while the thread's watchdog reports a stall and no offline banner says more.
class ReconnectingHint : public QWidget {
  Q_OBJECT
public:
  static constexpr int kFadeMs = 200;
  explicit ReconnectingHint(QWidget* parent = nullptr);
  void setShown(bool shown);
  bool isShown() const { return shown_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  bool shown_ = false;
  AnimationController* fade_;
};

}  // namespace vemba
