/*
 * Plays the push service from public fields: a test sets what the calls answer, adds to the
 * broadcasts as if the service had sent something, and reads the counters afterwards. A permission
 * request is the one call that changes a later answer.
 */
#pragma once

#include <stdexcept>

#include "features/push/messaging_gateway.h"

namespace vemba {

// A push service the test scripts: its permission, the answer to a request and its token.
class FakeMessagingGateway : public MessagingGateway {
public:
  PushPermission current = PushPermission::undecided;
  PushPermission answer = PushPermission::granted;
  std::optional<QString> deviceToken = QStringLiteral("token-0123456789");
  int requests = 0;
  int deletes = 0;
  int shown = 0;

  QCoro::Task<PushPermission> permission() override { co_return current; }
  QCoro::Task<PushPermission> requestPermission() override {
    ++requests;
    // The scripted reply becomes the standing permission: starting undecided, one request with the
    // default answer makes permission() report granted too.
    current = answer;
    co_return answer;
  }
  QCoro::Task<std::optional<QString>> token() override { co_return deviceToken; }
  QCoro::Task<> deleteToken() override {
    // Just counted: token() goes on answering `deviceToken` until the test resets that field.
    ++deletes;
    co_return;
  }
  Broadcast<QString> tokenRefreshes() override { return tokens; }
  Broadcast<PushMessage> foregroundMessages() override { return foreground; }
  Broadcast<PushMessage> openedMessages() override { return opened; }
  QCoro::Task<std::optional<PushMessage>> launchTap() override { co_return std::nullopt; }
  QCoro::Task<> show(PushMessage) override {
    ++shown;
    co_return;
  }

  Broadcast<QString> tokens;
  Broadcast<PushMessage> foreground;
  Broadcast<PushMessage> opened;
};

}  // namespace vemba
