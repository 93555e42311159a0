/*
 * Runs the WhatsApp link notifier, its API, the chat cache and the pills provider against a
 * scripted back-end, on a clock that moves when the test moves it. A test scripts the back-end and
 * seeds the store, loads a provider so its entry stays alive, starts an action and then flushes or
 * advances the clock before it looks at the outcome. The first call of app() registers the
 * back-end's routes, so a test that replaces one of the link routes does so after that call.
 * Results are judged by the provider's value, the requests sent, the stored text and the captured
 * analytics events.
 */
#include "whatsapp_fixture.h"

#include "core/network/api_exception.h"
#include "core/utils/debug_log.h"
#include "features/apps/presentation/apps_notifier.h"
#include "features/foryou/presentation/foryou_notifier.h"
#include "features/whatsapp/data/wa_chat_cache.h"
#include "features/whatsapp/data/whatsapp_link_api.h"
#include "features/whatsapp/presentation/whatsapp_link_notifier.h"

namespace vemba::whatsapp_test {
namespace {

// The fixture signs in as "u1", so this is the store key that the container's own cache reads and
// writes.
const QString kStored = WaChatCache::keyFor(QStringLiteral("u1"));

// Each key doubles as the chat's name. `next` is left unset, so a test that needs a following page
// fills it in afterwards.
WaChatPage pageOf(std::initializer_list<const char*> keys, bool syncing = false) {
  WaChatPage page;
  for (const char* key : keys) page.items.append(WaChat::fromJson(Json{{"chatKey", key}, {"name", key}}));
  page.syncing = syncing;
  return page;
}

// Rethrowing is the way to look inside an exception_ptr, and it requires a non-null one, so the
// provider must hold an error before this is called. A result of 0 means the error was something
// other than an ApiException.
int statusOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiException& e) {
    return e.statusCode();
  } catch (...) {
  }
  return 0;
}

using CacheTest = WhatsAppFixture;

TEST_F(CacheTest, AnotherUsersTextIsIgnoredAndOverwrittenAtTheNextWrite) {
  // The text sits under u1's key but names u2 as its owner, so the key alone must not be enough
  // for the cache to accept it.
  services.seed(kStored, QString::fromStdString(
                             Json{{"uid", "u2"}, {"pages", {{"contacts|", {{"items", Json::array({{{"chatKey", "x"}}})}}}}}}.dump()));
  auto cache = app().read(waChatCacheProvider);
  EXPECT_EQ(cache->page(WaTab::contacts), std::nullopt);
  cache->put(WaTab::groups, pageOf({"g1"}));
  // The raw text is read next, so the pending write has to run first.
  clock.flush();
  const Json stored = Json::parse(services.store->getString(kStored)->toStdString());
  EXPECT_EQ(stored["uid"], "u1");
  // A size of 1 shows that u2's "contacts|" page was dropped. Merging the new page into the old
  // text would give 2.
  EXPECT_EQ(stored["pages"].size(), 1u);
  EXPECT_TRUE(stored["pages"].contains("groups|"));
  // A fresh reader (the next start) finds the page.
  WaChatCache again(services.store, QStringLiteral("u1"));
  EXPECT_EQ(again.page(WaTab::groups)->items.first().chatKey, QStringLiteral("g1"));
}

TEST_F(CacheTest, ASyncingPageIsNeverKeptAndATextThatDoesNotReadIsEmpty) {
  services.seed(kStored, QStringLiteral("{not json"));
  auto cache = app().read(waChatCacheProvider);
  EXPECT_EQ(cache->page(WaTab::contacts), std::nullopt);
  // The `true` marks the page as still syncing, which is what makes the cache refuse it.
  cache->put(WaTab::contacts, pageOf({"c1"}, true));
  clock.flush();
  EXPECT_EQ(cache->page(WaTab::contacts), std::nullopt);
  // The unreadable text is still in place, which proves that the refused put wrote nothing at all.
  // An empty lookup alone would not show that.
  EXPECT_EQ(services.store->getString(kStored), QStringLiteral("{not json"));
  WaChatPage second = pageOf({"c4"});
  second.next = QStringLiteral("6");
  // The third argument is the cursor the page was asked for with, not the page's own `next`: this
  // page is found under "3" although it points on to "6".
  cache->put(WaTab::contacts, second, QStringLiteral("3"));
  EXPECT_EQ(cache->page(WaTab::contacts, QStringLiteral("3")), second);
  // The same tab without a cursor is a different entry, so storing a later page must not make it
  // look like the first one.
  EXPECT_EQ(cache->page(WaTab::contacts), std::nullopt);
}

TEST_F(CacheTest, ClearAllForgetsEveryUsersPagesAndNothingElse) {
  services.seed(kStored, QStringLiteral("{}"));
  services.seed(WaChatCache::keyFor(QStringLiteral("u2")), QStringLiteral("{}"));
  services.seed(QStringLiteral("vemba.other"), QStringLiteral("kept"));
  app();
  // clearAll is static and gets the store itself, so it is not tied to the signed-in user: u2's
  // key has to go as well as u1's.
  auto cleared = testing::start(WaChatCache::clearAll(services.store));
  clock.flush();
  ASSERT_TRUE(cleared->done);
  EXPECT_EQ(services.store->keys().filter(WaChatCache::kPrefix), QStringList());
  EXPECT_EQ(services.store->getString(QStringLiteral("vemba.other")), QStringLiteral("kept"));
}

using LinkTest = WhatsAppFixture;

TEST_F(LinkTest, RefreshIsOneAtATimeAndAFailureNeverReplacesAShownLink) {
  backend.setLink(Json{{"status", "connected"}, {"phone", "919812345678"}});
  load(whatsAppLinkProvider);
  ASSERT_EQ(linkReads(), 1);
  auto link = app().read(whatsAppLinkProvider.notifier());
  // The 200 ms delay keeps the first refresh under way while the second one starts. An immediate
  // reply would leave nothing to overlap.
  services.http->on("GET", kLink, {Reply::status(500).delay(200ms)});
  auto first = testing::start(link->refresh());
  auto second = testing::start(link->refresh());
  clock.flush();
  EXPECT_TRUE(second->done);  // returns at once
  clock.advance(300ms);
  // The refresh finishes without an error although its read got a 500: the failure is absorbed,
  // and the phone loaded earlier still shows.
  EXPECT_TRUE(first->done && !first->error);
  // Two reads are the first load and the first refresh. A third would mean that the second refresh
  // had sent its own, or that the 500 had been retried.
  EXPECT_EQ(services.http->requestsTo("GET", kLink).size(), 2);
  const AsyncValue<WhatsAppLink> shown = app().read(whatsAppLinkProvider);
  ASSERT_TRUE(shown.isData());
  EXPECT_EQ(shown.value()->phone, QStringLiteral("919812345678"));
}

TEST_F(LinkTest, AFailedFirstReadIsAnErrorThatTheNextFailureReplaces) {
  app();
  // The replies are used in order: the load gets 400, the first refresh 409 and the second refresh
  // a JSON array where an object is expected.
  services.http->on("GET", kLink, {Reply::status(400), Reply::status(409), Reply::text(200, "[1,2]", "application/json")});
  load(whatsAppLinkProvider);
  auto link = app().read(whatsAppLinkProvider.notifier());
  ASSERT_TRUE(app().read(whatsAppLinkProvider).hasError());
  EXPECT_EQ(statusOf(app().read(whatsAppLinkProvider).error()), 400);
  testing::start(link->refresh());
  clock.flush();
  EXPECT_EQ(statusOf(app().read(whatsAppLinkProvider).error()), 409);
  // A reply that is not an object is an error too, not an unlinked account.
  testing::start(link->refresh());
  clock.flush();
  EXPECT_TRUE(app().read(whatsAppLinkProvider).hasError());
  // The malformed reply must stay apart from the "not offered" answer, which the screens show as a
  // different message.
  EXPECT_FALSE(waNotOffered(app().read(whatsAppLinkProvider).error()));
}

TEST_F(LinkTest, NotOfferedIsA404) {
  backend.setNotOffered(true);
  load(whatsAppLinkProvider);
  EXPECT_TRUE(waNotOffered(app().read(whatsAppLinkProvider).error()));
}

TEST_F(LinkTest, LinkedIsSentOnceOnTheWayToConnectedWithTheDurationOnlyAfterAPair) {
  struct Case {
    const char* what;
    bool pair;
    bool duration;
  };
  // The first case starts unlinked and pairs through this notifier. The second starts in the
  // middle of pairing, so this notifier has no starting time to measure from.
  for (const Case& c : {Case{"paired here", true, true}, Case{"paired elsewhere", false, false}}) {
    SCOPED_TRACE(c.what);
    // Each case gets a world of its own, so events captured in one cannot count in the next.
    WhatsAppWorld f;
    f.backend.setLink(Json{{"status", c.pair ? "unlinked" : "pairing"}});
    f.backend.afterPair({{10s, Json{{"status", "connected"}, {"settingUp", true}}}});
    f.load(whatsAppLinkProvider);
    auto link = f.app().read(whatsAppLinkProvider.notifier());
    if (c.pair) {
      auto code = testing::start(link->pair(QStringLiteral("+91 98123 45678")));
      f.clock.flush();
      ASSERT_TRUE(code->value);
      EXPECT_EQ(f.app().read(whatsAppLinkProvider).value()->status, WaLinkStatus::pairing);
    } else {
      f.backend.setLink(Json{{"status", "connected"}});
    }
    // The back-end turns connected 10 s after the pair call, but the refresh that notices it runs
    // at 12 s. The expected duration is therefore 12.0, measured up to the moment the app sees the
    // change.
    f.clock.advance(12s);
    testing::start(link->refresh());
    f.clock.flush();
    // This refresh finds the account connected again. It must add no second event.
    testing::start(link->refresh());
    f.clock.flush();
    EXPECT_EQ(f.events().filter("whatsapp_linked").size(), 1);
    // On a null Json, contains() is false, so in the case without a duration it is the count above
    // that proves the event was sent.
    const Json props = f.event(QStringLiteral("whatsapp_linked")).value_or(Json());
    EXPECT_EQ(props.contains("duration_seconds"), c.duration);
    if (c.duration) {
      EXPECT_DOUBLE_EQ(props["duration_seconds"].get<double>(), 12.0);
    }
  }
  // A first read that finds the account connected says nothing.
  WhatsAppWorld f;
  f.backend.setLink(Json{{"status", "connected"}});
  f.load(whatsAppLinkProvider);
  EXPECT_FALSE(f.events().contains("whatsapp_linked"));
}

TEST_F(LinkTest, AStatusChangeLoadsTheConnectedAppsAgain) {
  services.http->on("GET", "/v1/apps", Reply::json(Json{{"items", Json::array()}}));
  backend.setLink(Json{{"status", "connected"}, {"settingUp", true}});
  // The apps entry is loaded and kept alive before the link, so that reloading it shows up as
  // another request.
  load(appsProvider);
  load(whatsAppLinkProvider);
  auto link = app().read(whatsAppLinkProvider.notifier());
  const auto appReads = [this] { return services.http->requestsTo("GET", "/v1/apps").size(); };
  const auto before = appReads();
  // Just the setup flag changes here. The status stays connected, so the apps must not be read
  // again.
  backend.setLink(Json{{"settingUp", false}});
  testing::start(link->refresh());
  clock.flush();
  EXPECT_EQ(appReads(), before);
  backend.setLink(Json{{"status", "logged_out"}, {"linkedAt", "2025-06-01T09:00:00Z"}});
  testing::start(link->refresh());
  clock.flush();
  EXPECT_EQ(appReads(), before + 1);
}

TEST_F(LinkTest, NoPostIsSentTwice) {
  app();
  // The empty suffix is the pairing request itself, sent to the link path.
  for (const char* path : {"", "/new", "/new/dismiss", "/catchup"})
    services.http->on("POST", kLink + QString::fromLatin1(path), Reply::status(503));
  auto api = app().read(whatsAppLinkApiProvider);
  const auto pair = testing::start(api->pair(QStringLiteral("919812345678")));
  const auto add = testing::start(api->addNew({QStringLiteral("c1")}));
  const auto dismiss = testing::start(api->dismissNew());
  const auto catchUp = testing::start(api->catchUp());
  // Ten seconds of virtual time give any delayed retry the chance to show up in the counts below.
  clock.advance(10s);
  EXPECT_TRUE(pair->error && add->error && dismiss->error && catchUp->error);
  for (const char* path : {"", "/new", "/new/dismiss", "/catchup"})
    EXPECT_EQ(services.http->requestsTo("POST", kLink + QString::fromLatin1(path)).size(), 1) << path;
}

TEST_F(LinkTest, AFailedActionChangesNothing) {
  backend.setLink(Json{{"status", "connected"}, {"linkedAt", "2025-06-01T09:00:00Z"}, {"phone", "919812345678"}});
  // Three failures, one for each of the actions below: pair, save and unlink.
  backend.failActions(400, 3);
  load(whatsAppLinkProvider);
  const WhatsAppLink before = *app().read(whatsAppLinkProvider).value();
  auto link = app().read(whatsAppLinkProvider.notifier());
  auto paired = testing::start(link->pair(QStringLiteral("919812345678")));
  auto saved = testing::start(link->saveChats({QStringLiteral("c1")}));
  auto unlinked = testing::start(link->unlink());
  clock.advance(5s);
  EXPECT_TRUE(paired->error && saved->error && unlinked->error);
  // The whole link is compared, so a changed phone, date or status would all be caught.
  EXPECT_EQ(*app().read(whatsAppLinkProvider).value(), before);
  EXPECT_TRUE(events().isEmpty());
}

TEST_F(LinkTest, SavingSendsThePickedKeysAndTheCacheFollowsWhatWasKept) {
  backend.addContact("c1", "Asha", "919812345678");
  backend.addContact("c2", "Bo", "919812345679");
  backend.addContact("c3", "Chen", std::nullopt);
  backend.setLink(Json{{"status", "connected"}});
  backend.keepAtMost(2);
  load(whatsAppLinkProvider);
  auto cache = app().read(waChatCacheProvider);
  cache->put(WaTab::contacts, pageOf({"c1", "c2", "c3"}));
  // The keys are sent in the order they were picked. With room for two, the back-end keeps c3 and
  // c1 and drops c2, so the cached page must mark c1 and c3, listed in page order.
  auto saved = testing::start(app().read(whatsAppLinkProvider.notifier())->saveChats({"c3", "c1", "c2"}));
  clock.flush();
  ASSERT_TRUE(saved->value);
  EXPECT_EQ(*saved->value, 2);
  EXPECT_EQ(backend.requestsTo("PUT", kLink + "/chats").first().body, (Json{{"chatKeys", {"c3", "c1", "c2"}}}));
  QStringList followed;
  const auto page = cache->page(WaTab::contacts);
  ASSERT_TRUE(page);
  for (const WaChat& c : page->items)
    if (c.selected) followed << c.chatKey;
  EXPECT_EQ(followed, (QStringList{"c1", "c3"}));
  // The link was read again: it counts the kept chats.
  EXPECT_EQ(app().read(whatsAppLinkProvider).value()->selectedChats, 2);
  // One read from the load and one after the save.
  EXPECT_EQ(linkReads(), 2);
}

TEST_F(LinkTest, UnlinkForgetsTheChatsEvenWhenTheStoreFailsToForget) {
  backend.setLink(Json{{"status", "connected"}, {"linkedAt", "2025-06-01T09:00:00Z"}});
  load(whatsAppLinkProvider);
  auto cache = app().read(waChatCacheProvider);
  cache->put(WaTab::contacts, pageOf({"c1"}));
  clock.flush();
  // Writes start failing after the page was stored, so the unlink succeeds at the back-end while
  // clearing the store cannot.
  services.store->setFailWrites(true);
  DebugLogCapture log;
  auto unlinked = testing::start(app().read(whatsAppLinkProvider.notifier())->unlink());
  clock.flush();
  ASSERT_TRUE(unlinked->done);
  EXPECT_FALSE(unlinked->error);
  EXPECT_EQ(cache->page(WaTab::contacts), std::nullopt);
  // The failed clear ends up in the debug log instead of failing the unlink.
  EXPECT_TRUE(log.contains("[whatsapp] chat cache clear")) << log.lines().join("\n").toStdString();
  const AsyncValue<WhatsAppLink> link = app().read(whatsAppLinkProvider);
  EXPECT_EQ(link.value()->status, WaLinkStatus::unlinked);
  EXPECT_TRUE(link.value()->linkedBefore);
  EXPECT_TRUE(events().contains("whatsapp_unlinked"));
}

using PillsTest = WhatsAppFixture;

// The number goes into the card's id and title, so deckOf(1) and deckOf(2) differ and a refresh
// really changes the deck.
Json deckOf(int n) {
  return Json{{"cards", Json::array({{{"id", "f" + std::to_string(n)}, {"title", "Card " + std::to_string(n)}}})}};
}

TEST_F(PillsTest, HomeSeesTheLinkOnlyWhileTheAppAndTheLinkAreConnected) {
  struct Case {
    const char* what;
    bool appConnected;
    const char* status;
    bool shown;
    int reads;
  };
  // In the last case the link itself is connected, yet no status read is expected: the app's own
  // state settles the answer first.
  for (const Case& c : {Case{"linked", true, "connected", true, 1}, Case{"logged out", true, "logged_out", false, 1},
                        Case{"app not connected", false, "connected", false, 0}}) {
    SCOPED_TRACE(c.what);
    WhatsAppWorld f;
    f.services.http->on("GET", "/v1/apps",
                        Reply::json(Json{{"items", Json::array({{{"slug", "whatsapp"}, {"connected", c.appConnected}}})}}));
    f.services.http->on("GET", "/v1/foryou", Reply::json(deckOf(1)));
    f.backend.setLink(Json{{"status", c.status}, {"unread", 4}, {"newUnread", 2}});
    f.load(waPillsProvider);
    const AsyncValue<std::optional<WhatsAppLink>> pills = f.app().read(waPillsProvider);
    ASSERT_TRUE(pills.hasValue());
    // The outer value says that the provider has finished. The inner optional says whether there
    // is a link to show.
    EXPECT_EQ(pills.value()->has_value(), c.shown);
    if (c.shown) {
      EXPECT_EQ((*pills.value())->newUnread, 2);
    }
    EXPECT_EQ(f.linkReads(), c.reads);
  }
}

// The deck changes every 50 ms for a second while each status read takes 200 ms: the recomputations
// that come meanwhile share the read under way.
TEST_F(PillsTest, ADeckChangingTwentyTimesASecondSharesTheStatusReadsUnderWay) {
  services.http->on("GET", "/v1/apps", Reply::json(Json{{"items", Json::array({{{"slug", "whatsapp"}, {"connected", true}}})}}));
  int decks = 0;
  services.http->on("GET", "/v1/foryou", [&decks](const HttpRequest&) { return Reply::json(deckOf(++decks)); });
  backend.setLink(Json{{"status", "connected"}, {"unread", 1}});
  backend.setLinkDelay(200ms);
  load(waPillsProvider);
  // 250 ms outlasts the 200 ms of the first status read, so the count starts with no read under
  // way.
  clock.advance(250ms);
  const int before = linkReads();
  ASSERT_EQ(before, 1);
  auto deck = app().read(forYouProvider.notifier());
  // Twenty steps of 50 ms make one second. Reads of 200 ms placed end to end fit in it five times,
  // hence the limit of 5 below, where a read per refresh would give 20.
  for (int i = 0; i < 20; ++i) {
    testing::start(deck->refresh());
    clock.advance(50ms);
  }
  clock.advance(250ms);
  const int during = linkReads() - before;
  // One deck from the load and twenty from the refreshes. Fewer would mean that the refreshes were
  // merged and the limit on reads proved nothing.
  EXPECT_GE(decks, 21);
  EXPECT_LE(during, 5);
  // Puts the measured count in the test report, next to the pass or fail.
  RecordProperty("status_reads", during);
  ASSERT_TRUE(app().read(waPillsProvider).hasValue());
  EXPECT_TRUE(app().read(waPillsProvider).value()->has_value());
}

}  // namespace
}  // namespace vemba::whatsapp_test
