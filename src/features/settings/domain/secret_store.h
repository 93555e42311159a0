#pragma once

#include <QString>

namespace vemba {

// Where a saved password or sign-in is kept.
enum class SecretStore { local, onePassword };

namespace SecretStores {
// "local" or "1password".
QString wire(SecretStore store);
// The store with that wire text; anything else is local.
SecretStore fromWire(const QString& text);
}  // namespace SecretStores

}  // namespace vemba
