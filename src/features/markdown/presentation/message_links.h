#pragma once

#include <QString>

class QWidget;

namespace vemba {

// Opens a link from a message or card through the app's link opener (urlOpenerProvider), which
// refuses anything but http(s) with a host, mailto, tel and vemba: links.
void openMessageLink(QWidget* context, const QString& address);
// A card's url: an in-app location ("/…", not "//…") is pushed only when the router knows it (an
// unknown one is dropped with a debug line); anything else is an outside link as above.
void openCardUrl(QWidget* context, const QString& url);

}  // namespace vemba
