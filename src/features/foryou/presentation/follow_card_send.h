#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

#include <QCoro/QCoroTask>

#include "core/widgets/vemba_toast.h"
#include "features/foryou/data/send_watch.h"

namespace vemba {

// The toast that ends a follow-up: sent, stopped or failed; nothing for a send still under way.
std::optional<std::pair<QString, ToastKind>> followUpToast(const PendingSend& send);

// Follows a send a card started until it is final or its watch stops polling, then shows the result
// in the overlay of `context`'s window (even when that view has gone, while the window stays). Gives
// the last send the server reported, or none. Never throws.
QCoro::Task<std::optional<PendingSend>> followCardSend(QWidget* context, std::shared_ptr<SendWatch> watch);

}  // namespace vemba
