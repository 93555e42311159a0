/*
 * Checks how the deck notifier merges three sources: the copy kept in the store, the server's
 * replies and the user's own actions. A typical test scripts a reply, starts a task, moves the
 * fake clock and compares the shown ids, often along with the stored copy or the retired list.
 * Scripting a route again changes what later requests to it get, which is how one test goes from
 * success to failure. Steps inside a test build on each other's deck, so their order counts. Time
 * moves only when the test moves the clock, so states in the middle of a request can be looked at.
 */
#include <gtest/gtest.h>

#include "core/network/api_exception.h"
#include "foryou_fixture.h"
#include "support/run_task.h"

namespace vemba::foryou_test {
namespace {

using testing::start;

class ForYouNotifierTest : public ForYouFixture {
protected:
  // A missing key reads as an empty list, so an empty result covers both a cleared list and one
  // that was never written.
  QStringList retired(const QString& user = QStringLiteral("u1")) {
    return store->getStringList(ForYouCache::retiredKey(user)).value_or(QStringList());
  }
  // Loads the deck [a, b, c] from the server.
  void loadAbc() {
    // The reply stays scripted after this returns, so a later fetch gets [a, b, c] again unless
    // the test scripts another. A failed ASSERT_EQ below leaves this helper only, not the calling
    // test.
    http->on("GET", "/v1/foryou", Reply::json(deckJson({"a", "b", "c"})));
    open();
    clock.flush();
    ASSERT_EQ(shown(), (QStringList{"a", "b", "c"}));
  }
  // The style matters to the tests: "answer" and "dismiss" take the card out while the request
  // runs, whereas the label is mere filler.
  ForYouAction action(const char* id, const char* style) {
    return *ForYouAction::tryParse(Json{{"id", id}, {"label", "Do"}, {"style", style}});
  }
};

TEST_F(ForYouNotifierTest, TheKeptDeckIsTheFirstValueThenTheServersDeckReplacesIt) {
  // The copy holds one live card, one that expired in 2000 and a refreshing flag. Reading it must
  // drop the expired card and clear the flag, since the flag told of work under way when the copy
  // was made.
  keep(QStringLiteral("u1"), Json{{"cards", {cardJson("old"), cardJson("gone", {{"expiresAt", "2000-01-01T00:00:00Z"}})}},
                                  {"refreshing", true},
                                  {"pills", Json::array()}});
  http->on("GET", "/v1/foryou", Reply::json(deckJson({"new"})));
  AsyncValue<ForYouDeck> first = open();
  ASSERT_TRUE(first.isData());  // no request waited for
  EXPECT_EQ(idsOf(first.value()->cards), QStringList{"old"});
  EXPECT_FALSE(first.value()->refreshing);
  EXPECT_EQ(first.value()->pills, QList<HomePill>());
  // The fetch waits for the clock, so the kept deck is published before a request even leaves.
  EXPECT_EQ(http->requests().size(), 0);
  clock.flush();
  EXPECT_EQ(shown(), QStringList{"new"});
  EXPECT_EQ(published, (QList<QStringList>{{"old"}, {"new"}}));
  // The fresh reply is the copy now, under the user's key.
  EXPECT_EQ(Json::parse(store->getString(ForYouCache::deckKey("u1"))->toStdString())["deck"], deckJson({"new"}));
}

TEST_F(ForYouNotifierTest, WithoutASessionNothingIsAskedFor) {
  // Cleared before open(), because the user is read when the providers are first built.
  uid.reset();
  http->on("GET", "/v1/foryou", Reply::json(deckJson({"a"})));
  open();
  clock.advance(1s);
  EXPECT_EQ(shown(), QStringList());
  EXPECT_TRUE(http->requests().isEmpty());
}

// The reply's own text is kept around its owner without writing the body out again; it reads back as
// the written body does, for any user id and a reply that opens with a byte order mark.
TEST(ForYouCacheTest, TheReplysTextIsKeptAsTheWrittenBodyWouldBe) {
  // The two escaped bytes are the UTF-8 form of the character U+00E9 that the ids are compared
  // with below, so a wrong decoding on either path shows up.
  const Json body = Json{{"cards", Json::array({cardJson("caf\xc3\xa9")})}, {"pills", Json::array()}};
  struct Case {
    const char* what;
    QString uid;
    QByteArray text;
  };
  const Case cases[] = {
      {"plain", QStringLiteral("u1"), QByteArray::fromStdString(body.dump())},
      {"an id that needs escaping", QStringLiteral("u\"1\\"), QByteArray::fromStdString(body.dump())},
      {"a byte order mark", QStringLiteral("u1"), "\xEF\xBB\xBF" + QByteArray::fromStdString(body.dump(2))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto written = std::make_shared<InMemoryPreferenceStore>();
    // Seeded with a retired id so that the last check can tell a list that was removed from one
    // that never existed.
    auto asText = std::make_shared<InMemoryPreferenceStore>(QMap<QString, PreferenceValue>{{ForYouCache::retiredKey(c.uid), QStringList{"x"}}});
    runTask(ForYouCache(written).write(c.uid, body));
    runTask(ForYouCache(asText).writeText(c.uid, c.text));
    // The deck written the ordinary way is the yardstick; the text path has to read back equal to
    // it.
    const std::optional<ForYouDeck> expected = ForYouCache(written).read(c.uid);
    ASSERT_TRUE(expected);
    EXPECT_EQ(ForYouCache(asText).read(c.uid), expected);
    EXPECT_EQ(idsOf(expected->cards), QStringList{QStringLiteral("caf\u00e9")});
    EXPECT_EQ(ForYouCache(asText).read(QStringLiteral("someone")), std::nullopt);
    EXPECT_FALSE(asText->containsKey(ForYouCache::retiredKey(c.uid))) << "the server's deck supersedes the retired list";
  }
}

TEST_F(ForYouNotifierTest, UnusableCopiesAreIgnored) {
  struct Case {
    const char* what;
    QString text;
    // Whether a first value is there before any reply: true only for the copy that has the right
    // owner but no deck.
    bool emptyAtOnce;
  };
  const std::vector<Case> cases{
      {"another user's copy", QString::fromStdString(Json{{"uid", "u2"}, {"deck", deckJson({"x"})}}.dump()), false},
      {"not JSON", QStringLiteral("{"), false},
      {"not an object", QStringLiteral("[1]"), false},
      {"no deck: an empty deck at once", QString::fromStdString(Json{{"uid", "u1"}}.dump()), true},
  };
  http->on("GET", "/v1/foryou", Reply::json(deckJson({"fresh"})));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto kept = std::make_shared<InMemoryPreferenceStore>(QMap<QString, PreferenceValue>{{ForYouCache::deckKey("u1"), c.text}});
    // Each case needs its own container, since the store is handed over by value and a shared
    // container would hold on to the deck of the case before.
    Container fresh({httpClientProvider.overrideWithValue(http), authTokenProvider.overrideWithValue(tokens),
                     apiBaseUrlProvider.overrideWithValue(QStringLiteral("https://api.test")),
                     sharedPreferencesProvider.overrideWithValue(std::shared_ptr<PreferenceStore>(kept)),
                     currentUidProvider.overrideWith([](Ref&) { return std::optional<QString>(QStringLiteral("u1")); })});
    auto sub = fresh.listen(forYouProvider, [](const AsyncValue<ForYouDeck>&) {});
    const AsyncValue<ForYouDeck> first = fresh.read(forYouProvider);
    EXPECT_EQ(first.isData(), c.emptyAtOnce);
    if (first.hasValue()) {
      EXPECT_TRUE(first.value()->cards.isEmpty());
    }
    // Whatever the copy was, the fetch still runs and its deck wins.
    clock.flush();
    EXPECT_EQ(idsOf(fresh.read(forYouProvider).value()->cards), QStringList{"fresh"});
  }
}

TEST_F(ForYouNotifierTest, ARefreshFailureNeverReplacesADeckOnScreen) {
  http->on("GET", "/v1/foryou", Reply::status(500));
  open();
  clock.advance(10s);
  EXPECT_TRUE(deck().hasError());
  EXPECT_FALSE(deck().hasValue());  // first load without a copy: the error shows

  http->on("GET", "/v1/foryou", Reply::json(deckJson({"a"})));
  // A good refresh turns the error state into data, which gives the next failure a deck to leave
  // alone.
  auto ok = start(notifier()->refresh());
  clock.advance(10s);
  EXPECT_EQ(shown(), QStringList{"a"});

  http->on("GET", "/v1/foryou", Reply::status(500));
  auto failed = start(notifier()->refresh());
  clock.advance(10s);
  // refresh() keeps the failure to itself: the task ends without an error and the deck stays plain
  // data with its old cards.
  EXPECT_TRUE(failed->done && !failed->error);
  EXPECT_TRUE(deck().isData());
  EXPECT_EQ(shown(), QStringList{"a"});
}

TEST_F(ForYouNotifierTest, AUserChangeDropsEveryStaleResult) {
  http->on("GET", "/v1/foryou", Reply::json(deckJson({"a", "b"})));
  open();
  clock.flush();
  // A slow refresh and a slow action for u1, answered after u2 signed in.
  http->on("GET", "/v1/foryou", Reply::json(deckJson({"u1-late"})).delay(2s));
  // Both replies take 2 s and the user changes at 0 s, so advancing 3 s brings them in well after
  // u2 is current.
  http->on("POST", "/v1/foryou/a/actions/x", Reply::json({{"kind", "snoozed"}}).delay(2s));
  auto refresh = start(notifier()->refresh());
  auto acted = start(notifier()->act(cardOf("a"), action("x", "primary")));
  // Scripted after both slow requests were started and before the switch, so that u2's first fetch
  // finds its own deck.
  http->on("GET", "/v1/foryou", Reply::json(deckJson({"u2"})));
  switchUser(QStringLiteral("u2"));
  clock.advance(3s);
  ASSERT_TRUE(acted->done && acted->value);
  // The server did answer "snoozed", but the caller is told the result was dropped because it
  // belongs to the earlier user.
  EXPECT_TRUE(std::holds_alternative<ForYouDropped>(**acted->value));
  EXPECT_EQ(shown(), QStringList{"u2"});
  // Still u1's first deck: the late refresh wrote nothing, under either user's key.
  EXPECT_EQ(Json::parse(store->getString(ForYouCache::deckKey("u1"))->toStdString())["deck"], deckJson({"a", "b"}));
  EXPECT_EQ(Json::parse(store->getString(ForYouCache::deckKey("u2"))->toStdString())["deck"], deckJson({"u2"}));
}

TEST_F(ForYouNotifierTest, ActAppliesEachOutcomeToTheDeck) {
  const Json newCard = cardJson("n");
  const Json send{{"id", "s1"}, {"at", "2030-01-01T00:00:00Z"}};
  // Each row acts on b in [a, b, c], and after is the deck that must remain. With {"kind",
  // "snoozed"} it is [a, c]; with a task whose stays is true it is [a, b, c] again.
  struct Case {
    const char* what;
    const char* style;
    Json reply;
    QStringList after;
  };
  const std::vector<Case> cases{
      {"answered with a card takes the old one's place", "primary", {{"kind", "answered"}, {"card", newCard}},
       {"a", "n", "c"}},
      {"answered without a card removes it", "primary", {{"kind", "answered"}}, {"a", "c"}},
      {"snoozed", "primary", {{"kind", "snoozed"}}, {"a", "c"}},
      {"dismissed", "primary", {{"kind", "dismissed"}}, {"a", "c"}},
      {"a task that does not stay", "primary", {{"kind", "task"}, {"conversationId", "c9"}}, {"a", "c"}},
      {"a task that stays, by a primary action", "primary",
       {{"kind", "task"}, {"conversationId", "c9"}, {"stays", true}}, {"a", "b", "c"}},
      {"an answer whose task stays shows the card again", "answer",
       {{"kind", "task"}, {"conversationId", "c9"}, {"stays", true}}, {"a", "b", "c"}},
      {"an answer that starts a send keeps the card for its countdown", "answer", {{"kind", "sending"}, {"send", send}},
       {"a", "b", "c"}},
      {"an answer that needs a connection shows the card again", "answer",
       {{"kind", "connect"}, {"need", {{"accountId", "x"}, {"app", "gmail"}}}}, {"a", "b", "c"}},
      {"an answer that is only said leaves the card where it was", "answer", {{"kind", "other"}, {"said", "ok"}},
       {"a", "b", "c"}},
      {"an answer that opens a page leaves the card where it was", "answer", {{"kind", "open"}, {"url", "https://x"}},
       {"a", "b", "c"}},
      {"an answer without an outcome leaves the card where it was", "answer", Json::object(), {"a", "b", "c"}},
      {"an open leaves the deck", "link", {{"kind", "open"}, {"url", "https://x"}}, {"a", "b", "c"}},
      {"no outcome after a dismiss keeps it removed", "dismiss", Json::object(), {"a", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    http->on("GET", "/v1/foryou", Reply::json(deckJson({"a", "b", "c"})));
    // Puts b back for the next row, and the fetched deck also clears the retired list. Without
    // this a row that removed b would spoil the ones after it.
    runTaskOnClock(notifier()->refresh());
    ASSERT_EQ(shown(), (QStringList{"a", "b", "c"}));
    http->on("POST", "/v1/foryou/b/actions/x", Reply::json(c.reply));
    auto out = start(notifier()->act(cardOf("b"), action("x", c.style)));
    clock.flush();
    ASSERT_TRUE(out->done);
    EXPECT_FALSE(out->error);
    EXPECT_EQ(shown(), c.after);
    // b is on the retired list exactly when it left the deck, so a card that was taken out and put
    // back must not stay listed.
    EXPECT_EQ(retired().contains("b"), !c.after.contains("b"));
  }
}

TEST_F(ForYouNotifierTest, ActFailuresGoneAndRestoreAtThePosition) {
  loadAbc();
  // 404: the card is gone.
  http->on("POST", "/v1/foryou/b/actions/x", Reply::json({{"error", {{"message", "No such card"}}}}, 404));
  auto gone = start(notifier()->act(cardOf("b"), action("x", "answer")));
  clock.advance(5s);
  ASSERT_TRUE(gone->done && gone->value && *gone->value);
  ASSERT_TRUE(std::holds_alternative<ForYouGone>(**gone->value));
  EXPECT_EQ(std::get<ForYouGone>(**gone->value).message, QStringLiteral("No such card"));
  EXPECT_EQ(shown(), (QStringList{"a", "c"}));

  // 500: the answered card comes back where it stood, and the failure reaches the caller.
  http->on("POST", "/v1/foryou/c/actions/x", Reply::status(500).delay(1s));
  auto failed = start(notifier()->act(cardOf("c"), action("x", "dismiss")));
  clock.flush();
  EXPECT_EQ(shown(), QStringList{"a"});
  clock.advance(10s);
  ASSERT_TRUE(failed->done);
  ASSERT_TRUE(failed->errorAs<ApiException>());
  EXPECT_EQ(failed->errorAs<ApiException>()->statusCode(), 500);
  EXPECT_EQ(shown(), (QStringList{"a", "c"}));
  // Had c stayed on the list, it would be hidden in the kept copy at the next start although it is
  // on screen now.
  EXPECT_FALSE(retired().contains("c"));

  // A card that was not in the deck is never put into it by a connect outcome or a failure.
  http->on("POST", "/v1/foryou/z/actions/x",
           Reply::json({{"kind", "connect"}, {"need", {{"accountId", "x"}, {"app", "gmail"}}}}));
  auto connect = start(notifier()->act(cardOf("z"), action("x", "answer")));
  clock.flush();
  EXPECT_TRUE(connect->done);
  EXPECT_EQ(shown(), (QStringList{"a", "c"}));
  // An answered card for a card not in the deck goes to the top.
  http->on("POST", "/v1/foryou/z/actions/x", Reply::json({{"kind", "answered"}, {"card", cardJson("n")}}));
  auto answered = start(notifier()->act(cardOf("z"), action("x", "primary")));
  clock.flush();
  EXPECT_EQ(shown(), (QStringList{"n", "a", "c"}));
}

TEST_F(ForYouNotifierTest, DismissRemovesAtOnceAndRestoresOnlyOnARealFailure) {
  loadAbc();
  http->on("POST", "/v1/foryou/b/dismiss", Reply::json(Json::object()).delay(1s));
  auto ok = start(notifier()->dismiss(cardOf("b")));
  // Checked before the clock moves: the card leaves as soon as dismiss() starts, ahead of any
  // reply.
  EXPECT_EQ(shown(), (QStringList{"a", "c"}));
  clock.advance(1s);
  EXPECT_TRUE(ok->done && !ok->error);
  EXPECT_EQ(http->lastRequest().body, QByteArray("{}"));

  // A 404 means the server no longer has the card, which is what the user wanted, so it counts as
  // success and a stays out.
  http->on("POST", "/v1/foryou/a/dismiss", Reply::status(404));
  auto gone = start(notifier()->dismiss(cardOf("a")));
  clock.advance(5s);
  EXPECT_TRUE(gone->done && !gone->error);
  EXPECT_EQ(shown(), QStringList{"c"});

  // A 500 is a real failure: c returns to the deck and the caller gets the error.
  http->on("POST", "/v1/foryou/c/dismiss", Reply::status(500));
  auto failed = start(notifier()->dismiss(cardOf("c")));
  clock.advance(10s);
  EXPECT_TRUE(failed->errorAs<ApiException>());
  EXPECT_EQ(shown(), QStringList{"c"});
}

TEST_F(ForYouNotifierTest, RetiredCardsStayHiddenInTheCopyUntilTheNextFetch) {
  loadAbc();
  http->on("POST", "/v1/foryou/b/dismiss", Reply::json(Json::object()));
  auto dismissed = start(notifier()->dismiss(cardOf("b")));
  clock.flush();
  EXPECT_EQ(retired(), QStringList{"b"});
  // The next start shows the copy without b; its fetch writes a new copy and empties the list.
  http->on("GET", "/v1/foryou", Reply::json(deckJson({"a", "b", "c"})).delay(1s));
  // Stands in for a restart: listeners go and the cache is rebuilt, while the store object with
  // its copy and retired list stays.
  subscriptions.clear();
  container.invalidate(forYouCacheProvider);
  open();
  EXPECT_EQ(shown(), (QStringList{"a", "c"}));
  clock.advance(1s);
  // b is back because the server still sends it; retiring hides a card in the copy only and never
  // filters a fresh reply.
  EXPECT_EQ(shown(), (QStringList{"a", "b", "c"}));
  EXPECT_EQ(retired(), QStringList{});
}

TEST_F(ForYouNotifierTest, DropActionAndRegenerate) {
  const Json x{{"id", "x"}, {"label", "X"}};
  const Json y{{"id", "y"}, {"label", "Y"}};
  Json cards = Json::array();
  // Card a has x and y, card b only x. Dropping x must leave a with [y] and b with no actions, yet
  // still in the deck.
  cards.push_back(cardJson("a", Json{{"actions", Json::array({x, y})}}));
  cards.push_back(cardJson("b", Json{{"actions", Json::array({x})}}));
  http->on("GET", "/v1/foryou", Reply::json(Json{{"cards", cards}}));
  open();
  clock.flush();
  notifier()->dropAction(QStringLiteral("x"));
  ASSERT_EQ(deck().value()->cards[0].actions.size(), 1);
  EXPECT_EQ(deck().value()->cards[0].actions[0].id, QStringLiteral("y"));
  EXPECT_TRUE(deck().value()->cards[1].actions.isEmpty());
  const int before = static_cast<int>(published.size());
  notifier()->dropAction(QStringLiteral("none"));
  EXPECT_EQ(published.size(), before);  // an equal deck: listeners hear nothing new

  http->on("POST", "/v1/foryou/refresh", Reply::json({{"queued", false}}));
  http->on("GET", "/v1/foryou", Reply::json(deckJson({"r"})));
  // Asks the server for a new deck and then shows what the fetch returns. The fetched body has no
  // refreshing flag, so the true checked below is set on the client's side.
  runTaskOnClock(notifier()->regenerate());
  EXPECT_EQ(shown(), QStringList{"r"});
  EXPECT_TRUE(deck().value()->refreshing);
  http->on("POST", "/v1/foryou/refresh", Reply::status(500));
  // Unlike refresh(), regenerate() passes its failure on to the caller.
  auto failed = start(notifier()->regenerate());
  clock.advance(10s);
  EXPECT_TRUE(failed->errorAs<ApiException>());
}

TEST_F(ForYouNotifierTest, ShownCardsFollowTheClock) {
  const QDateTime now = clock.now();
  // Times are offsets from the clock's start, so at(20) falls due once the clock has moved 20 s.
  auto at = [&](int seconds) { return iso(now.addSecs(seconds)).toStdString(); };
  http->on("GET", "/v1/foryou",
           Reply::json({{"cards",
                         {cardJson("plain"), cardJson("prompts", {{"kind", "spend_prompts"}}),
                          cardJson("expires", {{"expiresAt", at(20)}}),
                          cardJson("meeting", {{"startsAt", at(-60)}, {"endsAt", at(50)}}),
                          cardJson("expired", {{"expiresAt", at(0)}})}}}));
  QList<QStringList> shownLists;
  subscriptions.push_back(container.listen(forYouCardsProvider, [&](const std::optional<QList<ForYouCard>>& cards) {
    if (cards) shownLists.append(idsOf(*cards));
  }));
  // No list at all until a deck arrives, which lets a listener tell loading from an empty deck.
  EXPECT_EQ(container.read(forYouCardsProvider), std::nullopt);
  clock.flush();
  EXPECT_EQ(idsOf(*container.read(forYouCardsProvider)), (QStringList{"plain", "expires", "meeting"}));
  // At 30 s "expires" (20 s) has gone and "meeting" (50 s) is still shown; at 60 s the meeting is
  // over too. The deck isn't changed by the test in between, only the clock.
  clock.advance(30s);
  EXPECT_EQ(idsOf(*container.read(forYouCardsProvider)), (QStringList{"plain", "meeting"}));
  clock.advance(30s);
  EXPECT_EQ(idsOf(*container.read(forYouCardsProvider)), QStringList{"plain"});
}

}  // namespace
}  // namespace vemba::foryou_test
