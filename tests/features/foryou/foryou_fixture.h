/*
 * Gives deck tests their JSON builders and a fixture that joins a container to a scripted HTTP
 * client, an in-memory store and a fake clock. A test scripts replies on http, may seed a kept
 * deck, opens the deck and moves the clock so that replies arrive, then compares lists of ids.
 * Seeding swaps the store object, so it has to come before the deck is opened.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/container/container.h"
#include "core/network/api_providers.h"
#include "core/platform/shared_preferences_provider.h"
#include "core/utils/json_helpers.h"
#include "features/auth/domain/auth_providers.h"
#include "features/foryou/data/foryou_cache.h"
#include "features/foryou/presentation/foryou_notifier.h"
#include "support/fake_clock.h"
#include "support/fake_http_client.h"
#include "support/fixed_token_provider.h"
#include "support/in_memory_preference_store.h"
#include "support/run_on_clock.h"
#include "support/task_outcome.h"

namespace vemba::foryou_test {

using Reply = FakeHttpClient::Reply;
using namespace std::chrono_literals;

// Keys in extra win over the defaults: cardJson("a") has the title "Card a", and a "title" in
// extra would replace it.
inline Json cardJson(const QString& id, Json extra = Json::object()) {
  Json card{{"id", id.toStdString()}, {"title", "Card " + id.toStdString()}};
  for (auto it = extra.begin(); it != extra.end(); ++it) card[it.key()] = it.value();
  return card;
}

inline Json deckJson(const QStringList& ids) {
  Json cards = Json::array();
  for (const QString& id : ids) cards.push_back(cardJson(id));
  return Json{{"cards", cards}};
}

// Order is kept, so comparing ids checks each card's position too.
inline QStringList idsOf(const QList<ForYouCard>& cards) {
  QStringList ids;
  for (const ForYouCard& c : cards) ids.append(c.id);
  return ids;
}

inline Json bodyOf(const HttpRequest& request) { return Json::parse(request.body.toStdString()); }

// A container over a FakeHttpClient at https://api.test, an in-memory store and a user the test changes.
class ForYouFixture : public ::testing::Test {
protected:
  ForYouFixture()
      : container({httpClientProvider.overrideWithValue(http), authTokenProvider.overrideWithValue(tokens),
                   apiBaseUrlProvider.overrideWithValue(QStringLiteral("https://api.test")),
                   sharedPreferencesProvider.overrideWith([this](Ref&) -> std::shared_ptr<PreferenceStore> { return store; }),
                   currentUidProvider.overrideWith([this](Ref&) { return uid; })}) {}

  // Wraps the body with its owner's uid, the form ForYouCache reads back, and replaces the whole
  // store, so anything written earlier is lost.
  void keep(const QString& user, const Json& body) {
    Json kept{{"uid", user.toStdString()}, {"deck", body}};
    store = std::make_shared<InMemoryPreferenceStore>(
        QMap<QString, PreferenceValue>{{ForYouCache::deckKey(user), QString::fromStdString(kept.dump())}});
  }

  // Watches the deck as a screen does and lets what is due run.
  AsyncValue<ForYouDeck> open() {
    // fireImmediately records a deck that is already there, such as a kept one; without it
    // published would miss that first value.
    subscriptions.push_back(container.listen(forYouProvider, [this](const AsyncValue<ForYouDeck>& next) {
      if (next.hasValue()) published.append(idsOf(next.value()->cards));
    }, ListenOptions{.fireImmediately = true}));
    return deck();
  }
  AsyncValue<ForYouDeck> deck() { return container.read(forYouProvider); }
  QStringList shown() {
    auto d = deck();
    return d.hasValue() ? idsOf(d.value()->cards) : QStringList{QStringLiteral("<none>")};
  }
  std::shared_ptr<ForYouNotifier> notifier() { return container.read(forYouProvider.notifier()); }
  ForYouCard cardOf(const QString& id) { return *ForYouCard::tryParse(cardJson(id)); }

  template <class T>
  void runTaskOnClock(QCoro::Task<T> task) {
    testing::runOnClock(clock, std::move(task));
  }

  // uid is set before the invalidation so that a rebuild reads the new user, and the flush lets
  // dependents catch up before this returns. An empty value means nobody is signed in.
  void switchUser(std::optional<QString> next) {
    uid = std::move(next);
    container.invalidate(currentUidProvider);
    container.flush();
  }

  FakeClock clock;
  std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
  std::shared_ptr<AuthTokenProvider> tokens = std::make_shared<FixedTokenProvider>();
  std::shared_ptr<InMemoryPreferenceStore> store = std::make_shared<InMemoryPreferenceStore>();
  std::optional<QString> uid = QStringLiteral("u1");
  // Comes after the members its overrides use and before the subscriptions, which are therefore
  // released first.
  Container container;
  std::vector<Subscription> subscriptions;
  QList<QStringList> published;
};

}  // namespace vemba::foryou_test
