#pragma once

#include <QString>

namespace vemba {

// The desktop's default application for a URI scheme (x-scheme-handler/<scheme>), as GIO finds it.
// A handler that is also a web browser (it takes http or https) does not count: a payment URI is
// never handed to a browser.
bool hasSchemeHandler(const QString& scheme);
// Starts that handler with the URI as its argument (no shell in between). False when there is none
// or it could not be started.
bool openWithSchemeHandler(const QString& uri);

}  // namespace vemba
