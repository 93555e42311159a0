/*
 * Builds message and conversation JSON on a fixed timeline and gives conversation tests a gtest
 * fixture whose container runs on fakes instead of the network, the real user and the real time. A
 * test scripts replies on the fake HTTP client, opens a thread, which listens to its provider and
 * flushes the fake clock so that the first refresh ends, then reads the state or the notifier. The
 * builders use conversation c1 by default, the id that the scripted routes answer for. The user
 * lives in one field that two providers read as they are built, so a change of user needs both
 * invalidated.
 */
#pragma once

#include <gtest/gtest.h>

#include <QTimeZone>
#include <QUrlQuery>

#include <memory>

#include "core/container/container.h"
#include "core/network/api_providers.h"
#include "core/utils/json_helpers.h"
#include "features/auth/domain/auth_providers.h"
#include "features/conversations/presentation/conversation_links.h"
#include "features/conversations/presentation/conversations_notifier.h"
#include "features/conversations/presentation/thread_notifier.h"
#include "support/fake_clock.h"
#include "support/fake_http_client.h"
#include "support/fixed_token_provider.h"
#include "support/run_on_clock.h"
#include "support/task_outcome.h"

namespace vemba::conversations_test {

using Reply = FakeHttpClient::Reply;
using namespace std::chrono_literals;

inline QDateTime at(int seconds) { return QDateTime(QDate(2025, 6, 11), QTime(8, 0), Qt::UTC).addSecs(seconds); }

// The clientId key is left out altogether when none is given, so a test can tell a message without
// one from a message with an empty one.
inline Json messageJson(const QString& id, const QString& text, int seconds, std::optional<QString> clientId = {},
                        const char* role = "assistant") {
  Json m{{"id", id.toStdString()}, {"conversationId", "c1"}, {"role", role}, {"text", text.toStdString()}};
  if (clientId) m["clientId"] = clientId->toStdString();
  m["createdAt"] = iso(at(seconds)).toStdString();
  return m;
}

inline Message message(const QString& id, const QString& text, int seconds, std::optional<QString> clientId = {}) {
  return Message::fromJson(messageJson(id, text, seconds, std::move(clientId)));
}

inline Json conversationJson(const char* status = "idle", const char* id = "c1", int updated = 0) {
  return Json{{"id", id}, {"title", "Trip"}, {"status", status}, {"updatedAt", iso(at(updated)).toStdString()}};
}

// Ids, texts and times rise together, oldest first: page(2, 5) holds m5 and m6, created 5 and 6
// seconds after the base time. page(0) gives an empty array, not null.
inline Json page(int count, int from = 0) {
  Json items = Json::array();
  for (int i = 0; i < count; ++i)
    items.push_back(
        messageJson(QStringLiteral("m%1").arg(from + i), QStringLiteral("text %1").arg(from + i), from + i));
  return Json{{"items", items}};
}

inline Json bodyOf(const HttpRequest& request) { return Json::parse(request.body.toStdString()); }

// A container over a FakeHttpClient at https://api.test, with a user seam the test can change.
class ConversationsFixture : public ::testing::Test {
protected:
  explicit ConversationsFixture(std::vector<Override> extra = {}) : container(overrides(std::move(extra))) {}

  // The uid overrides capture the fixture and read the field when they run, while http and tokens
  // are handed over here, so both must exist before the container is built.
  std::vector<Override> overrides(std::vector<Override> extra) {
    std::vector<Override> all{httpClientProvider.overrideWithValue(http), authTokenProvider.overrideWithValue(tokens),
                              apiBaseUrlProvider.overrideWithValue(QStringLiteral("https://api.test")),
                              conversationsUidProvider.overrideWith([this](Ref&) { return uid; }),
                              currentUidProvider.overrideWith([this](Ref&) { return uid; }),
                              afterMessageSentProvider.overrideWithValue([this] { ++messagesSent; })};
    for (Override& o : extra) all.push_back(std::move(o));
    return all;
  }

  // Scripts the refresh of c1: the conversation and its newest page.
  void scriptThread(const Json& conversation = conversationJson(), const Json& messages = page(0)) {
    http->on("GET", "/v1/conversations/c1", Reply::json(conversation));
    http->on("GET", "/v1/conversations/c1/messages", Reply::json(messages));
  }

  // Opens the thread (the screen's watch) and lets its first refresh finish.
  std::shared_ptr<ThreadNotifier> open(const QString& id = QStringLiteral("c1")) {
    // The subscription is kept for the test's life, as a screen would keep its watch; a dropped
    // one would end the listening at once.
    subscriptions.push_back(container.listen(threadProvider(id), [](const ThreadState&) {}));
    clock.flush();
    return container.read(threadProvider(id).notifier());
  }
  ThreadState thread(const QString& id = QStringLiteral("c1")) { return container.read(threadProvider(id)); }

  template <class T>
  void runTaskOnClock(QCoro::Task<T> task) {
    testing::runOnClock(clock, std::move(task));
  }

  void switchUser(const QString& next) {
    // Set before the invalidations, so that a provider built again reads the new user.
    uid = next;
    container.invalidate(conversationsUidProvider);
    container.invalidate(currentUidProvider);
  }

  FakeClock clock;
  std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
  std::shared_ptr<AuthTokenProvider> tokens = std::make_shared<FixedTokenProvider>();
  std::optional<QString> uid = QStringLiteral("u1");
  int messagesSent = 0;
  // Must stay below http and tokens: members are built in declaration order, and overrides() reads
  // both while this one is being built.
  Container container;
  std::vector<Subscription> subscriptions;
};

}  // namespace vemba::conversations_test
