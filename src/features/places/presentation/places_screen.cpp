/*
 * Shows the saved places with a search over them and lets the user add, edit or delete one. The
 * constructor lays out a fixed frame, and rebuild() replaces just the contents of slot_ when the
 * watched places or the query change. The three actions run as coroutines: they ask through a
 * sheet or dialog, call the notifier, and leave the list to follow from its new state. Each holds
 * the screen through a QPointer, since it may be gone by the time an answer arrives.
 */
#include "features/places/presentation/places_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/navigation/page_refresh.h"
#include "core/ui/virtual_column.h"
#include "core/widgets/empty_layout.h"
#include "core/widgets/color_role.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/error_view.h"
#include "core/widgets/icon_tap.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/loading_view.h"
#include "core/widgets/mascot_orb.h"
#include "core/widgets/page_header.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/quiet_note.h"
#include "core/widgets/row_card.h"
#include "core/widgets/search_pill.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/auth/presentation/widgets/page_scroll.h"
#include "features/places/presentation/place_sheet.h"
#include "features/places/presentation/places_notifier.h"

namespace vemba {

// The place's id goes into the object names of the row and its two buttons, so they can be told
// apart even when labels repeat. A place without an emoji shows the pin instead.
PlaceRow::PlaceRow(const Place& place, std::function<void()> onEdit, std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("place-") + place.id);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 14, 8, 14);
  row->setSpacing(12);
  auto* emoji = new PaletteText(place.emoji.isEmpty() ? kPlacePin : place.emoji,
                                {dmSans(22), role(&AppPalette::ink), 0, 1, Qt::AlignCenter}, this);
  emoji->setFixedWidth(32);
  row->addWidget(emoji, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  texts->addWidget(new PaletteText(place.label, {dmSans(15, 500), role(&AppPalette::ink), 1.3, 2}, this));
  // The address and meta lines get a widget just when they have text; an empty one would still
  // take up the column's spacing.
  const QString address = fullAddressLine(place);
  if (!address.isEmpty())
    texts->addWidget(new PaletteText(address, {dmSans(13), role(&AppPalette::muted), 1.35, 0}, this));
  const QString meta = placeMetaLine(place);
  if (!meta.isEmpty()) texts->addWidget(new PaletteText(meta, {dmSans(12), role(&AppPalette::muted), 1.3, 0}, this));
  row->addLayout(texts, 1);
  auto* edit = new IconTap(QStringLiteral("edit_outlined"), QStringLiteral("Edit ") + place.label, std::move(onEdit), this);
  edit->setObjectName(QStringLiteral("place-edit-") + place.id);
  row->addWidget(edit, 0, Qt::AlignTop);
  auto* remove =
      new IconTap(QStringLiteral("delete_outline"), QStringLiteral("Delete ") + place.label, std::move(onDelete), this);
  remove->setObjectName(QStringLiteral("place-delete-") + place.id);
  row->addWidget(remove, 0, Qt::AlignTop);
}

PlacesScreen::PlacesScreen(Container& container, QWidget* parent)
    : QWidget(parent), watcher_(this, [this] { rebuild(); }, &container) {
  setObjectName(QStringLiteral("places-screen"));
  QVBoxLayout* column = scrollingColumn(this, pagePadding(this));
  QWidget* host = column->parentWidget();
  column->setSpacing(0);
  PageHeaderOptions header;
  header.subtitle = QStringLiteral("The places Vemba already knows about.");
  header.backLabel = QStringLiteral("Back");
  column->addWidget(new PageHeader(PageHeaderVariant::back, QStringLiteral("Saved Places"), header, host));
  column->addWidget(verticalGap(16, host));
  column->addWidget(new SearchPill(QStringLiteral("Search your places"), [this](const QString& text) { setQuery(text); },
                                   QStringLiteral("places-search"), false, host));
  // The search pill sits outside this slot, so it keeps its text and focus while typing replaces
  // the rows below it.
  slot_ = new QWidget(host);
  slotColumn_ = new QVBoxLayout(slot_);
  slotColumn_->setContentsMargins(0, 16, 0, 0);
  slotColumn_->setSpacing(0);
  column->addWidget(slot_);
  column->addWidget(verticalGap(20, host));
  PillOptions pill;
  pill.icon = QStringLiteral("add");
  auto* add = new InkPill(QStringLiteral("Add place"), [this] { this->add(); }, pill, host);
  add->setObjectName(QStringLiteral("places-add"));
  column->addWidget(add);
  column->addStretch(1);
  PageRefresh::set(this, [this] { refresh(); });
  // Must come after slotColumn_ is set, because rebuild() fills it. This first run also begins
  // watching the places.
  watcher_.rebuildNow();
}

void PlacesScreen::setQuery(const QString& query) {
  // Unchanged text would otherwise tear down and recreate the same rows.
  if (query == query_) return;
  query_ = query;
  rebuild();
}

void PlacesScreen::refresh() {
  fireAndLog(watcher_.read(placesProvider.notifier())->refresh(), QStringLiteral("places refresh"));
}

// Picks one of five contents: loading, error, no places, no match, or the rows. A held value is
// preferred to an error, so a list stays up even if the state also carries a failure.
void PlacesScreen::rebuild() {
  const AsyncValue<QList<Place>> places = watcher_.watch(placesProvider);
  emptyLayout(slotColumn_);
  // Cleared before the early returns, so shown_ is empty whenever no rows are on screen.
  shown_.clear();
  if (!places.hasValue() && !places.hasError()) {
    slotColumn_->addWidget(verticalGap(48, slot_));
    slotColumn_->addWidget(new LoadingView(slot_));
    return;
  }
  if (!places.hasValue()) {
    slotColumn_->addWidget(verticalGap(24, slot_));
    slotColumn_->addWidget(new ErrorView(places.error(), [this] { refresh(); }, slot_));
    return;
  }
  const QList<Place>& all = *places.value();
  // Tested before the query is applied: a user without places gets the invitation to add one, not
  // the "No place matches" note, whatever is in the search.
  if (all.isEmpty()) {
    slotColumn_->addWidget(verticalGap(16, slot_));
    slotColumn_->addWidget(new MascotOrb(MascotState::idle, 72, slot_), 0, Qt::AlignHCenter);
    slotColumn_->addWidget(verticalGap(16, slot_));
    auto* note = new QuietNote(
        QStringLiteral("No saved places yet. Add home or work and Vemba will know where to send things."),
        Qt::AlignHCenter, slot_);
    note->setObjectName(QStringLiteral("places-empty"));
    slotColumn_->addWidget(note);
    return;
  }
  QList<Place> passing;
  // The filter keeps the notifier's order, and shown_ runs parallel to passing: if the first and
  // third of three places match, both hold two entries and index 1 is the third place.
  for (const Place& place : all) {
    if (!placeMatches(place, query_)) continue;
    passing.append(place);
    shown_.append(place.id);
  }
  if (passing.isEmpty()) {
    slotColumn_->addWidget(verticalGap(8, slot_));
    slotColumn_->addWidget(new QuietNote(QStringLiteral("No place matches that."), Qt::AlignHCenter, slot_));
    return;
  }
  auto* rows = new VirtualColumn;
  rows->setObjectName(QStringLiteral("places-rows"));
  rows->setEstimatedRowHeight(76);
  // The builder owns a copy of the filtered list because it can be called after rebuild() has
  // returned. The button callbacks copy their place as well, so they do not depend on the
  // builder's list.
  rows->setRows([this, passing](int i, QWidget* parent) -> QWidget* {
    const Place& place = passing.at(i);
    return new PlaceRow(place, [this, place] { edit(place); }, [this, place] { remove(place); }, parent);
  });
  // Must equal the size of the captured list, since passing.at(i) requires an index within it.
  rows->setCount(int(passing.size()));
  auto* card = virtualRowCard(rows, 28, slot_);
  card->setObjectName(QStringLiteral("places-list"));
  slotColumn_->addWidget(card);
}

void PlacesScreen::add() {
  QPointer<PlacesScreen> self(this);
  // The screen is passed as a parameter, not captured: a coroutine copies its parameters into its
  // own frame, whereas captures stay in the lambda object, which is gone once add() returns.
  // edit() and remove() follow the same pattern.
  auto run = [](QPointer<PlacesScreen> self) -> QCoro::Task<> {
    const std::optional<PlaceDraft> draft = co_await showPlaceSheet(self, std::nullopt);
    // Covers both a dismissed sheet and a screen destroyed while the sheet was open; neither sends
    // a request.
    if (!draft || !self) co_return;
    // The shared pointer keeps the notifier alive during the request. If the screen goes away
    // meanwhile, the request still completes and just the message is skipped.
    std::shared_ptr<PlacesNotifier> places = self->watcher_.read(placesProvider.notifier());
    try {
      co_await places->add(*draft);
      if (self) VembaToast::success(self, QStringLiteral("Saved ") + draft->label.trimmed());
    } catch (...) {
      if (self) showError(self, std::current_exception());
    }
  };
  fireAndLog(run(self), QStringLiteral("add place"));
}

void PlacesScreen::edit(const Place& place) {
  QPointer<PlacesScreen> self(this);
  // The place is taken by value because the reference comes from a row's callback, and a rebuild
  // while the sheet is open can delete that row.
  auto run = [](QPointer<PlacesScreen> self, Place place) -> QCoro::Task<> {
    const std::optional<PlaceDraft> draft = co_await showPlaceSheet(self, place);
    if (!draft || !self) co_return;
    std::shared_ptr<PlacesNotifier> places = self->watcher_.read(placesProvider.notifier());
    try {
      co_await places->edit(place.id, *draft);
    } catch (...) {
      if (self) showError(self, std::current_exception());
    }
  };
  fireAndLog(run(self, place), QStringLiteral("edit place"));
}

void PlacesScreen::remove(const Place& place) {
  QPointer<PlacesScreen> self(this);
  auto run = [](QPointer<PlacesScreen> self, Place place) -> QCoro::Task<> {
    const bool sure = co_await confirm(self, QStringLiteral("Delete"), QStringLiteral("Delete ") + place.label +
                                                                         QStringLiteral("?"),
                                       QStringLiteral("Vemba won't use this address any more."), true);
    if (!sure || !self) co_return;
    std::shared_ptr<PlacesNotifier> places = self->watcher_.read(placesProvider.notifier());
    try {
      // The notifier hides the row before the service answers. On failure it can restore the list
      // and then rethrows, so the error appears here after the row is back.
      co_await places->remove(place.id);
    } catch (...) {
      if (self) showError(self, std::current_exception());
    }
  };
  fireAndLog(run(self, place), QStringLiteral("delete place"));
}

}  // namespace vemba
#include "moc_places_screen.cpp"
