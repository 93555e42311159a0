/*
 * Defines what the push code expects from a platform's push service, and a version for platforms
 * without one. A gateway answers questions about permission and token through coroutines and
 * delivers events through broadcasts; the tap that started the app is fetched separately with
 * launchTap. Messages travel as PushMessage, whose accessors read the kind and the conversation
 * out of the raw data on each call. The no-op gateway lets callers run the same path without
 * checking for a platform.
 */
#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/async/broadcast.h"
#include "core/container/container.h"
#include "core/utils/json.h"

namespace vemba {

// `unsupported` doubles as the answer for a signed-out user in PushController, not just for a
// missing service.
enum class PushPermission { undecided, granted, denied, unsupported };

enum class PushKind { needsYou, done, update, forYou, reminder, stopped, access, other };

// The first kind whose wire value equals `value` exactly; `other` for anything else.
PushKind pushKindFromWire(const Json& value);

// One push as the gateway delivers it.
struct PushMessage {
  std::optional<QString> title;
  std::optional<QString> body;
  // Starts as an empty object and should stay an object, since kind() calls value(), which throws
  // on other JSON types.
  Json data = Json::object();
  bool tracked = false;

  // A missing "kind" becomes a JSON null, which pushKindFromWire turns into `other`.
  PushKind kind() const { return pushKindFromWire(data.value("kind", Json())); }
  std::optional<QString> conversationId() const;
  bool fromPostHog() const { return data.contains("posthog"); }
};

// The platform's push service.
class MessagingGateway {
public:
  virtual ~MessagingGateway() = default;
  virtual QCoro::Task<PushPermission> permission() = 0;
  virtual QCoro::Task<PushPermission> requestPermission() = 0;
  virtual QCoro::Task<std::optional<QString>> token() = 0;
  virtual QCoro::Task<> deleteToken() = 0;
  virtual Broadcast<QString> tokenRefreshes() = 0;
  virtual Broadcast<PushMessage> foregroundMessages() = 0;
  virtual Broadcast<PushMessage> openedMessages() = 0;
  virtual QCoro::Task<std::optional<PushMessage>> launchTap() = 0;
  virtual QCoro::Task<> show(PushMessage message) = 0;
};

// The desktop has no push service: no permission, no token, no messages.
class NoopMessagingGateway : public MessagingGateway {
public:
  QCoro::Task<PushPermission> permission() override { co_return PushPermission::unsupported; }
  QCoro::Task<PushPermission> requestPermission() override { co_return PushPermission::unsupported; }
  QCoro::Task<std::optional<QString>> token() override { co_return std::nullopt; }
  QCoro::Task<> deleteToken() override { co_return; }
  Broadcast<QString> tokenRefreshes() override { return tokens_; }
  Broadcast<PushMessage> foregroundMessages() override { return foreground_; }
  Broadcast<PushMessage> openedMessages() override { return opened_; }
  // With no tap to report, start-up simply goes on without opening anything.
  QCoro::Task<std::optional<PushMessage>> launchTap() override { co_return std::nullopt; }
  QCoro::Task<> show(PushMessage) override { co_return; }

private:
  // Nothing in this class emits on these three, so listeners can subscribe and cancel as usual but
  // are not called from here.
  Broadcast<QString> tokens_;
  Broadcast<PushMessage> foreground_;
  Broadcast<PushMessage> opened_;
};

std::shared_ptr<MessagingGateway> defaultMessagingGateway();

extern const Provider<std::shared_ptr<MessagingGateway>> messagingGatewayProvider;

}  // namespace vemba
