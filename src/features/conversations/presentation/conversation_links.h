#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "core/async/lifetime.h"
#include "core/container/container.h"
#include "features/conversations/data/conversations_api.h"

namespace vemba {

// What conversations need of neighbouring subsystems that are not part of this build yet. Each is an
// entry, so start-up (or a test) plugs the real service in with an override.

// The signed-in user's uid; per-user conversation state is built again when it changes. To be fed
// from the identity service's current uid.
inline const auto conversationsUidProvider =
    Provider<std::optional<QString>>("conversationsUidProvider", [](Ref&) { return std::optional<QString>(); });

// Told after every message the server accepted (the push controller asks for notifications then).
inline const auto afterMessageSentProvider =
    Provider<std::function<void()>>("afterMessageSentProvider", [](Ref&) { return std::function<void()>([] {}); });

// The fresh device fix to attach to a user message, or none. The location settings are not built
// yet, so no message carries a fix.
inline std::optional<GeoFix> hereForMessage(Ref&) { return std::nullopt; }

// Gives the browser of a task back to the assistant: POST "/v1/tasks/<id>/handback".
QCoro::Task<> handBackTask(std::shared_ptr<ApiClient> api, QString taskId);

// Checks, after each await, that a result still belongs to the build that started the work: a new
// build (another user, or the entry built again) and disposal both make it stale.
class BuildGeneration {
public:
  class Token {
  public:
    explicit operator bool() const { return alive_ && *counter_ == at_; }

  private:
    friend class BuildGeneration;
    Token(std::shared_ptr<const quint64> counter, Lifetime::Guard alive)
        : counter_(std::move(counter)), at_(*counter_), alive_(std::move(alive)) {}
    std::shared_ptr<const quint64> counter_;
    quint64 at_;
    Lifetime::Guard alive_;
  };

  Token token(const Lifetime& lifetime) const { return Token(counter_, lifetime.guard()); }
  // Every result taken before this point is stale from now on.
  void advance() { ++*counter_; }

private:
  std::shared_ptr<quint64> counter_ = std::make_shared<quint64>(0);
};

}  // namespace vemba
