#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "core/container/watcher.h"
#include "features/apps/domain/home_shortcuts.h"

namespace vemba {

class Router;

// A round 36 px glass button of the home top bar, with an optional "new" dot at its top right.
class HomeTopCircle : public QAbstractButton {
  Q_OBJECT
public:
  static constexpr int kSize = 36;
  // icon: a Material icon name, drawn at 20 unless a picture is given.
  HomeTopCircle(QString icon, QString label, bool showDot, std::function<void()> onTap, QWidget* parent = nullptr);
  void setPicture(QPixmap picture, qreal radius);
  // One or two characters drawn in place of the icon (an app without its picture).
  void setLetter(QString letter);
  void setDot(bool shown);
  bool dotShown() const { return dot_; }
  QSize sizeHint() const override { return {kSize + 2, kSize + 2}; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString icon_;
  QString letter_;
  QPixmap picture_;
  qreal pictureRadius_ = 0;
  bool dot_;
};

// Places the wordmark and the end group (placeHomeTopBar).
class HomeTopBarLayout : public QWidget {
  Q_OBJECT
public:
  HomeTopBarLayout(QWidget* wordmark, QWidget* end, QWidget* parent = nullptr);
  QWidget* wordmark() const { return wordmark_; }
  QWidget* end() const { return end_; }

protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

private:
  void place();
  QWidget* wordmark_;
  QWidget* end_;
};

// The announcement button: nothing without an announcement; a tap starts a chat with its message.
class HomeAnnouncement : public QWidget {
  Q_OBJECT
public:
  explicit HomeAnnouncement(Container& container, QWidget* parent = nullptr);
  HomeTopCircle* button() const { return button_; }
  QSize sizeHint() const override;
  // What a screen reader says for the button: the label, and ", new" until it is tapped.
  static QString spokenName(const QString& label, bool tapped);

signals:
  // The chat to start with the announcement's message.
  void startRequested(const QString& message);

private:
  void rebuild();
  void tap();
  Watcher watcher_;
  HomeTopCircle* button_ = nullptr;
  QString iconUrl_;
};

// Round shortcuts to connectors not linked yet (at most two), each with its dot.
class HomeConnectShortcuts : public QWidget {
  Q_OBJECT
public:
  HomeConnectShortcuts(Container& container, Router* router, QWidget* parent = nullptr);
  QList<HomeTopCircle*> buttons() const { return buttons_; }

private:
  void rebuild();
  QPointer<Router> router_;
  Watcher watcher_;
  HomeShortcuts shown_;
  bool built_ = false;
  QList<HomeTopCircle*> buttons_;
};

// The bar above home: the wordmark, the shortcuts and the announcement. 44 high, 12 below the top.
// The shortcuts and the announcement read the user's lists, so they exist only while the account is
// known to be admitted.
class HomeTopBar : public QWidget {
  Q_OBJECT
public:
  HomeTopBar(Container& container, Router* router, QWidget* parent = nullptr);
  void setAdmitted(bool admitted);
  HomeTopBarLayout* bar() const { return bar_; }
  HomeAnnouncement* announcement() const { return announcement_; }
  HomeConnectShortcuts* shortcuts() const { return shortcuts_; }

signals:
  void announcementTapped(const QString& message);

private:
  Container& container_;
  QPointer<Router> router_;
  HomeTopBarLayout* bar_;
  QWidget* end_;
  HomeAnnouncement* announcement_ = nullptr;
  HomeConnectShortcuts* shortcuts_ = nullptr;
};

}  // namespace vemba
