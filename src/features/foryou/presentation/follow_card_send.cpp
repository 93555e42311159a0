/*
 * Waits for a card's send to end, then maps its last known state to a toast and shows it over the
 * window.
 */
#include "features/foryou/presentation/follow_card_send.h"

#include <QPointer>

#include "core/ui/overlay_layer.h"

namespace vemba {

std::optional<std::pair<QString, ToastKind>> followUpToast(const PendingSend& send) {
  switch (send.state) {
    case SendState::sent: return std::pair(QStringLiteral("✓ ") + send.done, ToastKind::success);
    case SendState::stopped: return std::pair(QStringLiteral("Stopped, not sent."), ToastKind::info);
    case SendState::failed:
      return std::pair(send.note ? QStringLiteral("Not sent: ") + *send.note : QStringLiteral("Not sent"),
                       ToastKind::error);
    default: return std::nullopt;
  }
}

QCoro::Task<std::optional<PendingSend>> followCardSend(QWidget* context, std::shared_ptr<SendWatch> watch) {
  // Looked up before the wait because `context` may be destroyed during it; the QPointer turns
  // null if the overlay goes too.
  QPointer<OverlayLayer> overlay = context ? OverlayLayer::of(context) : nullptr;
  Future<> ended = watch->ended();
  co_await ended;
  // With no reading there is no toast, and the caller gets an empty result.
  std::optional<PendingSend> last = watch->read();
  if (last && overlay)
    if (auto toast = followUpToast(*last)) VembaToast::showIn(overlay.data(), toast->first, toast->second);
  co_return last;
}

}  // namespace vemba
