#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

#include "core/container/watcher.h"
#include "core/utils/json.h"
#include "features/apps/domain/catalog.h"
#include "features/apps/presentation/widgets/resume_listener.h"

namespace vemba {

class AccountsSection;
class AppLogoCircle;
class PaletteText;
class Router;

// The "app_opened" properties: the app list's two only while it is known.
Json appOpenedProperties(const QString& slug, const std::optional<QStringList>& connectedSlugs, AppEntry entry);
// Reports that an app page was opened from `entry`, from the app list as it stands.
void reportAppOpened(Container& container, const QString& slug, AppEntry entry);
// The one way to open an app's page.
void openAppPage(Router* router, Container& container, const QString& slug, AppEntry entry);

// The page of one app the back-end lists: what Vemba can do with it, its account or accounts, the Gmail
// switches, and connecting or disconnecting it.
class AppDetailScreen : public QWidget {
  Q_OBJECT
public:
  AppDetailScreen(Container& container, QString slug, QWidget* parent = nullptr);
  bool busy() const { return busy_; }
  // The consent page is open in the browser and the app is not connected yet.
  bool waiting() const { return waiting_; }

signals:
  void connectRequested();
  void disconnectRequested();

private:
  void rebuild();
  void runConnect();
  void runDisconnect();
  void guard(bool connecting);

  Watcher watcher_;
  QString slug_;
  std::unique_ptr<ResumeListener> resume_;
  QWidget* body_ = nullptr;
  QWidget* content_ = nullptr;
  AccountsSection* accounts_ = nullptr;
  QString shownKey_;
  bool busy_ = false;
  bool waiting_ = false;
};

}  // namespace vemba
