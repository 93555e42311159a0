#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

#include "core/container/container.h"

namespace vemba {

using LinkLocation = std::function<std::optional<QString>(const QUrl&)>;

// The in-app location an app link leads to, none for a link of another scheme. The app's links are
// known to the app, which gives its reader at start-up; until then no link has a location.
extern const Provider<LinkLocation> linkLocationProvider;

}  // namespace vemba
