/*
 * Holds the uid of the current session, or nothing when signed out: build() gives the first value
 * and a listener replaces it at each change.
 */
#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "core/async/broadcast.h"
#include "core/container/container.h"
#include "features/auth/presentation/auth_providers.h"

namespace vemba {

// The signed-in uid, following the authentication service's changes (the live connection's user
// and the push controller's).
class SessionUidNotifier : public Notifier<std::optional<QString>> {
public:
  std::optional<QString> build() override {
    std::shared_ptr<AuthService> auth = ref().watch(authServiceProvider);
    if (!auth) return std::nullopt;
    // The dispose callback shares ownership, so the subscription lives until it is cancelled there
    // and stops calling setState.
    auto sub = std::make_shared<Broadcast<std::optional<AuthSession>>::Subscription>(
        auth->changes().listen([this](const std::optional<AuthSession>& session) {
          setState(session ? std::optional(session->uid) : std::nullopt);
        }));
    ref().onDispose([sub] { sub->cancel(); });
    // Read after the listener is in place, so no change falls between the two.
    const auto session = auth->current();
    return session ? std::optional(session->uid) : std::nullopt;
  }
};
inline const auto sessionUidProvider = NotifierProvider<SessionUidNotifier>("sessionUidProvider");

}  // namespace vemba
