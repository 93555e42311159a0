/*
 * Builds the sheet on which the user picks where deliveries go: the current location, a saved
 * place, or a way to the places page. The constructor lays out two fixed slots, and rebuild fills
 * them from the watched providers. Clicks go to the delivery picker: a saved place closes the
 * sheet at once, while the current location keeps it open and busy until the lookup answers.
 * locating_ carries that busy state across rebuilds.
 */
#include "features/settings/presentation/delivery_picker_sheet.h"

#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/navigation/router.h"
#include "core/ui/modal_route.h"
#include "core/widgets/color_role.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/row_card.h"
#include "core/widgets/run_for.h"
#include "core/widgets/vemba_toast.h"
#include "features/location/presentation/last_fix.h"
#include "features/location/presentation/live_location.h"
#include "features/places/presentation/places_notifier.h"
#include "features/places/presentation/widgets/choice_row.h"
#include "features/settings/presentation/delivery_target.h"

namespace vemba {

DeliveryPickerSheet::DeliveryPickerSheet(Container& container, Router* router, QWidget* parent)
    : QWidget(parent), watcher_(this, [this] { rebuild(); }, &container), router_(router) {
  setObjectName(QStringLiteral("deliver-to-sheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(
      new PaletteText(QStringLiteral("Deliver to"), {pageTitleStyle(this, 24).font(), role(&AppPalette::ink), 1.2, 1}, this));
  column->addWidget(verticalGap(16, this));
  auto* slot = new QWidget(this);
  cardSlot_ = new QVBoxLayout(slot);
  cardSlot_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(slot);
  column->addWidget(verticalGap(16, this));
  auto* pillSlot = new QWidget(this);
  manageSlot_ = new QVBoxLayout(pillSlot);
  manageSlot_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(pillSlot);
  // Has to come last, because rebuild puts its widgets into cardSlot_ and manageSlot_.
  watcher_.rebuildNow();
}

void DeliveryPickerSheet::rebuild() {
  const std::optional<DeliveryTarget> target = watcher_.watch(deliveryTargetProvider);
  // The result is dropped on purpose: watching makes a new fix trigger a rebuild, while the value
  // used comes from fresh() on the next line.
  watcher_.watch(lastFixProvider);
  const std::optional<GeoPoint> fix = watcher_.read(lastFixProvider.notifier())->fresh();
  const std::optional<LivePlace> live = watcher_.watch(liveLocationProvider).value().value_or(std::nullopt);
  // While the provider has no value the list is empty, so the sheet shows the current location row
  // alone and the pill says "Add a place".
  const QList<Place> places = watcher_.watch(placesProvider).value().value_or(QList<Place>());

  // The rows are made again each time: which one has the focus is kept by its name.
  const QWidget* focused = focusWidget();
  // The name must be taken before the old card goes. isAncestorOf limits this to widgets inside
  // the sheet, so focus elsewhere in the window is not pulled in.
  const QString focusName = focused && isAncestorOf(focused) ? focused->objectName() : QString();
  QList<QWidget*> rows;
  const std::optional<QString> area = currentArea(live, fix);
  auto* current = new ChoiceRow({QString(), kPlacePin}, QStringLiteral("Use current location"),
                                area.value_or(QStringLiteral("Find where you are now")));
  current->setObjectName(QStringLiteral("deliver-to-current"));
  current->setSelected(target && target->live);
  current->setBusy(locating_);
  connect(current, &QAbstractButton::clicked, this, [this] { useCurrentLocation(); });
  rows.append(current);
  for (const Place& place : places) {
    auto* row = new ChoiceRow({QString(), place.emoji.isEmpty() ? kPlacePin : place.emoji}, place.label, place.areaLine());
    row->setObjectName(QStringLiteral("deliver-to-") + place.id);
    // The target may also come from the automatic choice, so a row can be selected without the
    // user having picked it.
    row->setSelected(target && !target->live && target->place == place.asLabel());
    // The handler runs long after this loop, when the local list is gone, so it captures its own
    // copy of the id.
    const QString id = place.id;
    connect(row, &QAbstractButton::clicked, this, [this, id] {
      // The call is started and not awaited; the sheet closes without knowing the outcome.
      fireAndLog(watcher_.read(deliveryPickerProvider)->usePlace(id), QStringLiteral("deliver to place"));
      close();
    });
    rows.append(row);
  }
  if (card_) {
    // A click on the current location row reaches this point while that row is still emitting, so
    // the old card cannot be deleted on the spot. Hiding it first keeps it from showing beside the
    // new one until the event loop deletes it.
    card_->hide();
    card_->deleteLater();
  }
  card_ = new RowCard(rows, 24, QMargins(), true, cardSlot_->parentWidget());
  card_->setObjectName(QStringLiteral("deliver-to-choices"));
  cardSlot_->addWidget(card_);
  if (!focusName.isEmpty())
    if (auto* again = card_->findChild<QWidget*>(focusName)) again->setFocus(Qt::OtherFocusReason);

  const QString manageLabel = places.isEmpty() ? QStringLiteral("Add a place") : QStringLiteral("Manage places");
  // Unlike the card, the pill is kept until its label changes, which happens when the list of
  // places becomes empty or stops being empty.
  if (!manage_ || manageLabel_ != manageLabel) {
    manageLabel_ = manageLabel;
    if (manage_) {
      manage_->hide();
      manage_->deleteLater();
    }
    manage_ = new OutlinePill(manageLabel, [this] {
      // Copied to a local before closing, since closing may destroy the sheet and router_ with it;
      // the QPointer turns null if the router itself goes.
      QPointer<Router> router = router_;
      close();
      if (router) router->go(QStringLiteral("/places"));
    }, PillOptions(), manageSlot_->parentWidget());
    manage_->setObjectName(QStringLiteral("deliver-to-manage"));
    manageSlot_->addWidget(manage_);
  }
}

void DeliveryPickerSheet::useCurrentLocation() {
  // A second click during a lookup is ignored, so one sheet runs one lookup at a time.
  if (locating_) return;
  locating_ = true;
  // Shows the row as busy before the lookup starts.
  rebuild();
  runFor(this, watcher_.read(deliveryPickerProvider)->useCurrentLocation(), [this](std::optional<QString> problem) {
    // Cleared before the rebuild, or the new row would still be busy and later clicks would be
    // ignored. A returned text is a problem: it is shown and the sheet stays open for another try;
    // no text means success and closes it.
    locating_ = false;
    rebuild();
    if (problem)
      VembaToast::error(this, *problem);
    else
      close();
  });
}

void DeliveryPickerSheet::close() {
  // Does nothing when the widget is not inside a modal route.
  if (auto* route = ModalRoute::of(this)) route->close();
}

QCoro::Task<> showDeliveryPicker(QWidget* context) {
  Container* container = &Container::of(context);
  QPointer<Router> router = Router::of(context);
  // The factory holds the container pointer and the guarded router by value, so it does not need
  // the context widget when it runs.
  std::function<QWidget*()> content = [container, router] { return new DeliveryPickerSheet(*container, router); };
  co_await showVembaSheet(context, content);
}

}  // namespace vemba
#include "moc_delivery_picker_sheet.cpp"
