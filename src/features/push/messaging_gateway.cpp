/*
 * Translates wire text into push kinds and supplies the gateway that the provider hands out by
 * default, which is the no-op one.
 */
#include "features/push/messaging_gateway.h"

#include "core/utils/json_helpers.h"

namespace vemba {

PushKind pushKindFromWire(const Json& value) {
  if (!value.is_string()) return PushKind::other;
  // get_ref throws on a value that is not a string, so the check above has to come first.
  const std::string& wire = value.get_ref<const std::string&>();
  static const std::pair<const char*, PushKind> kinds[] = {
      {"needs_you", PushKind::needsYou}, {"done", PushKind::done},         {"update", PushKind::update},
      {"foryou", PushKind::forYou},      {"reminder", PushKind::reminder}, {"stopped", PushKind::stopped},
      {"access", PushKind::access},
  };
  for (const auto& [text, kind] : kinds)
    if (wire == text) return kind;
  return PushKind::other;
}

std::optional<QString> PushMessage::conversationId() const { return readStringOrNull(data, "conversationId"); }

std::shared_ptr<MessagingGateway> defaultMessagingGateway() {
  // Built on the first call and then shared, so each later caller gets the same gateway and the
  // same broadcasts.
  static const auto gateway = std::make_shared<NoopMessagingGateway>();
  return gateway;
}

const Provider<std::shared_ptr<MessagingGateway>> messagingGatewayProvider =
    Provider<std::shared_ptr<MessagingGateway>>("messagingGatewayProvider",
                                                [](Ref&) { return defaultMessagingGateway(); });

}  // namespace vemba
