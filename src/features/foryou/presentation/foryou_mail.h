#pragma once

#include <QWidget>

#include <functional>

#include "core/container/container.h"
#include "features/foryou/domain/foryou_tracker.h"

namespace vemba {

// Opens a row's mail on the in-app mail screen. Empty while mail is not opened in the app: rows with
// a mail are then not tappable. Start-up fills it from the app's mail setting.
using ForYouMailOpener = std::function<void(QWidget* context, const ForYouRowMail& mail)>;
inline const auto forYouMailOpenerProvider =
    Provider<ForYouMailOpener>("forYouMailOpenerProvider", [](Ref&) { return ForYouMailOpener(); });

}  // namespace vemba
