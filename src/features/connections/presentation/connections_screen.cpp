/*
 * Shows the user's people and places with search, category and sort, and declares the routes to
 * this list and to its detail and form pages. The constructor lays out the header and search pill
 * once; everything below them lives in slot_, which rebuild() empties and fills again. A change in
 * a watched provider leads there, and so does a setter that got a new value. rebuild() picks the
 * loading, error or empty state, or hands the list to bodyFor(), which filters, sorts and records
 * the ids in shown_. Taps on a row or an add button push a route through open().
 */
#include "features/connections/presentation/connections_screen.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/page_refresh.h"
#include "core/ui/virtual_column.h"
#include "core/widgets/chip_pill.h"
#include "core/widgets/chip_row.h"
#include "core/widgets/error_view.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/loading_view.h"
#include "core/widgets/mascot_orb.h"
#include "core/widgets/page_header.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/quiet_note.h"
#include "core/widgets/row_card.h"
#include "core/widgets/search_pill.h"
#include "core/widgets/segmented_pills.h"
#include "features/auth/presentation/widgets/page_scroll.h"
#include "features/connections/presentation/connection_detail_screen.h"
#include "features/connections/presentation/connection_form_screen.h"
#include "features/connections/presentation/connections_notifier.h"
#include "features/connections/presentation/widgets/connection_widgets.h"

namespace vemba {

namespace {

// Must stay the path that connectionsRoute() gives its "new" child; the header button and the
// empty state's pill both push it.
const QString kNewConnection = QStringLiteral("/connections/new");

// The list's categories that at least one connection uses, in the list's order.
QStringList usedCategories(const QStringList& categories, const QList<Connection>& items) {
  QSet<QString> used;
  for (const Connection& c : items) used.insert(c.draft.category);
  QStringList out;
  // Walks the list rather than the set, since a QSet keeps no order. With categories Family, Cook,
  // Driver and connections in Driver, Family, Driver, the result is Family, Driver. A category
  // that a connection has but the list lacks is left out.
  for (const QString& category : categories)
    if (used.contains(category)) out.append(category);
  return out;
}

}  // namespace

// The search pill sits outside the slot, so a rebuild doesn't recreate it while the user types.
ConnectionsScreen::ConnectionsScreen(Container& container, Router* router, QWidget* parent)
    : QWidget(parent), router_(router), watcher_(this, [this] { rebuild(); }, &container) {
  setObjectName(QStringLiteral("connections-screen"));
  QVBoxLayout* column = scrollingColumn(this, pagePadding(this));
  QWidget* host = column->parentWidget();
  column->setSpacing(0);

  PageHeaderOptions header;
  header.subtitle = QStringLiteral("The people and places in your life.");
  auto* add = new IconTap(QStringLiteral("person_add"), QStringLiteral("Add a person or place"),
                          [this] { open(kNewConnection); });
  add->setObjectName(QStringLiteral("connections-add"));
  header.trailing = add;
  column->addWidget(new PageHeader(PageHeaderVariant::back, QStringLiteral("Trusted People and Places"), header, host));
  column->addWidget(verticalGap(16, host));
  search_ = new SearchPill(QStringLiteral("Name, role or number"), [this](const QString& text) { setQuery(text); },
                           QStringLiteral("connections-search"), false, host);
  column->addWidget(search_);
  slot_ = new QWidget(host);
  slotColumn_ = new QVBoxLayout(slot_);
  slotColumn_->setContentsMargins(0, 0, 0, 0);
  slotColumn_->setSpacing(0);
  column->addWidget(slot_);
  column->addStretch(1);

  // Read, not watched: a callback needs the notifier only for this one call and should add no
  // dependency.
  PageRefresh::set(this, [this] {
    fireAndLog(watcher_.read(connectionsProvider.notifier())->refresh(), QStringLiteral("connections refresh"));
  });
  // Has to come last, because rebuild() writes into slot_ and slotColumn_.
  watcher_.rebuildNow();
}

void ConnectionsScreen::setQuery(const QString& query) {
  // An unchanged text ends here, since a rebuild throws away the chips, sort pills and rows and
  // makes them anew.
  if (query == query_) return;
  query_ = query;
  rebuild();
}

void ConnectionsScreen::selectCategory(const std::optional<QString>& category) {
  // No value means every category. Tapping the selected chip again changes nothing; the All chip
  // takes the filter away.
  if (category == category_) return;
  category_ = category;
  rebuild();
}

void ConnectionsScreen::setSort(ConnectionSort sort) {
  if (sort == sort_) return;
  sort_ = sort;
  rebuild();
}

QStringList ConnectionsScreen::shownIds() const { return shown_; }

void ConnectionsScreen::open(const QString& location) {
  // router_ is a QPointer, so once the router is gone a tap does nothing.
  if (router_) fireAndLog(router_->push(location), QStringLiteral("open connection page"));
}

void ConnectionsScreen::rebuild() {
  const AsyncValue<ConnectionList> list = watcher_.watch(connectionsProvider);
  // Watched for its effect alone: bodyFor() only reads the categories, and a read doesn't bring a
  // rebuild when they change. It stands before the early returns so that each pass makes the
  // dependency.
  const QStringList categories = watcher_.watch(connectionCategoriesProvider);
  Q_UNUSED(categories);
  clearLayout(slotColumn_);
  // Cleared before a state is chosen, so shownIds() is empty while loading, after an error and for
  // an empty list.
  shown_.clear();
  if (!list.hasValue() && !list.hasError()) {
    slotColumn_->addWidget(verticalGap(64, slot_));
    slotColumn_->addWidget(new LoadingView(slot_));
    return;
  }
  // An error takes the page only when no list is held; if a refresh fails with a list still there,
  // the rows stay.
  if (!list.hasValue()) {
    slotColumn_->addWidget(verticalGap(40, slot_));
    slotColumn_->addWidget(new ErrorView(list.error(), [this] {
      fireAndLog(watcher_.read(connectionsProvider.notifier())->refresh(), QStringLiteral("connections retry"));
    }, slot_));
    return;
  }
  // Tests the whole list, before search and category. A filter that lets nobody through is handled
  // in bodyFor(), where the chips stay within reach.
  if (list.value()->items.isEmpty()) {
    slotColumn_->addWidget(verticalGap(32, slot_));
    slotColumn_->addWidget(new MascotOrb(MascotState::idle, 72, slot_), 0, Qt::AlignHCenter);
    slotColumn_->addWidget(verticalGap(16, slot_));
    slotColumn_->addWidget(new QuietNote(QStringLiteral("Keep your people close. Add your cook, driver, family or a "
                                                        "favourite local place, and Vemba will know who you mean."),
                                         Qt::AlignHCenter, slot_));
    slotColumn_->addWidget(verticalGap(24, slot_));
    PillOptions pill;
    pill.icon = QStringLiteral("add");
    auto* add = new InkPill(QStringLiteral("Add a person or place"), [this] { open(kNewConnection); }, pill, slot_);
    add->setObjectName(QStringLiteral("connections-empty-add"));
    slotColumn_->addWidget(add);
    return;
  }
  slotColumn_->addWidget(bodyFor(*list.value()));
}

QWidget* ConnectionsScreen::bodyFor(const ConnectionList& list) {
  auto* body = new QWidget(slot_);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 16, 0, 32);
  column->setSpacing(0);

  // Category chips: "All", then each category some connection is in.
  QList<std::optional<QString>> choices{std::nullopt};
  for (const QString& category : usedCategories(watcher_.read(connectionCategoriesProvider), list.items))
    choices.append(category);
  QScrollArea* chipScroll = chipRow(
      int(choices.size()),
      [this, choices](int i, QWidget* host) -> QWidget* {
        const std::optional<QString> category = choices.at(i);
        const QString label = category.value_or(QStringLiteral("All"));
        // Compares two optionals: with no category chosen both are empty for the first chip, so
        // All is the selected one.
        auto* c = new ChipPill(label, category_ == category, [this, category] { selectCategory(category); }, nullptr,
                               13, host);
        c->setObjectName(QStringLiteral("connections-category-") + label);
        c->setAccessibleName(label);
        return c;
      },
      QStringLiteral("connections-category-chips"), body)
      .scroll;
  column->addWidget(chipScroll);
  column->addWidget(verticalGap(12, body));

  // Index 0 is recent and 1 is frequent in three places: the labels, the starting index and the
  // callback. A reordering has to touch all three.
  auto* sort = new SegmentedPills({sortLabel(ConnectionSort::recent), sortLabel(ConnectionSort::frequent)},
                                  sort_ == ConnectionSort::recent ? 0 : 1,
                                  [this](int index) {
                                    setSort(index == 0 ? ConnectionSort::recent : ConnectionSort::frequent);
                                  },
                                  {}, body);
  sort->setObjectName(QStringLiteral("connections-sort"));
  sort->setAccessibleName(QStringLiteral("Sort"));
  column->addWidget(sort);

  QList<Connection> passing;
  // Both tests must pass. With Driver chosen, a cook is dropped whatever the query says; with no
  // category, the query alone decides.
  for (const Connection& c : list.items)
    if ((!category_ || c.draft.category == *category_) && matchesQuery(c, query_)) passing.append(c);
  passing = sortConnections(passing, sort_);
  if (passing.isEmpty()) {
    column->addWidget(verticalGap(24, body));
    column->addWidget(
        new QuietNote(QStringLiteral("No one matches that. Try a different name or category."), Qt::AlignHCenter, body));
    return body;
  }
  // Taken after the sort, so shownIds() gives the order on screen, including rows that have no
  // widget at the moment.
  for (const Connection& c : passing) shown_.append(c.id);
  // Only the rows near the viewport are widgets: a list of thousands scrolls as a few dozen.
  auto* rows = new VirtualColumn;
  rows->setObjectName(QStringLiteral("connections-rows"));
  rows->setEstimatedRowHeight(72);
  // Rows are built as they scroll into view, after this method has returned, so the builder holds
  // its own copy of passing. QList shares its data until written, which keeps that copy cheap.
  rows->setRows([this, passing](int i, QWidget* parent) -> QWidget* {
    const QString id = passing.at(i).id;
    return new ConnectionRow(passing.at(i), [this, id] { open(AppRoutes::connection(id)); }, parent);
  });
  // Must equal the size of passing, which the builder indexes with at(i).
  rows->setCount(int(passing.size()));
  column->addWidget(verticalGap(12, body));
  auto* card = virtualRowCard(rows, 28, body);
  card->setObjectName(QStringLiteral("connections-list"));
  column->addWidget(card);
  return body;
}

Route connectionsRoute() {
  auto pushed = [](QString pattern, ScreenFactory screen, QList<Route> children = {}) {
    Route r;
    r.pattern = std::move(pattern);
    r.screen = std::move(screen);
    r.kind = PageKind::pushed;
    r.children = std::move(children);
    return r;
  };
  // The same form serves two routes: with an id it edits, with none it adds. For
  // "/connections/42/edit" the id is 42, from the parent's ":id" part.
  Route edit = pushed(QStringLiteral("edit"), [](const ScreenContext& c) -> QWidget* {
    return new ConnectionFormScreen(c.container(), &c.router, c.route.param(QStringLiteral("id")));
  });
  // Routes are held by value, so a child must be complete before its parent copies it: edit goes
  // into detail, then detail into list.
  Route detail = pushed(
      QStringLiteral(":id"),
      [](const ScreenContext& c) -> QWidget* {
        return new ConnectionDetailScreen(c.container(), &c.router, c.route.param(QStringLiteral("id")));
      },
      {edit});
  // "new" is matched before ":id": no connection opens under the id "new".
  Route add = pushed(QStringLiteral("new"), [](const ScreenContext& c) -> QWidget* {
    return new ConnectionFormScreen(c.container(), &c.router, std::nullopt);
  });
  Route list;
  list.pattern = QStringLiteral("/connections");
  list.screen = [](const ScreenContext& c) -> QWidget* { return new ConnectionsScreen(c.container(), &c.router); };
  list.kind = PageKind::noTransition;
  list.children = {add, detail};
  return list;
}

}  // namespace vemba
#include "moc_connections_screen.cpp"
