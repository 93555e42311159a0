#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/container/container.h"
#include "core/network/api_providers.h"
#include "core/platform/shared_preferences_provider.h"
#include "features/auth/domain/auth_providers.h"
#include "features/conversations/presentation/conversation_links.h"
#include "features/foryou/data/foryou_cache.h"
#include "support/fake_http_client.h"
#include "support/fixed_token_provider.h"
#include "support/in_memory_preference_store.h"

namespace vemba::test {

// What home reads, scripted on a FakeHttpClient at https://api.test for user "u1": the app list, the
// For You deck, the announcement and the conversation list. Change the fields, then call script().
struct HomeServices {
  using Reply = FakeHttpClient::Reply;

  // Items of GET /v1/apps; none leaves the request unanswered (the list stays loading).
  std::optional<Json> apps = Json::array();
  Json deck = Json{{"cards", Json::array()}};
  Json announcement = Json(nullptr);
  Json conversations = Json::array();

  static Json app(const char* slug, bool connected) {
    return Json{{"slug", slug}, {"name", slug}, {"connected", connected}};
  }
  static Json card(const char* id, Json extra = Json::object()) {
    Json c{{"id", id}, {"title", std::string("Card ") + id}, {"body", "Something worth a look today."}};
    for (auto it = extra.begin(); it != extra.end(); ++it) c[it.key()] = it.value();
    return c;
  }

  // The deck kept on this machine from an earlier run, as the deck's cache writes it.
  void keepDeck(const Json& body) {
    const Json kept{{"uid", "u1"}, {"deck", body}};
    store = std::make_shared<InMemoryPreferenceStore>(
        QMap<QString, PreferenceValue>{{ForYouCache::deckKey(QStringLiteral("u1")), QString::fromStdString(kept.dump())}});
  }

  void script() const {
    http->on("GET", "/v1/apps", apps ? Reply::json(Json{{"items", *apps}}) : Reply::never());
    http->on("GET", "/v1/foryou", Reply::json(deck));
    http->on("GET", "/v1/announcement", Reply::json(Json{{"announcement", announcement}}));
    http->on("GET", "/v1/conversations", Reply::json(Json{{"items", conversations}}));
  }

  std::vector<Override> overrides(std::vector<Override> extra = {}) const {
    std::vector<Override> all{
        httpClientProvider.overrideWithValue(http),
        authTokenProvider.overrideWithValue(std::make_shared<FixedTokenProvider>()),
        apiBaseUrlProvider.overrideWithValue(QStringLiteral("https://api.test")),
        sharedPreferencesProvider.overrideWithValue(std::shared_ptr<PreferenceStore>(store)),
        currentUidProvider.overrideWith([](Ref&) { return std::optional<QString>(QStringLiteral("u1")); }),
        conversationsUidProvider.overrideWith([](Ref&) { return std::optional<QString>(QStringLiteral("u1")); })};
    for (Override& o : extra) all.push_back(std::move(o));
    return all;
  }

  std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
  std::shared_ptr<InMemoryPreferenceStore> store = std::make_shared<InMemoryPreferenceStore>();
};

}  // namespace vemba::test
