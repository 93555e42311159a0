#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace vemba {

// The in-app location of a recognised `vemba:` link; none for another scheme or an unknown screen.
std::optional<QString> knownDeepLinkLocation(const QUrl& uri);
// None for another scheme; else the known location, or "/" for an unknown `vemba:` link.
std::optional<QString> deepLinkLocation(const QUrl& uri);

}  // namespace vemba
