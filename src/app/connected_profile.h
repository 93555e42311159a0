#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "core/container/container.h"
#include "core/utils/json.h"
#include "features/auth/domain/auth_providers.h"

namespace vemba {

// The person properties that describe what the signed-in user has connected.
struct ConnectedProfile {
  QString uid;
  Json properties = Json::object();

  bool operator==(const ConnectedProfile&) const = default;
};

// The property map from the groups that are known (each argument optional), in the fixed order:
// connected apps, signed-in apps, their total, trusted people and places, the call assistant.
Json connectedProfile(std::optional<int> connectedAccountsCount, std::optional<QStringList> connectedAppSlugs,
                      std::optional<QStringList> signedInAppIds, std::optional<bool> callAssistantSetUp,
                      std::optional<int> trustedPeopleCount, std::optional<int> trustedPlacesCount);

// How a profile group reads its entry: known whenever the entry holds a value, so a reload or a
// failed reload keeps the last value; unknown only before the first value.
template <class T>
const T* knownProfileValue(const AsyncValue<T>& value) {
  return value.hasValue() ? &*value.value() : nullptr;
}

// The signed-in user's connected profile, or nothing while signed out. Recomputed when the user
// changes. The groups' entries (apps, saved sign-ins, trusted connections, call forwarding) join
// through knownProfileValue as their features arrive; until then the map is empty.
class ConnectedProfileNotifier : public Notifier<std::optional<ConnectedProfile>> {
public:
  std::optional<ConnectedProfile> build() override;
};

extern const NotifierProvider<ConnectedProfileNotifier> connectedProfileProvider;

}  // namespace vemba
