/*
 * Runs the chat picker's notifier against a scripted back-end and a clock the test moves by hand.
 * Each test first sets what the back-end says of the link and the followed chats, then opens the
 * link and the picker, acts through the notifier, and compares the provider's state or the
 * requests the back-end recorded. The order matters: what the link says at opening can settle the
 * picks, so a later change at the back-end is a case of its own. Work in flight moves on with the
 * clock, so results are read after a flush or an advance.
 */
#include "whatsapp_fixture.h"

#include "features/whatsapp/data/wa_chat_cache.h"
#include "features/whatsapp/presentation/chat_picker_notifier.h"
#include "features/whatsapp/presentation/whatsapp_link_notifier.h"

namespace vemba::whatsapp_test {
namespace {

struct PickerTest : WhatsAppFixture {
  // Eight contacts c1..c8 and three groups g1..g3, three to a page.
  PickerTest() {
    // The last two digits are padded: c3 gets 919812345603, the twelve-digit number a search below
    // looks for.
    for (int i = 1; i <= 8; ++i)
      backend.addContact(QStringLiteral("c%1").arg(i), QStringLiteral("Contact %1").arg(i), QStringLiteral("9198123456%1").arg(i, 2, 10, QLatin1Char('0')));
    for (int i = 1; i <= 3; ++i) backend.addGroup(QStringLiteral("g%1").arg(i), QStringLiteral("Group %1").arg(i), 4 + i);
    backend.setLink(Json{{"status", "connected"}});
  }

  // Opens the picker over the link as the back-end has it.
  void open() {
    // The link goes first, so that the picker opens with its caps and picked chats at hand.
    load(whatsAppLinkProvider);
    load(chatPickerProvider);
  }
  ChatPickerState state() { return app().read(chatPickerProvider); }
  std::shared_ptr<ChatPickerNotifier> picker() { return app().read(chatPickerProvider.notifier()); }
  QStringList shown() { return chatKeysOf(state().items); }
  QStringList picked() { return chatKeysOf(state().picked); }
  // Matches on the tab alone, so reads of later pages with a cursor count as well as first pages.
  QList<WhatsAppBackend::Seen> pageReads(const char* tab) {
    QList<WhatsAppBackend::Seen> out;
    for (const auto& s : backend.requestsTo("GET", kLink + "/chats"))
      if (s.query.queryItemValue(QStringLiteral("tab")) == QLatin1String(tab)) out.append(s);
    return out;
  }
  // Looks among the chats on show, so a group can be taken only after its tab has loaded. An
  // unknown key marks the test as failed but does not stop it: the caller goes on with an empty
  // chat.
  WaChat chat(const QString& key) {
    for (const WaChat& c : state().items)
      if (c.chatKey == key) return c;
    ADD_FAILURE() << "not shown: " << key.toStdString();
    return {};
  }
  // Every first-page read of the picker answered slowly.
  void slowPages(std::chrono::milliseconds delay) {
    // The app is created before the handler is set, so the handler is registered after whatever
    // that creation sets up.
    app();
    services.http->on("GET", kLink + "/chats", [this, delay](const HttpRequest& r) {
      // The back-end works out its answer when the request comes in and just the delivery waits,
      // so a change made during the delay does not reach that answer.
      const auto a = backend.handle("GET", r.url.path(), QUrlQuery(r.url), r.body);
      return Reply::json(a.body, a.status).delay(delay);
    });
  }
};

TEST_F(PickerTest, PickedChatsStayWithinTheCapsAndUnpickingAlwaysWorks) {
  backend.setLink(Json{{"maxContacts", 2}});
  backend.follow({"c1", "c2", "c3"});  // above the cap already
  open();
  ASSERT_TRUE(state().ready);
  EXPECT_EQ(picked(), (QStringList{"c1", "c2", "c3"}));
  picker()->toggle(chat(QStringLiteral("c1")));
  EXPECT_EQ(picked(), (QStringList{"c2", "c3"}));
  // With c2 and c3 picked the cap of 2 is reached, so this pick is refused and the list stays as
  // it is.
  picker()->toggle(chat(QStringLiteral("c1")));
  EXPECT_EQ(picked(), (QStringList{"c2", "c3"}));
  picker()->toggle(chat(QStringLiteral("c2")));
  // Unpicking c2 has freed a place; c1 returns at the end of the list, not at its old position.
  picker()->toggle(chat(QStringLiteral("c1")));
  EXPECT_EQ(picked(), (QStringList{"c3", "c1"}));
}

TEST_F(PickerTest, WhenTheLinkCarriesThePickedChatsThePagesFlagsAreNeverMerged) {
  backend.follow({"c2"});
  open();
  EXPECT_TRUE(state().ready);
  backend.follow({"c1", "c2", "c3"});  // the service changed its mind meanwhile
  // Going away and back lets the picker meet pages that now flag c1 and c3 too; the list the link
  // gave at opening must win.
  picker()->setTab(WaTab::groups);
  picker()->setTab(WaTab::contacts);
  clock.flush();
  EXPECT_EQ(picked(), (QStringList{"c2"}));
}

TEST_F(PickerTest, WithoutPickedChatsTheyAreFoundFromThePagesAndTouchedOnesStayAsTheUserLeftThem) {
  backend.setPicked(WhatsAppBackend::Picked::absent);
  // With three to a page, c7 is on the contacts' third page and g3 on the other tab, so finding
  // them means reading past the page on show.
  backend.follow({"c1", "c2", "c3", "c7", "g3"});
  // The first page is slow: the user touches chats from the cache before it lands.
  WaChatCache seeded(services.store, QStringLiteral("u1"));
  WaChatPage cached;
  // c1 is cached as not selected though the back-end follows it, so cache and service disagree
  // about it.
  for (const char* key : {"c1", "c2", "c3"})
    cached.items.append(WaChat::fromJson(Json{{"chatKey", key}, {"name", key}, {"selected", std::string(key) != "c1"}}));
  cached.next = QStringLiteral("3");
  seeded.put(WaTab::contacts, cached);
  clock.flush();
  slowPages(100ms);
  load(whatsAppLinkProvider);
  // keep holds the subscription for the rest of the test. The flush after it passes no time, so
  // the pages delayed by 100 ms are still out and the cached one is what shows.
  keep.push_back(app().listen(chatPickerProvider, [](const auto&) {}));
  clock.flush();
  // The cached page shows at once, with its flags. The user unpicks c3, and picks and unpicks c1: the
  // service's pages mark both followed, and both stay as the user left them.
  EXPECT_FALSE(state().loading);
  EXPECT_FALSE(state().ready);
  EXPECT_EQ(picked(), (QStringList{"c2", "c3"}));
  picker()->toggle(chat(QStringLiteral("c3")));
  picker()->toggle(chat(QStringLiteral("c1")));
  picker()->toggle(chat(QStringLiteral("c1")));
  clock.advance(2s);
  EXPECT_TRUE(state().ready);
  // c2 stays from the cache, and the pages add c7 and g3. c1 is missing because a chat toggled
  // twice still counts as touched.
  EXPECT_EQ(picked(), (QStringList{"c2", "c7", "g3"}));
}

TEST_F(PickerTest, FindingThePickedChatsReadsNoPageWhenNoneAreFollowed) {
  backend.setPicked(WhatsAppBackend::Picked::absent);
  // A count of zero means there is nothing to look for, so the cursors through the contacts' three
  // pages need not be followed.
  backend.setLink(Json{{"selectedChats", 0}});
  slowPages(100ms);
  load(whatsAppLinkProvider);
  keep.push_back(app().listen(chatPickerProvider, [](const auto&) {}));
  // Half-way through the 100 ms the first pages take: the zero count alone does not make the
  // picker ready.
  clock.advance(50ms);
  EXPECT_FALSE(state().ready);
  clock.advance(100ms);
  EXPECT_TRUE(state().ready);
  // The first page of each tab: the shown one and the other one's head start.
  EXPECT_EQ(pageReads("contacts").size(), 1);
  EXPECT_EQ(pageReads("groups").size(), 1);
}

TEST_F(PickerTest, AFailureWhileFindingThePickedChatsIsThePickersErrorAndRetryFindsThem) {
  backend.setPicked(WhatsAppBackend::Picked::absent);
  backend.follow({"g2"});
  // Twenty to a page puts each tab on a single page.
  backend.setPageSize(20);
  app();
  services.http->on("GET", kLink + "/chats", [this](const HttpRequest& r) {
    const QUrlQuery q(r.url);
    if (q.queryItemValue(QStringLiteral("tab")) == u"groups") return Reply::status(400);
    const auto a = backend.handle("GET", r.url.path(), q, r.body);
    return Reply::json(a.body, a.status);
  });
  open();
  // The contacts on show were answered well; the error comes from the groups' read, without which
  // the picks cannot be known.
  EXPECT_TRUE(state().error);
  EXPECT_FALSE(state().ready);
  // Puts the back-end's own answers back in place of the failing handler before the retry.
  backend.serveOn(*services.http);
  testing::start(picker()->retry());
  clock.flush();
  EXPECT_FALSE(state().error);
  EXPECT_TRUE(state().ready);
  EXPECT_EQ(picked(), (QStringList{"g2"}));
}

TEST_F(PickerTest, TheSameSearchOrTabAgainDoesNothingAndSearchesAreNeverCached) {
  open();
  const int reads = backend.requestsTo("GET", kLink + "/chats").size();
  // Blanks trim down to the empty search already in force, and contacts is already the tab.
  picker()->search(QStringLiteral("  "));
  picker()->setTab(WaTab::contacts);
  clock.flush();
  EXPECT_EQ(backend.requestsTo("GET", kLink + "/chats").size(), reads);
  // The stored text is compared as a whole later, so a search result written to the cache would
  // show up as a difference.
  const QString before = services.store->getString(WaChatCache::keyFor(QStringLiteral("u1"))).value_or(QString());

  // Searching shows the service's answer only, never the cached first page.
  slowPages(100ms);
  picker()->search(QStringLiteral(" contact 7 "));
  clock.flush();
  EXPECT_TRUE(state().loading);
  clock.advance(100ms);
  EXPECT_EQ(shown(), (QStringList{"c7"}));
  EXPECT_EQ(backend.requests().last().query.queryItemValue(QStringLiteral("q")), QStringLiteral("contact 7"));
  // The same text as the trimmed search before, hence one read in all since the count was taken.
  picker()->search(QStringLiteral("contact 7"));
  clock.advance(200ms);
  EXPECT_EQ(backend.requestsTo("GET", kLink + "/chats").size(), reads + 1);
  EXPECT_EQ(services.store->getString(WaChatCache::keyFor(QStringLiteral("u1"))).value_or(QString()), before);
  // By number too.
  picker()->search(QStringLiteral("919812345603"));
  clock.advance(200ms);
  EXPECT_EQ(shown(), (QStringList{"c3"}));
}

TEST_F(PickerTest, ASyncingPageIsShownNotKeptAndReloadsQuietlyEveryThreeSeconds) {
  backend.setSyncing(true);
  open();
  EXPECT_TRUE(state().syncing);
  EXPECT_EQ(shown(), (QStringList{"c1", "c2", "c3"}));
  EXPECT_EQ(app().read(waChatCacheProvider)->page(WaTab::contacts), std::nullopt);
  const int reads = pageReads("contacts").size();
  slowPages(100ms);
  std::vector<ChatPickerState> seen;
  // Each state is recorded, as a loading flag raised for a moment between two checks would
  // otherwise go unseen.
  keep.push_back(app().listen(chatPickerProvider, [&seen](const ChatPickerState& s) { seen.push_back(s); }));
  // At 2.9 s no reload is due, by 3.1 s the first has been sent, and by 6.2 s one more.
  clock.advance(2900ms);
  EXPECT_EQ(pageReads("contacts").size(), reads);
  clock.advance(200ms);
  EXPECT_EQ(pageReads("contacts").size(), reads + 1);
  clock.advance(3100ms);
  EXPECT_EQ(pageReads("contacts").size(), reads + 2);
  EXPECT_TRUE(state().syncing);
  // 503 while syncing: the list stays as it was and the reloads go on.
  backend.setSyncing(true, true);
  clock.advance(6s);
  EXPECT_FALSE(state().error);
  EXPECT_EQ(shown(), (QStringList{"c1", "c2", "c3"}));
  for (const ChatPickerState& s : seen) EXPECT_FALSE(s.loading);
  // Done: the page is kept and the reloads stop.
  backend.setSyncing(false);
  clock.advance(6s);
  EXPECT_FALSE(state().syncing);
  EXPECT_TRUE(app().read(waChatCacheProvider)->page(WaTab::contacts));
  const int done = pageReads("contacts").size();
  // Ten seconds would hold three more reloads if they were still going on.
  clock.advance(10s);
  EXPECT_EQ(pageReads("contacts").size(), done);
}

TEST_F(PickerTest, AFailedNextPageWaitsForRetryMore) {
  open();
  ASSERT_EQ(state().next, QStringLiteral("3"));
  // The failure does not outlast this load: retryMore below succeeds with no further set-up.
  backend.failChatReads(500);
  testing::start(picker()->loadMore());
  clock.flush();
  EXPECT_TRUE(state().moreFailed);
  const int reads = pageReads("contacts").size();
  // While moreFailed is set, loadMore sends nothing, so calling it again does not repeat the
  // failing read.
  testing::start(picker()->loadMore());
  clock.flush();
  EXPECT_EQ(pageReads("contacts").size(), reads);
  testing::start(picker()->retryMore());
  clock.flush();
  EXPECT_FALSE(state().moreFailed);
  EXPECT_EQ(shown(), (QStringList{"c1", "c2", "c3", "c4", "c5", "c6"}));
  // The retry asks with the cursor that failed, so c4 to c6 follow on with none skipped or
  // doubled.
  EXPECT_EQ(pageReads("contacts").last().query.queryItemValue(QStringLiteral("cursor")), QStringLiteral("3"));
}

TEST_F(PickerTest, SwitchingTabWhileAPageLoadsDropsItsAnswer) {
  open();
  slowPages(200ms);
  // The contacts' search is asked at 0 ms and due at 200; the groups are asked at 100 and due at
  // 300. The checks at 250 and 350 ms lie on either side of that.
  picker()->search(QStringLiteral("Contact"));
  clock.advance(100ms);
  picker()->setTab(WaTab::groups);
  // The contacts' answer lands at 200 ms and is dropped: the groups are still loading.
  clock.advance(150ms);
  EXPECT_TRUE(state().loading);
  clock.advance(100ms);
  EXPECT_EQ(state().tab, WaTab::groups);
  EXPECT_FALSE(state().loading);
  EXPECT_EQ(shown(), (QStringList{}));  // "Contact" names no group
  // Back to no search: the groups' cached first page shows at once.
  picker()->search(QString());
  // Reads still take 200 ms and a flush passes no time, so the groups shown here cannot come from
  // a new answer.
  clock.flush();
  EXPECT_EQ(shown(), (QStringList{"g1", "g2", "g3"}));
}

TEST_F(PickerTest, SavingSendsThePickedChatsInTheOrderPicked) {
  backend.follow({"c2"});
  open();
  picker()->toggle(chat(QStringLiteral("c3")));
  picker()->setTab(WaTab::groups);
  // chat() finds g1 once the groups are on show, so the flush comes before the toggle.
  clock.flush();
  picker()->toggle(chat(QStringLiteral("g1")));
  auto saved = testing::start(picker()->save());
  clock.flush();
  ASSERT_TRUE(saved->value);
  EXPECT_EQ(*saved->value, 3);
  // c2 was followed at opening and leads; c3 and g1 come after it in the order toggled, across
  // both tabs.
  EXPECT_EQ(backend.requestsTo("PUT", kLink + "/chats").first().body, (Json{{"chatKeys", {"c2", "c3", "g1"}}}));
}

}  // namespace
}  // namespace vemba::whatsapp_test
