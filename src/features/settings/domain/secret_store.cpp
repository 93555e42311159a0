/*
 * Maps a store to its wire text and back; the comparison is case-sensitive, so "1Password" reads
 * as local.
 */
#include "features/settings/domain/secret_store.h"

namespace vemba::SecretStores {

QString wire(SecretStore store) {
  return store == SecretStore::onePassword ? QStringLiteral("1password") : QStringLiteral("local");
}

SecretStore fromWire(const QString& text) {
  return text == QLatin1String("1password") ? SecretStore::onePassword : SecretStore::local;
}

}  // namespace vemba::SecretStores
