/*
 * Runs For You actions end to end against a local back-end and checks where each outcome leaves
 * the user: a toast, an outside link, a router location, the connect sheet or the composer. The
 * fixture overrides the container's providers with recording or scripted objects and loads a deck
 * of cards a and b. A test scripts the reply for an action, starts it through run(), waits for the
 * effect it expects and then reads what was recorded. Replies arrive through the event loop, so
 * these waits use qWaitFor, which keeps it turning.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QTest>

#include "core/analytics/analytics_provider.h"
#include "core/navigation/link_locations.h"
#include "core/navigation/router.h"
#include "core/network/api_providers.h"
#include "core/platform/shared_preferences_provider.h"
#include "core/platform/url_opener_provider.h"
#include "core/ui/modal_route.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/vemba_toast.h"
#include "features/auth/domain/auth_providers.h"
#include "features/composer/presentation/composer_prefill.h"
#include "features/foryou/data/send_watch.h"
#include "features/foryou/presentation/actions/foryou_actions.h"
#include "features/foryou/presentation/actions/foryou_connect_flow.h"
#include "features/foryou/presentation/foryou_notifier.h"
#include "support/fake_backend.h"
#include "support/foryou_backend.h"
#include "support/in_memory_preference_store.h"
#include "support/overlay_window.h"
#include "support/recording_analytics.h"
#include "support/scripted_tokens.h"
#include "support/task_outcome.h"

namespace vemba {
namespace {

using testing::start;

// Connected apps as the action runner sees them: scripted results, every call written down.
class RecordingConnectFlow : public ForYouConnectFlow {
public:
  // Answers with whatever the consent field holds, so a test sets that field before it starts the
  // run. The url is written down last, after the slug.
  QCoro::Task<ForYouConnectResult> openConsent(QWidget*, QString url, QString slug) override {
    calls.append(QStringLiteral("consent ") + slug + QStringLiteral(" ") + url);
    co_return consent;
  }
  QCoro::Task<ForYouAddOutcome> addAnother(QWidget*, QString slug) override {
    calls.append(QStringLiteral("add ") + slug);
    co_return added;
  }
  QCoro::Task<> useFallback(QString accountId, QString slug, QString use) override {
    calls.append(QStringLiteral("fallback ") + accountId + QStringLiteral(" ") + slug + QStringLiteral(" ") + use);
    co_return;
  }
  QCoro::Task<> offerBankAlerts(QWidget*) override {
    calls.append(QStringLiteral("bank alerts"));
    co_return;
  }
  // Only gmail has a display name here; any other slug gives nullopt.
  std::optional<QString> connectedAppName(const QString& slug) const override {
    if (slug == QStringLiteral("gmail")) return QStringLiteral("Gmail");
    return std::nullopt;
  }

  ForYouConnectResult consent = ForYouConnectResult::connected;
  ForYouAddOutcome added = ForYouAddOutcome::added;
  QStringList calls;
};

Route screenAt(const char* pattern) {
  Route route;
  route.pattern = QString::fromLatin1(pattern);
  route.screen = [](const ScreenContext&) -> QWidget* { return new QWidget(); };
  return route;
}

RouterConfig actionRoutes() {
  RouterConfig config;
  config.routes = {screenAt("/"), screenAt("/feed"), screenAt("/c/:id"), screenAt("/apps/:id")};
  return config;
}

// The action runner over the real transport: a back-end on 127.0.0.1 with the deck and the scripted
// action replies, a router and the window's toast. Real (short) time.
class ForYouActionsTest : public ::testing::Test {
protected:
  ForYouActionsTest()
      : foryou(backend),
        window(QSize(430, 800)),
        container({authTokenProvider.overrideWithValue(tokens),
                   apiBaseUrlProvider.overrideWithValue(backend.url().toString(QUrl::StripTrailingSlash)),
                   sharedPreferencesProvider.overrideWith([this](Ref&) -> std::shared_ptr<PreferenceStore> { return store; }),
                   currentUidProvider.overrideWith([](Ref&) { return std::optional<QString>(QStringLiteral("u1")); }),
                   analyticsProvider.overrideWithValue(std::shared_ptr<Analytics>(analytics)),
                   forYouConnectFlowProvider.overrideWithValue(std::shared_ptr<ForYouConnectFlow>(flow)),
                   urlOpenerProvider.overrideWithValue(UrlOpener([this](QWidget*, QString url) -> QCoro::Task<bool> {
                     opened.append(url);
                     co_return true;
                   })),
                   linkLocationProvider.overrideWithValue(LinkLocation([](const QUrl& url) -> std::optional<QString> {
                     if (url.scheme() != QStringLiteral("vemba")) return std::nullopt;
                     return QStringLiteral("/") + url.host() + url.path() + (url.hasQuery() ? "?" + url.query() : QString());
                   }))}),
        router(actionRoutes()) {
    tokens->token = QStringLiteral("t-u1");
    container.attachTo(&window.window);
    router.view()->setParent(window.page);
    router.view()->setGeometry(window.page->rect());
    router.view()->show();
    router.go(QStringLiteral("/"));
    // Runs start from this child of the router's view, so a test can delete it as a closing view
    // would be, without taking the router's view along.
    context = new QWidget(router.view());
    // The deck has to be in place before listen, which sets off the first read. Waiting for both
    // cards keeps that load from mixing with a test's own requests.
    foryou.setDeck(ForYouBackend::deck({"a", "b"}), "t-u1");
    subscription = container.listen(forYouProvider, [](const AsyncValue<ForYouDeck>&) {}, ListenOptions{.fireImmediately = true});
    EXPECT_TRUE(QTest::qWaitFor([&] { return cards() == QStringList({"a", "b"}); }, 5000));
  }
  // The toast is reached through static calls, so one left showing could be read by the next test.
  ~ForYouActionsTest() override { VembaToast::hide(); }

  QStringList cards() {
    auto deck = container.read(forYouProvider);
    QStringList ids;
    if (deck.hasValue())
      for (const ForYouCard& c : deck.value()->cards) ids.append(c.id);
    return ids;
  }
  ForYouCard card(const QString& id) { return *ForYouCard::tryParse(ForYouBackend::card(id)); }
  // The id go is part of the path that actionBodies looks up, so an extra that replaced it would
  // hide the posts from that helper. Other keys add to the defaults, as url and compose do.
  static ForYouAction action(Json extra = Json::object()) {
    Json json{{"id", "go"}, {"label", "Go"}, {"style", "primary"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) json[it.key()] = it.value();
    return *ForYouAction::tryParse(json);
  }
  QString toast() {
    QWidget* shown = VembaToast::current();
    return shown ? shown->accessibleName() : QString();
  }
  // Returns while the run may still be going on. Wait for done on the outcome before reading its
  // value.
  std::shared_ptr<testing::Outcome<bool>> run(const ForYouCard& c, const ForYouAction& a) {
    return start(runForYouAction(context, c, a));
  }
  QList<Json> actionBodies(const QString& cardId) {
    QList<Json> bodies;
    for (const BackendRequest& r : backend.requestsTo("POST", QStringLiteral("/v1/foryou/") + cardId + "/actions/go"))
      bodies.append(r.json());
    return bodies;
  }
  QStringList events() {
    QStringList names;
    for (const auto& call : analytics->calls) names.append(call.name);
    return names;
  }
  // The connect sheet on screen, or nullptr.
  VembaSheet* sheet() { return window.window.findChild<VembaSheet*>(); }
  // Waits for the sheet to vanish after the click, so a second pick finds the next sheet and not
  // the one that is closing. A failed assertion returns from this helper only; the calling test
  // goes on.
  void pick(const QString& key) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet() && sheet()->findChild<QAbstractButton*>(key); }, 5000)) << key.toStdString();
    sheet()->findChild<QAbstractButton*>(key)->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet(); }, 2000));
  }

  // Declaration order matters here: the container's overrides take the back-end's url and the
  // tokens, analytics and flow objects while it is being built, so those members stand before it.
  // The subscription comes last and is therefore released first, while its container still exists.
  FakeBackend backend;
  ForYouBackend foryou;
  test::OverlayWindow window;
  std::shared_ptr<ScriptedTokens> tokens = std::make_shared<ScriptedTokens>();
  std::shared_ptr<InMemoryPreferenceStore> store = std::make_shared<InMemoryPreferenceStore>();
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::shared_ptr<RecordingConnectFlow> flow = std::make_shared<RecordingConnectFlow>();
  QStringList opened;
  Container container;
  Router router;
  QWidget* context = nullptr;
  Subscription subscription;
};

TEST_F(ForYouActionsTest, EachOutcomeEndsWhereItShould) {
  struct Case {
    const char* what;
    BackendReply reply;
    Json action;
    QString toast;
    QStringList opened;
    QString location;  // the router's location after; a prefix ending in "=" matches any stamp
    bool result;
  };
  // A refused link still counts as a finished run, and so does the 404 for a card that is gone;
  // only the 500 gives false. A vemba link goes to the router and not to the opener, so nothing is
  // recorded as opened. A reply without a kind falls back to the action's own url. The 404 has an
  // empty message and shows the app's own words, while the 500 shows the server's.
  const Case cases[] = {
      {"a web link opens outside", BackendReply::json({{"kind", "open"}, {"url", "https://example.com/x"}}), {}, {},
       {"https://example.com/x"}, "/", true},
      {"a script link is refused", BackendReply::json({{"kind", "open"}, {"url", "javascript:alert(1)"}}), {},
       "That link isn't valid.", {}, "/", true},
      {"a bare http text is no link", BackendReply::json({{"kind", "open"}, {"url", "httpfoo"}}), {},
       "That link isn't valid.", {}, "/", true},
      {"a file link is refused", BackendReply::json({{"kind", "open"}, {"url", "file:///etc/passwd"}}), {},
       "That link isn't valid.", {}, "/", true},
      {"an app link to the deck replaces the page with a stamp",
       BackendReply::json({{"kind", "open"}, {"url", "vemba://feed?card=b"}}), {}, {}, {}, "/feed?card=b&at=", true},
      {"snoozed", BackendReply::json({{"kind", "snoozed"}}), {}, "Snoozed. I'll bring it back later.", {}, "/", true},
      {"said", BackendReply::json({{"kind", "said"}, {"said", "Done, I booked it."}}), {}, "Done, I booked it.", {}, "/", true},
      {"dismissed with words", BackendReply::json({{"kind", "dismissed"}, {"said", "Hidden for now."}}), {},
       "Hidden for now.", {}, "/", true},
      {"no known outcome opens the action's own link", BackendReply::json(Json::object()),
       {{"url", "https://example.com/own"}}, {}, {"https://example.com/own"}, "/", true},
      {"a gone card says so", BackendReply::json({{"error", {{"code", "not_found"}, {"message", ""}}}}, 404), {},
       "That one's already gone.", {}, "/", true},
      {"a server failure is a failed run", BackendReply::json({{"error", {{"code", "boom"}, {"message", "It broke."}}}}, 500),
       {}, "It broke.", {}, "/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one window and router, so the toast, opened links and location of the
    // previous row are cleared first. Otherwise a row that does nothing could pass on old results.
    VembaToast::hide();
    opened.clear();
    router.go(QStringLiteral("/"));
    foryou.onAction("a", "go", c.reply);
    auto out = run(card("a"), action(c.action));
    ASSERT_TRUE(QTest::qWaitFor([&] { return out->done; }, 5000));
    EXPECT_EQ(out->value, std::optional<bool>(c.result));
    EXPECT_EQ(toast(), c.toast);
    EXPECT_EQ(opened, c.opened);
    if (c.location.endsWith('=')) {
      EXPECT_TRUE(router.location().startsWith(c.location)) << router.location().toStdString();
    } else {
      EXPECT_EQ(router.location(), c.location);
    }
  }
  // Events add up over the whole loop, so a single look at the end covers the failed row.
  EXPECT_TRUE(events().contains(QStringLiteral("for_you_action_failed")));
}

TEST_F(ForYouActionsTest, ATaskOpensItsThreadAndTheRunLastsUntilItCloses) {
  foryou.onAction("a", "go", BackendReply::json({{"kind", "task"}, {"conversationId", "t1"}, {"stays", true}}));
  auto out = run(card("a"), action());
  ASSERT_TRUE(QTest::qWaitFor([&] { return router.location() == QStringLiteral("/c/t1"); }, 5000));
  // Gives a run that ends too early the chance to do so before done is checked; the run must last
  // as long as its thread is open.
  QApplication::processEvents();
  EXPECT_FALSE(out->done);
  router.pop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return out->done; }, 5000));
  EXPECT_EQ(out->value, std::optional<bool>(true));
}

TEST_F(ForYouActionsTest, AComposeActionFillsTheComposerAndPostsNothing) {
  // The fixture begins at /, so starting from /feed is what makes the later check for / show a
  // real move.
  router.go(QStringLiteral("/feed"));
  auto out = run(card("a"), action({{"compose", "Book a table for two"}}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return out->done; }, 5000));
  EXPECT_EQ(router.location(), QStringLiteral("/"));
  EXPECT_EQ(container.read(composerPrefillProvider), std::optional<QString>(QStringLiteral("Book a table for two")));
  EXPECT_TRUE(actionBodies("a").isEmpty());
  EXPECT_EQ(cards(), QStringList({"a", "b"}));
}

// The follow-up of a send belongs to the card: the view that started it may go before the send ends.
TEST_F(ForYouActionsTest, ASendOutlivingItsViewStillLeavesTheCardAndReadsTheDeckAgain) {
  // The time is already past and the waits below last 5 s at most, so the follow-up must not sit
  // out the 30 given in seconds.
  Json send{{"id", "s1"},
            {"at", QDateTime::currentDateTimeUtc().addSecs(-1).toString(Qt::ISODateWithMs).toStdString()},
            {"seconds", 30},
            {"to", "Mum"},
            {"text", "On my way"},
            {"state", "waiting"}};
  foryou.onAction("a", "go", BackendReply::json({{"kind", "sending"}, {"send", send}}));
  // Same send, now in the state sent. The watch gets this copy when it asks for s1, and that lets
  // the card leave cardSendsProvider.
  Json sent = send;
  sent["state"] = "sent";
  backend.on("GET", QStringLiteral("/v1/sends/s1"), BackendReply::json({{"send", sent}}));
  auto out = run(card("a"), action());
  ASSERT_TRUE(QTest::qWaitFor([&] { return container.read(cardSendsProvider).contains(QStringLiteral("a")); }, 5000));
  // Counted before the view goes, so a larger number afterwards can only come from a new read of
  // the deck.
  const auto decks = backend.requestsTo("GET", QStringLiteral("/v1/foryou")).size();
  // Destroys the widget the run started from while the send is still being watched. The follow-up
  // may not reach back to it; what it needs has to live in the container, which outlasts the view.
  delete context;
  context = nullptr;
  EXPECT_TRUE(QTest::qWaitFor([&] { return !container.read(cardSendsProvider).contains(QStringLiteral("a")); }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return backend.requestsTo("GET", QStringLiteral("/v1/foryou")).size() > decks; }, 5000));
}

TEST_F(ForYouActionsTest, AConsentThatConnectsGmailDropsTheActionAndOffersBankAlerts) {
  struct Case {
    ForYouConnectResult result;
    QString toast;
    bool offered;
  };
  const Case cases[] = {{ForYouConnectResult::connected, "Gmail is connected.", true},
                        {ForYouConnectResult::openedOutside, "Finish signing in to Gmail in your browser, then come back.", false},
                        {ForYouConnectResult::notConnected, {}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toast.toStdString());
    VembaToast::hide();
    flow->calls.clear();
    flow->consent = c.result;
    // An open outcome that names an app goes through the connect flow, unlike the plain links
    // above. The flow's answer decides the rest: connected gives a toast and the bank alerts
    // offer, openedOutside only a toast, notConnected neither.
    foryou.onAction("b", "go", BackendReply::json({{"kind", "open"}, {"url", "https://accounts.example.com/c"}, {"app", "gmail"}}));
    auto out = run(card("b"), action());
    ASSERT_TRUE(QTest::qWaitFor([&] { return out->done; }, 5000));
    // With nothing recorded, value(0) gives an empty string, so a missing call shows up as a
    // failed comparison and not as an index assertion in QList.
    EXPECT_EQ(flow->calls.value(0), QStringLiteral("consent gmail https://accounts.example.com/c"));
    EXPECT_EQ(flow->calls.contains(QStringLiteral("bank alerts")), c.offered);
    EXPECT_EQ(toast(), c.toast);
  }
}

TEST_F(ForYouActionsTest, NotNowPostsAgainWithoutTheAccountAndAThirdConnectIsAToast) {
  const Json connect{{"kind", "connect"}, {"title", "Gmail needs you"},
                     {"need", {{"accountId", "acc1"}, {"app", "gmail"}, {"appName", "Gmail"}}},
                     {"use", Json::array({{{"accountId", "acc2"}, {"address", "me@work.com"}}})}};
  // The same connect reply answers each of the three posts. The first two open a sheet, and not
  // now posts again with without set to true. The third becomes a toast of the title, since
  // another sheet would let the exchange go on without end.
  foryou.onAction("a", "go", BackendReply::json(connect));
  auto out = run(card("a"), action());
  pick(QStringLiteral("connect-sheet-not-now"));
  pick(QStringLiteral("connect-sheet-not-now"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return out->done; }, 5000));
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_EQ(toast(), QStringLiteral("Gmail needs you"));
  const QList<Json> bodies = actionBodies("a");
  ASSERT_EQ(bodies.size(), 3);
  EXPECT_FALSE(bodies[0].contains("without"));
  EXPECT_EQ(bodies[1].value("without", false), true);
  EXPECT_EQ(bodies[2].value("without", false), true);
  EXPECT_EQ(events().count(QStringLiteral("for_you_action_tapped")), 1) << "a re-run is not a new tap";
}

TEST_F(ForYouActionsTest, PickingAStandInAccountPostsTheFallbackThenTheActionAgain) {
  const Json connect{{"kind", "connect"}, {"title", "Gmail needs you"}, {"need", {{"accountId", "acc1"}, {"app", "gmail"}}},
                     {"use", Json::array({{{"accountId", "acc2"}, {"address", "me@work.com"}}})}};
  // The two replies are served in turn: connect for the first post, then the words for the repeat.
  backend.on("POST", QStringLiteral("/v1/foryou/a/actions/go"),
             QList<BackendReply>{BackendReply::json(connect), BackendReply::json({{"kind", "said"}, {"said", "Sorted."}})});
  auto out = run(card("a"), action());
  pick(QStringLiteral("connect-sheet-use-acc2"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return out->done; }, 5000));
  // The recorded arguments are the account that needs attention, its app and the picked account,
  // in that order. The repeated post carries no without key, which sets it apart from a repeat
  // after not now.
  EXPECT_EQ(flow->calls, QStringList({"fallback acc1 gmail acc2"}));
  const QList<Json> bodies = actionBodies("a");
  ASSERT_EQ(bodies.size(), 2);
  EXPECT_FALSE(bodies[1].contains("without"));
  EXPECT_EQ(toast(), QStringLiteral("Sorted."));
}

TEST_F(ForYouActionsTest, ASheetClosedWithoutAPickPostsNothingMore) {
  foryou.onAction("a", "go",
                  BackendReply::json({{"kind", "connect"}, {"title", "Connect"}, {"need", {{"accountId", "acc1"}, {"app", "gmail"}}}}));
  auto out = run(card("a"), action());
  ASSERT_TRUE(QTest::qWaitFor([&] { return sheet() != nullptr; }, 5000));
  // Closing the route takes the sheet away without a choice. The run still ends as true, and the
  // first post stays the only one.
  ModalRoute::of(sheet())->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return out->done; }, 5000));
  EXPECT_EQ(out->value, std::optional<bool>(true));
  EXPECT_EQ(actionBodies("a").size(), 1);
}

TEST(ForYouLinkRuleTest, OnlyWebMailAndTheAppsOwnLinksLeaveTheApp) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://example.com/a", true}, {"http://example.com", true},  {"mailto:me@example.com", true},
      {"vemba://feed?card=a", true},   {"https://", false},           {"httpx://example.com", false},
      {"javascript:alert(1)", false},  {"file:///etc/passwd", false}, {"tel:+4912345", false},
      {"mailto:", false},              {"data:text/html,hi", false},  {"http-evil", false},
  };
  for (const Case& c : cases) EXPECT_EQ(forYouLinkAllowed(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;
}

}  // namespace
}  // namespace vemba
