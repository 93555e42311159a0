#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include "app/shell/drawer_recents.h"
#include "core/container/container.h"
#include "core/container/watcher.h"
#include "core/ui/overlay_layer.h"

class QVBoxLayout;

namespace vemba {

struct AppPalette;
class AppShell;
class DrawerSlot;
class PaletteText;
class VirtualList;

struct AppNavDestination {
  QString path;
  QString label;
  QString icon;
  bool showsWaitingCount = false;

  // "/" only on "/" itself; any other path on itself and below it ("/chats/…"), never on "/chatsx".
  bool isActive(const QString& location) const;

  static const QList<AppNavDestination>& main();
  static const QList<AppNavDestination>& more();
};

// Whether a conversation with this display title and last message matches the drawer's search.
bool drawerSearchMatches(const QString& displayTitle, const QString& lastMessage, const QString& query);
// The note of the recents when nothing is listed.
QString drawerEmptyNote(const QString& query);
// The fill of the row of the page shown: the palette's `secondary`, lifted with a little ink in dark,
// where `secondary` alone all but vanishes on the background.
QColor drawerCurrentRowFill(const AppPalette& palette);

// The application's version as the build line shows it: "1.2.0 (42)" with the build number when there is
// one; none without a version.
std::optional<QString> appVersionText(const QString& version, const QString& buildNumber);
// The platform's package information, else the application object's version.
std::optional<QString> installedAppVersion();
extern const Provider<std::optional<QString>> appVersionProvider;

// The side drawer over the page: search, theme toggle, the destinations and the build line.
class AppDrawer : public OverlayEntry {
  Q_OBJECT
public:
  static AppDrawer* open(AppShell* shell, const QString& location);

  void setLocation(const QString& location);
  QString location() const { return location_; }
  void close();
  bool handleBack() override;
  void layoutIn(const QRect& area) override;
  QWidget* panel() const { return panel_; }
  VirtualList* list() const { return list_; }
  // The note under the destinations when no recent conversation is listed (empty while loading).
  QString note() const;
  // Whether the loader stands in the recents' place (the list is still loading).
  bool showsLoader() const;
  // The count badge of a destination's row (0: none).
  int badgeOf(const QString& path) const;
  // Closes the drawer, then: "/" replaces the location; any other location is pushed unless shown.
  void goTo(const QString& location);
  // A fresh start of home, then "/" (Home and New chat).
  void goHome();

  static constexpr int width = 320;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  AppDrawer(AppShell* shell, QString location);
  void syncRows();
  void rebuild();
  void syncRecents();
  void fillSlot(DrawerSlot* slot, int index);
  // Rename or delete from the recents (right click or the Menu key on a row).
  void openActions(const Conversation& conversation, QPoint at);
  static Conversation conversationOf(const RecentConversation& c);

  QPointer<AppShell> shell_;
  // Where the keyboard was when the drawer opened, and goes back to when it closes.
  QPointer<QWidget> returnFocus_;
  Container& container_;
  QString location_;
  QString query_;
  QWidget* panel_ = nullptr;
  QList<QPair<AppNavDestination, QWidget*>> rows_;
  std::function<void()> syncToggle_;
  VirtualList* list_ = nullptr;
  QWidget* head_ = nullptr;
  QWidget* note_ = nullptr;
  PaletteText* noteText_ = nullptr;
  QWidget* retry_ = nullptr;
  QWidget* loader_ = nullptr;
  class BuildLine* buildLine_ = nullptr;
  DrawerRecents recents_;
  QList<RecentConversation> matches_;
  Watcher watcher_;
};

// One centred line with the version and, off production, the API environment.
class BuildLine : public QWidget {
  Q_OBJECT
public:
  explicit BuildLine(QWidget* parent = nullptr);
  QString text() const;
  void setVersion(const std::optional<QString>& version);
  static QString compose(const std::optional<QString>& version, const QString& envLabel);

private:
  class PaletteText* line_;
};

}  // namespace vemba
