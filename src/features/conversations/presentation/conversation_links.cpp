/*
 * Supplies the defaults with which conversations run on their own: nobody is signed in, so no list
 * is fetched.
 */
#include "features/conversations/presentation/conversation_links.h"

namespace vemba {

const Provider<std::optional<QString>> conversationsUidProvider =
    Provider<std::optional<QString>>("conversationsUidProvider", [](Ref&) { return std::optional<QString>(); });

// Derived from the uid by watching it, so overriding the uid is enough to change this too.
const Provider<bool> conversationsAdmittedProvider = Provider<bool>(
    "conversationsAdmittedProvider", [](Ref& ref) { return ref.watch(conversationsUidProvider).has_value(); });

// The default is a function that does nothing, not an empty one, so it can be called without a
// check.
const Provider<std::function<void()>> afterMessageSentProvider =
    Provider<std::function<void()>>("afterMessageSentProvider", [](Ref&) { return std::function<void()>([] {}); });

}  // namespace vemba
