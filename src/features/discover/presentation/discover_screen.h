#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

#include "core/async/broadcast.h"
#include "core/container/watcher.h"
#include "core/navigation/router.h"
#include "core/platform/app_lifecycle.h"
#include "features/discover/domain/discover_feed.h"

class QVBoxLayout;

namespace vemba {

class DiscoverReporter;
class IconTap;
class SearchPill;

// The icon name of a tab or category.
QString discoverIcon(const QString& name);

// One idea: its category, headline, description and example, with try, save and share.
class DiscoverIdeaCard : public QWidget {
  Q_OBJECT
public:
  struct Actions {
    std::function<void()> tryIt;
    std::function<void()> save;
    std::function<void(QWidget* button)> share;
  };
  DiscoverIdeaCard(const DiscoverIdea& idea, bool saved, bool picked, Actions actions, QWidget* parent = nullptr);
  bool picked() const { return picked_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  bool picked_;
};

// "/discover": ideas by tab, searchable, with the saved ones a tap away. `idea` opens that idea's
// try sheet once the feed has it.
class DiscoverScreen : public QWidget, public LocatedScreen {
  Q_OBJECT
public:
  DiscoverScreen(Container& container, Router* router, std::optional<QString> idea, QWidget* parent = nullptr);
  ~DiscoverScreen() override;

  void selectTab(const QString& tab);
  void toggleSearch();
  void toggleSaved();
  void setQuery(const QString& query);
  // A new link into the page (the same page shown again for another idea).
  void openIdea(const std::optional<QString>& idea);
  void locationChanged(const RouteState& state) override { openIdea(state.query(QStringLiteral("idea"))); }
  // The ids of the cards shown, in order.
  QStringList shownIds() const { return shown_; }

private:
  void rebuild();
  QWidget* tabBar(const DiscoverFeed& feed, QWidget* parent);
  void fillIdeas(const DiscoverFeed& feed, QVBoxLayout* column, QWidget* parent);
  void openLinked(const DiscoverFeed& feed);
  void share(const DiscoverIdea& idea, QWidget* button);
  void toggleSave(const QString& id);
  void tryIdea(const DiscoverIdea& idea);
  QString query() const { return query_.trimmed(); }

  QPointer<Router> router_;
  Watcher watcher_;
  std::shared_ptr<DiscoverReporter> reporter_;
  Broadcast<AppLifecycleState>::Subscription lifecycle_;
  std::optional<QString> idea_;
  bool linkPending_ = false;
  QString tab_;
  QString query_;
  bool searching_ = false;
  bool showingSaved_ = false;
  bool searchReported_ = false;
  QStringList shown_;
  IconTap* searchButton_ = nullptr;
  IconTap* savedButton_ = nullptr;
  SearchPill* search_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QWidget* slot_ = nullptr;
};

Route discoverRoute();

}  // namespace vemba
