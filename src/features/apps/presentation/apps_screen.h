#pragma once

#include <QHash>
#include <QSet>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

#include "core/container/watcher.h"
#include "features/apps/domain/catalog.h"
#include "features/apps/domain/connected_app.h"
#include "features/apps/presentation/widgets/resume_listener.h"
#include "features/signin/domain/browser_app.h"

namespace vemba {

class ConnectorRow;
class VirtualColumn;
class PaletteText;
class Router;
class SearchPill;

// "Connected Apps": every catalogue app by section with its state and one action, the other apps the
// back-end lists as connected, and a search over the names.
class AppsScreen : public QWidget {
  Q_OBJECT
public:
  AppsScreen(Container& container, Router* router, QWidget* parent = nullptr);

  void setSearch(const QString& text);
  ConnectorRow* catalogRow(const QString& id) const { return catalogRows_.value(id); }
  ConnectorRow* browserRow(const QString& id) const { return browserRows_.value(id); }
  // The rows of the other connected apps that have widgets (those the search lets through, near the viewport).
  QList<ConnectorRow*> alsoConnectedRows() const;

signals:
  void rowActivated(const QString& catalogId);
  void appRowActivated(const QString& slug);

private:
  void rebuild();
  void applySearch();
  void activate(const QString& catalogId);
  void joinWaitlist(const CatalogApp& entry);
  void refresh();
  void activateBrowser(const QString& id);
  // Opens the app's sign-in sheet, once at a time per app.
  void connectBrowser(const BrowserApp& app);
  void manageBrowser(const BrowserApp& app, const SavedSession& session);
  // A sign-in step that changed while this page, not the app's sheet, is in front.
  void signInMoved(const BrowserApp& app, SignInStep step);
  void refreshSavedSessions();
  QList<SavedSession> savedSessions();

  QPointer<Router> router_;
  Watcher watcher_;
  std::unique_ptr<ResumeListener> resume_;
  QString search_;
  SearchPill* searchField_ = nullptr;
  QWidget* loading_ = nullptr;
  QWidget* errorSlot_ = nullptr;
  QWidget* error_ = nullptr;
  QWidget* list_ = nullptr;
  QHash<QString, ConnectorRow*> catalogRows_;
  QHash<QString, ConnectorRow*> browserRows_;
  QSet<QString> openSignIns_;
  QHash<int, QWidget*> sectionBlocks_;
  QWidget* alsoBlock_ = nullptr;
  QWidget* alsoCard_ = nullptr;
  VirtualColumn* alsoColumn_ = nullptr;
  QList<ConnectedApp> others_;
  QStringList shownSlugs_;
  int shownOthers_ = -1;
  QString alsoKey_;
  PaletteText* noMatch_ = nullptr;
};

}  // namespace vemba
