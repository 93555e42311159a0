#pragma once

#include <QPointer>
#include <QWidget>

#include "app/shell/app_drawer.h"
#include "core/container/watcher.h"
#include "core/navigation/menu_visibility.h"

class QVBoxLayout;

namespace vemba {

class MenuButton;
class OfflineBanner;

// The floating round 44×44 button: the menu (opens the drawer) or, with a back action, a back arrow.
class MenuButton : public QWidget {
  Q_OBJECT
public:
  explicit MenuButton(std::function<void()> back = {}, QWidget* parent = nullptr);
  void setBack(std::function<void()> back);
  // Opens the drawer of the shell around `context`; nothing without one.
  static void openDrawer(QWidget* context);
  // Where a page's content begins under the button: the top inset (0 on the desktop) plus 12.
  static int clearance(const QWidget* context);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  std::function<void()> back_;
  bool hovered_ = false;
};

// The offline banner over the page: the sentence of offlineMessageProvider and "Try again".
class OfflineBanner : public QWidget {
  Q_OBJECT
public:
  explicit OfflineBanner(Container& container, QWidget* parent = nullptr);
  QString message() const { return message_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void rebuild();
  void makeParts();
  QString message_;
  class PaletteText* text_ = nullptr;
  // The last focused control other than "Try again".
  QPointer<QWidget> lastFocus_;
  Watcher watcher_;
};

// The frame of every signed-in page: a centred column at most 480 wide with the offline banner on top
// and the page below, the floating menu button at the top left, and the drawer over the page.
class AppShell : public QWidget {
  Q_OBJECT
public:
  AppShell(QWidget* navigator, Container& container, QWidget* parent = nullptr);

  void setLocation(const QString& path, bool showMenu);
  QString location() const { return location_; }
  bool showsMenu() const { return showMenu_; }
  void openDrawer();
  AppDrawer* drawer() const { return drawer_; }
  QWidget* column() const { return column_; }
  MenuButton* menuButton() const { return menu_; }
  Container& container() const { return container_; }

  static constexpr int maxColumnWidth = 480;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void place();
  // On "/" the button ends home's call mode instead of opening the drawer.
  void syncMenuButton();

  QWidget* navigator_;
  Container& container_;
  QWidget* column_ = nullptr;
  OfflineBanner* banner_ = nullptr;
  MenuButton* menu_ = nullptr;
  QPointer<AppDrawer> drawer_;
  QString location_;
  bool showMenu_ = true;
  Watcher watcher_;
};

}  // namespace vemba
