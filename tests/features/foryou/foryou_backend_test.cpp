/*
 * Takes one deck of cards through a long session against a fake back-end: load, act with success
 * and failure, refresh on a live event, then change user. The steps form a chain, as each starts
 * from the deck the step before left, so moving one changes what the later ones must expect.
 * Replies are scripted before the call that needs them, and results are polled for while Qt's
 * event loop turns.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "app/wiring/live_wiring.h"
#include "core/network/api_exception.h"
#include "core/network/app_event_dispatcher.h"
#include "core/network/events_providers.h"
#include "features/foryou/presentation/foryou_notifier.h"
#include "foryou_fixture.h"
#include "support/fake_backend.h"
#include "support/foryou_backend.h"
#include "support/scripted_tokens.h"

namespace vemba::foryou_test {
namespace {

using testing::start;

// The whole road over the real transport: a back-end on 127.0.0.1, the real API client, the live
// wiring's event targets. Real (short) time.
class ForYouBackendTest : public ::testing::Test {
protected:
  // The token object and base URL are fixed here, while the store and user lambdas read the
  // members when their provider is built. A change of uid therefore needs currentUidProvider
  // invalidated before it shows.
  ForYouBackendTest()
      : foryou(backend),
        container({authTokenProvider.overrideWithValue(tokens),
                   apiBaseUrlProvider.overrideWithValue(backend.url().toString(QUrl::StripTrailingSlash)),
                   sharedPreferencesProvider.overrideWith([this](Ref&) -> std::shared_ptr<PreferenceStore> { return store; }),
                   currentUidProvider.overrideWith([this](Ref&) { return uid; })}) {
    tokens->token = QStringLiteral("t-u1");
  }

  QStringList shown() {
    auto deck = container.read(forYouProvider);
    return deck.hasValue() ? idsOf(deck.value()->cards) : QStringList{QStringLiteral("<none>")};
  }
  bool waitForShown(const QStringList& ids) {
    return QTest::qWaitFor([&] { return shown() == ids; }, 5000);
  }
  // Turns the event loop until the task ends or 5 s pass. The expectation isn't fatal, so after a
  // timeout the outcome comes back with done still false.
  template <class T>
  std::shared_ptr<testing::Outcome<T>> finish(QCoro::Task<T> task) {
    auto out = start(std::move(task));
    EXPECT_TRUE(QTest::qWaitFor([&] { return out->done; }, 5000));
    return out;
  }
  ForYouCard card(const QString& id) { return *ForYouCard::tryParse(ForYouBackend::card(id)); }
  ForYouAction action(const char* id, const char* style) {
    return *ForYouAction::tryParse(Json{{"id", id}, {"label", "Do"}, {"style", style}});
  }

  // Order matters: the container's overrides use the members above it, and subscriptions come last
  // so that they are released before the container.
  FakeBackend backend;
  ForYouBackend foryou;
  std::shared_ptr<ScriptedTokens> tokens = std::make_shared<ScriptedTokens>();
  std::shared_ptr<InMemoryPreferenceStore> store = std::make_shared<InMemoryPreferenceStore>();
  std::optional<QString> uid = QStringLiteral("u1");
  Container container;
  std::vector<Subscription> subscriptions;
};

TEST_F(ForYouBackendTest, ADeckIsActedOnRefreshedByAnEventAndKeptFromAnotherUser) {
  foryou.setDeck(ForYouBackend::deck({"a", "b", "c"}), "t-u1");
  QList<QStringList> published;
  subscriptions.push_back(container.listen(forYouProvider, [&](const AsyncValue<ForYouDeck>& next) {
    if (next.hasValue()) published.append(idsOf(next.value()->cards));
  }, ListenOptions{.fireImmediately = true}));
  ASSERT_TRUE(waitForShown({"a", "b", "c"}));

  // Success: the answer's card takes the old one's place.
  foryou.onAction("b", "x", BackendReply::json({{"kind", "answered"}, {"card", ForYouBackend::card("n")}}));
  auto answered = finish(container.read(forYouProvider.notifier())->act(card("b"), action("x", "answer")));
  EXPECT_FALSE(answered->error);
  EXPECT_EQ(shown(), (QStringList{"a", "n", "c"}));

  // 404: gone, with the server's message.
  foryou.onAction("n", "x", BackendReply::json({{"error", {{"code", "not_found"}, {"message", "That card is gone"}}}}, 404));
  auto gone = finish(container.read(forYouProvider.notifier())->act(card("n"), action("x", "primary")));
  // The first check is that the task gave a result, the second that act() returned an outcome at
  // all; only then can the kind be looked at.
  ASSERT_TRUE(gone->value && *gone->value && std::holds_alternative<ForYouGone>(**gone->value));
  EXPECT_EQ(shown(), (QStringList{"a", "c"}));

  // 500: the card removed by its answer comes back where it stood, and the caller hears of it.
  foryou.onAction("a", "y", BackendReply::json({{"error", {{"code", "internal"}}}}, 500));
  auto failed = finish(container.read(forYouProvider.notifier())->act(card("a"), action("y", "answer")));
  ASSERT_TRUE(failed->errorAs<ApiException>());
  EXPECT_EQ(failed->errorAs<ApiException>()->statusCode(), 500);
  EXPECT_EQ(shown(), (QStringList{"a", "c"}));
  EXPECT_TRUE(published.contains(QStringList{"c"}));  // it was taken out while the request ran

  // A live event fetches the deck again.
  foryou.setDeck(ForYouBackend::deck({"a", "c", "d"}), "t-u1");
  AppEventDispatcher dispatcher(container, appEventTargets());
  // Read before the dispatch, so that exactly one more fetch can be asked for.
  const int fetches = foryou.deckFetches();
  dispatcher.dispatch(AppEvent::fromJson(Json::parse(ForYouBackend::event("foryou.updated", 1).toStdString())));
  EXPECT_TRUE(waitForShown({"a", "c", "d"}));
  EXPECT_EQ(foryou.deckFetches(), fetches + 1);
  // "foryou.invites" refreshes only a deck that carries pills: this one has none.
  dispatcher.dispatch(AppEvent::fromJson(Json::parse(ForYouBackend::event("foryou.invites", 2).toStdString())));
  // A fetch that must not happen can't be waited for, so 50 ms of event loop gives a wrong one
  // time to show.
  QTest::qWait(50);
  EXPECT_EQ(foryou.deckFetches(), fetches + 1);

  // A user change while u1's refresh is on its way: u1's late reply is dropped.
  foryou.setDeck(ForYouBackend::deck({"u1-late"}), "t-u1");
  foryou.setDeck(ForYouBackend::deck({"u2"}), "t-u2");
  foryou.delayDeck(std::chrono::milliseconds(200));
  auto stale = start(container.read(forYouProvider.notifier())->refresh());
  // 20 ms gives the request time to leave with u1's token, well inside the 200 ms delay, so its
  // reply is still due when the user changes.
  QTest::qWait(20);
  // Token and uid change before the invalidation, because the rebuild it causes works with
  // whatever they hold then.
  tokens->token = QStringLiteral("t-u2");
  uid = QStringLiteral("u2");
  container.invalidate(currentUidProvider);
  EXPECT_TRUE(waitForShown({"u2"}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return stale->done; }, 5000));
  QTest::qWait(50);
  EXPECT_EQ(shown(), QStringList{"u2"});
  EXPECT_FALSE(published.contains(QStringList{"u1-late"}));
  // u1's copy is still the deck fetched by the event, so neither the late reply nor u2's deck was
  // written over it.
  const Json u1Copy = Json::parse(store->getString(ForYouCache::deckKey("u1"))->toStdString());
  EXPECT_EQ(u1Copy["deck"], ForYouBackend::deck({"a", "c", "d"}));
}

}  // namespace
}  // namespace vemba::foryou_test
