#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

#include "features/conversations/domain/conversation.h"
#include "features/conversations/domain/message_list.h"
#include "features/conversations/presentation/thread/thread_entries.h"

class QLabel;
class QScrollArea;
class QHBoxLayout;
class QVBoxLayout;

namespace vemba {

class AnimationController;
class MascotOrb;
class PaletteText;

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

// The stop button of a working conversation; shows a small loader and ignores taps while it runs.
class EndButton : public QAbstractButton {
public:
  explicit EndButton(std::function<void()> onTap, QWidget* parent = nullptr);
  void setBusy(bool busy);
  bool isBusy() const { return busy_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  bool busy_ = false;
  QWidget* loader_;
};

// The chat layout's header: back, title, caption and, while the conversation works, End.
class ThreadHeader : public QWidget {
  Q_OBJECT
public:
  ThreadHeader(std::function<void()> onBack, std::function<void()> onEnd, QWidget* parent = nullptr);
  void show(const QString& title, const QString& caption, bool endShown);
  EndButton* endButton() const { return end_; }
  QString title() const;

protected:
  void showEvent(QShowEvent* event) override;

private:
  PaletteText* title_;
  PaletteText* caption_;
  EndButton* end_;
  QHBoxLayout* row_;
};

// The intent's top bar: back, emoji avatar, title and members, End, More.
class GroupTopBar : public QWidget {
  Q_OBJECT
public:
  GroupTopBar(std::function<void()> onBack, std::function<void()> onEnd, std::function<void()> onMore,
              QWidget* parent = nullptr);
  void show(const std::optional<Conversation>& conversation, bool endShown, bool moreEnabled);
  EndButton* endButton() const { return end_; }
  QString emoji() const;

protected:
  void showEvent(QShowEvent* event) override;

private:
  QLabel* emoji_;
  PaletteText* title_;
  EndButton* end_;
  QAbstractButton* more_;
  QHBoxLayout* row_;
};

// What the intent is doing now, under its top bar.
class WorkingOrbRow : public QWidget {
  Q_OBJECT
public:
  explicit WorkingOrbRow(QWidget* parent = nullptr);
  void show(const Conversation& conversation);
  QString text() const;
  static QString textFor(const Conversation& conversation);

private:
  MascotOrb* orb_;
  PaletteText* text_;
};

// The intent's two tabs; the handled tab shows its pending count above 0.
class GroupTabBar : public QWidget {
  Q_OBJECT
public:
  GroupTabBar(std::function<void(GroupTab)> onSelect, QWidget* parent = nullptr);
  void show(GroupTab tab, int pending);
  GroupTab tab() const { return tab_; }
  int pending() const { return pending_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QRectF tabRect(GroupTab tab) const;
  std::function<void(GroupTab)> onSelect_;
  GroupTab tab_ = GroupTab::conversation;
  int pending_ = 0;
  QList<QAbstractButton*> buttons_;
};

// The handled tab: the live card, the pending cards and what the assistant did.
class BeingHandledView : public QWidget {
  Q_OBJECT
public:
  using CardBuilder = std::function<QWidget*(const Message&, bool busy, QWidget* parent)>;
  explicit BeingHandledView(QWidget* parent = nullptr);
  // Pending cards are built with `cards`, busy while their message is in `resolving`.
  void show(const std::optional<Conversation>& conversation, const MessageList& messages, const CardBuilder& cards,
            const QSet<QString>& resolving, QWidget* liveCard);
  QString emptyText() const;

private:
  QScrollArea* scroll_;
  QWidget* content_ = nullptr;
  QString empty_;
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

// The status row at the bottom of the list: the assistant thinking (a live call when calls exist).
class ThreadStatus : public QWidget {
  Q_OBJECT
public:
  explicit ThreadStatus(QWidget* parent = nullptr);
  void show(const std::optional<Conversation>& conversation, bool thinking);
  bool showsThinking() const { return thinking_; }
  class AssistantThinking* thinking() const {
    return line_;
  }
  QSize sizeHint() const override;
  int heightForWidth(int width) const override;
  bool hasHeightForWidth() const override { return true; }

private:
  class AssistantThinking* line_;
  bool thinking_ = false;
};

}  // namespace vemba
