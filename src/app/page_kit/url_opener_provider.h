#pragma once

#include <functional>

#include <QCoro/QCoroTask>

#include "app/external_links.h"
#include "core/container/container.h"

namespace vemba {

using UrlOpener = std::function<QCoro::Task<bool>(QWidget* context, QString address)>;

// How pages open outside links: openExternalUrl, which reports whether the link was opened.
inline const auto urlOpenerProvider =
    Provider<UrlOpener>("urlOpenerProvider", [](Ref&) { return UrlOpener(&openExternalUrl); });

}  // namespace vemba
