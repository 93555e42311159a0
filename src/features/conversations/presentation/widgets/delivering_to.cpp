/*
 * Shows one bar for the delivery target and turns presses on its switch into picker calls. rebuild
 * replaces the bar from the watched target and busy_. Since busy_ is a plain field, toggleLive
 * calls rebuild itself after each change to it.
 */
#include "features/conversations/presentation/widgets/delivering_to.h"

#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/widgets/run_for.h"
#include "core/widgets/vault_components.h"
#include "core/widgets/vemba_toast.h"
#include "features/places/presentation/places_notifier.h"
#include "features/settings/presentation/delivery_target.h"

namespace vemba {

DeliveringTo::DeliveringTo(Container& container, QWidget* parent)
    : QWidget(parent), watcher_(this, [this] { rebuild(); }, &container) {
  setObjectName(QStringLiteral("delivering-to"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  watcher_.rebuildNow();
}

void DeliveringTo::rebuild() {
  const std::optional<DeliveryTarget> target = watcher_.watch(deliveryTargetProvider);
  if (bar_) {
    // rebuild can run from the bar's own callback through toggleLive, so the old bar is deleted
    // later, not while its code is still on the stack. Hiding it keeps two bars from showing
    // meanwhile.
    bar_->hide();
    bar_->deleteLater();
  }
  bar_ = new DeliveringToBar(
      target && target->live, busy_, target ? target->place : std::nullopt,
      [this] { watcher_.read(deliveryPickerProvider)->show(this); }, [this] { toggleLive(); }, this);
  layout()->addWidget(bar_);
  bar_->show();
  layout()->activate();
}

void DeliveringTo::toggleLive() {
  const std::optional<DeliveryTarget> target = watcher_.read(deliveryTargetProvider);
  auto picker = watcher_.read(deliveryPickerProvider);
  if (!target || !target->live) {
    // A second press while the location is being fetched is dropped.
    if (busy_) return;
    busy_ = true;
    rebuild();
    runFor(
        this, picker->useCurrentLocation(),
        [this](std::optional<QString> error) {
          // Cleared before rebuild, here and on the exception path, so the new bar isn't drawn
          // busy.
          busy_ = false;
          rebuild();
          if (error) VembaToast::error(this, *error);
        },
        [this](std::exception_ptr error) {
          busy_ = false;
          rebuild();
          showError(this, error);
        });
    return;
  }
  if (const std::optional<Place> place = watcher_.read(defaultPlaceProvider)) runFor(this, picker->usePlace(place->id));
}

}  // namespace vemba
#include "moc_delivering_to.cpp"
