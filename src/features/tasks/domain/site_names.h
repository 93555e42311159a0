#pragma once

#include <QString>

#include <optional>

namespace vemba {

// The host an address names, for sentences, icons and site labels. A bare host with an optional path
// ("shop.example.com/cart": two or more dot-separated parts of ASCII letters, digits, "_" or "-") reads
// as if "https://" stood before it. The host loses one leading "www.", "www" and a digit and ".", or
// "m.". None for blank text, text that is no address, or an address without a host.
std::optional<QString> hostOf(const QString& text);
std::optional<QString> hostOf(const std::optional<QString>& text);

// How a site is named to the user: the brand's own spelling for the sites it knows ("MakeMyTrip",
// "IndiGo", "redBus"), otherwise the host's name part capitalised: the second-level label, or the one
// before it when that is a second-level suffix ("bbc.co.uk" gives "Bbc"). A host or an address; text
// that has no host is split as it stands.
QString siteName(const QString& hostOrAddress);

}  // namespace vemba
