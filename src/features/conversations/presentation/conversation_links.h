#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "core/container/container.h"
#include "features/conversations/data/conversations_api.h"

namespace vemba {

// What conversations need of neighbouring subsystems that are not part of this build yet. Each is an
// entry, so start-up (or a test) plugs the real service in with an override.

// The signed-in user's uid; per-user conversation state is built again when it changes. To be fed
// from the identity service's current uid.
extern const Provider<std::optional<QString>> conversationsUidProvider;

// Whether the user's lists may be fetched: someone is signed in and the account is known to be admitted.
// A list built while it is false waits, and loads once it turns true (so a list refused while the
// account was held back loads again when it is let in).
extern const Provider<bool> conversationsAdmittedProvider;

// Told after every message the server accepted (the push controller asks for notifications then).
extern const Provider<std::function<void()>> afterMessageSentProvider;

// The fresh device fix to attach to a user message, or none. The location settings are not built
// yet, so no message carries a fix.
inline std::optional<GeoFix> hereForMessage(Ref&) { return std::nullopt; }

}  // namespace vemba
