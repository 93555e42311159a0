/*
 * Lays out the call list page once in the constructor, leaving two slots, one for the setup banner
 * and one for the content, that are emptied and refilled later. Changes in the watched providers
 * come in through rebuild(), which settles the banner and then picks an error, a loading view, an
 * empty view or the rows. Typing takes the shorter path from setQuery() to filter(), which only
 * works on the widgets that rebuild() made.
 */
#include "features/calls/pages/calls_screen.h"

#include <QVBoxLayout>

#include "core/async/clock.h"
#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/page_refresh.h"
#include "core/navigation/router.h"
#include "core/widgets/empty_layout.h"
#include "core/widgets/empty_view.h"
#include "core/widgets/error_view.h"
#include "core/widgets/icon_tap.h"
#include "core/widgets/loading_view.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/page_header.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/row_card.h"
#include "core/widgets/search_pill.h"
#include "features/auth/presentation/widgets/page_scroll.h"
#include "features/calls/data/forward_setup.h"
#include "features/calls/domain/call_lookup.h"
#include "features/calls/pages/place_call_sheet.h"
#include "features/calls/presentation/call_row.h"
#include "features/calls/presentation/calls_notifier.h"

namespace vemba {

namespace {

const QString kSettings = QStringLiteral("/calls/settings");

}  // namespace

// rebuild() writes into bannerSlot_ and slot_, so rebuildNow() comes last, once both exist.
CallsScreen::CallsScreen(Container& container, Router* router, QWidget* parent)
    : QWidget(parent), router_(router), watcher_(this, [this] { rebuild(); }, &container) {
  setObjectName(QStringLiteral("calls-screen"));
  QVBoxLayout* column = scrollingColumn(this, pagePadding(this));
  QWidget* host = column->parentWidget();
  column->setSpacing(0);

  PageHeaderOptions header;
  auto* settings = new IconTap(QStringLiteral("settings"), QStringLiteral("Call settings"), [this] { open(kSettings); });
  settings->setObjectName(QStringLiteral("calls-settings"));
  header.trailing = settings;
  column->addWidget(new PageHeader(PageHeaderVariant::back, QStringLiteral("All Calls"), header, host));
  column->addWidget(verticalGap(16, host));
  // The wrapper widget stays in the column even when empty, which holds the banner's place between
  // the header and the search field.
  auto* banner = new QWidget(host);
  bannerSlot_ = new QVBoxLayout(banner);
  bannerSlot_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(banner);
  search_ = new SearchPill(QStringLiteral("Search calls"), [this](const QString& text) { setQuery(text); },
                           QStringLiteral("calls-search"), false, host);
  column->addWidget(search_);
  column->addWidget(verticalGap(12, host));
  PillOptions pill;
  pill.icon = QStringLiteral("add_call");
  auto* placeButton = new OutlinePill(QStringLiteral("Ask Vemba to call someone"), [this] { place(); }, pill, host);
  placeButton->setObjectName(QStringLiteral("calls-place"));
  placeButton->setAccessibleName(QStringLiteral("Ask Vemba to call someone"));
  column->addWidget(placeButton);
  column->addWidget(verticalGap(16, host));
  auto* content = new QWidget(host);
  slot_ = new QVBoxLayout(content);
  slot_->setContentsMargins(0, 0, 0, 0);
  slot_->setSpacing(0);
  column->addWidget(content);
  column->addStretch(1);

  PageRefresh::set(this, [this] { refresh(); });
  watcher_.rebuildNow();
}

void CallsScreen::refresh() {
  fireAndLog(watcher_.read(callsProvider.notifier())->refresh(), QStringLiteral("calls refresh"));
}

// Does nothing when the page was given no router or the router is already gone.
void CallsScreen::open(const QString& location) {
  if (router_) fireAndLog(router_->push(location), QStringLiteral("open calls page"));
}

void CallsScreen::place() {
  QPointer<CallsScreen> self(this);
  // The page pointer is passed as an argument because arguments are copied into the coroutine's
  // frame; a capture would live in the temporary lambda and be gone once the coroutine is
  // suspended.
  fireAndLog([](QPointer<CallsScreen> self) -> QCoro::Task<> {
    const std::optional<PhoneCall> placed = co_await showPlaceCallSheet(self);
    // The sheet can close without a call, and the page can be destroyed while the sheet is open.
    if (!placed || !self) co_return;
    self->watcher_.read(callsProvider.notifier())->upsert(*placed);
    self->open(AppRoutes::call(placed->id));
  }(self), QStringLiteral("place call"));
}

void CallsScreen::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  filter();
}

// Asks isHidden(), which tells what filter() set on the row itself; isVisible() would also be
// false for a matching row while the page is not on screen.
QStringList CallsScreen::shownIds() const {
  QStringList ids;
  for (const CallRow* row : rows_)
    if (!row->isHidden()) ids << row->call().id;
  return ids;
}

// The banner needs a loaded setup that has no phone, so it does not flash up while the setup is
// still unknown. bannerShown_ starts false to match the empty slot, and an unchanged answer leaves
// the widgets as they are.
void CallsScreen::rebuildBanner() {
  const AsyncValue<ForwardSetup> setup = watcher_.watch(forwardSetupProvider);
  const bool show = setup.value() && !setup.value()->phone;
  if (show == bannerShown_) return;
  bannerShown_ = show;
  emptyLayout(bannerSlot_);
  if (!show) return;
  QWidget* host = bannerSlot_->parentWidget();
  bannerSlot_->addWidget(new CallsSetupBanner([this] { open(kSettings); }, host));
  bannerSlot_->addWidget(verticalGap(16, host));
}

void CallsScreen::rebuild() {
  // Comes before the early return below, so the setup is watched and the banner updated even when
  // the call list is unchanged.
  rebuildBanner();
  const AsyncValue<QList<PhoneCall>> calls = watcher_.watch(callsProvider);
  std::optional<QList<PhoneCall>> list = calls.value() ? std::optional(*calls.value()) : std::nullopt;
  // Without a list an error replaces only the loading view; the same list keeps its rows.
  if (list && listed_ && *list == *listed_) return;
  const bool hadList = listed_.has_value();
  listed_ = list;
  emptyLayout(slot_);
  // These pointers lead to widgets of the slot just emptied. A null card_ also makes filter()
  // return at once, so text typed during loading is only stored in query_.
  rows_.clear();
  card_ = nullptr;
  noMatch_ = nullptr;
  QWidget* host = slot_->parentWidget();
  if (!list) {
    Q_UNUSED(hadList);
    if (calls.hasError()) {
      slot_->addWidget(new ErrorView(calls.error(), [this] { refresh(); }, host));
    } else {
      slot_->addWidget(verticalGap(40, host));
      slot_->addWidget(new LoadingView(host));
    }
    return;
  }
  if (list->isEmpty()) {
    slot_->addWidget(new EmptyView(QStringLiteral("No calls yet"),
                                   QStringLiteral("Calls Vemba makes for you, and the ones it answers, show up here with a "
                                                  "summary and the recording."),
                                   VembaPose::sleeping, host));
    return;
  }
  const QDateTime now = Clock::current().now();
  QList<QWidget*> rows;
  for (const PhoneCall& call : *list) {
    // The click handler needs its own copy of the id, since call refers to an element of a list
    // that ends with this method.
    const QString id = call.id;
    auto* row = new CallRow(call, now, [this, id] { open(AppRoutes::call(id)); });
    rows_.append(row);
    rows.append(row);
  }
  card_ = new RowCard(rows, 28, QMargins(), true, host);
  card_->setObjectName(QStringLiteral("calls-list"));
  slot_->addWidget(card_);
  noMatch_ = new PaletteText(QString(), {dmSans(14), role(&AppPalette::muted), 1.45, 0, Qt::AlignHCenter}, host);
  noMatch_->setObjectName(QStringLiteral("calls-no-match"));
  slot_->addWidget(noMatch_);
  // Applies a query typed before the list arrived, or kept from the previous list, and settles
  // whether the card or the no-match text shows.
  filter();
}

void CallsScreen::filter() {
  if (!card_) return;
  bool any = false;
  QLayout* layout = card_->layout();
  // The card's layout alternates rows and hairlines: row i is item 2 * i and the hairline above it
  // item 2 * i - 1. With three rows and the middle one filtered out, item 1 is hidden and item 3
  // shown, which leaves one line between the first and the third. If only the last row matches,
  // any is still false there and no line shows.
  for (int i = 0; i < rows_.size(); ++i) {
    CallRow* row = rows_[i];
    const bool match = callMatches(row->call(), query_);
    // The hairline above a row shows only between two shown rows.
    if (i > 0)
      if (QWidget* divider = layout->itemAt(2 * i - 1)->widget()) divider->setVisible(match && any);
    row->setVisible(match);
    any = any || match;
  }
  card_->setVisible(any);
  noMatch_->setVisible(!any);
  if (!any) noMatch_->setText(QStringLiteral("No calls match \"") + query_.trimmed() + QStringLiteral("\"."));
}

}  // namespace vemba
#include "moc_calls_screen.cpp"
