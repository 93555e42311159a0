/*
 * Drives the new chat page and its parts (suggestion chips, routines row, announcement button, For
 * You deck) against scripted HTTP replies and a fake clock. A test sets up the served JSON first,
 * then opens the view, moves the clock so that replies and timers run, and checks widgets and
 * recorded requests. Replies that never come hold a state open long enough to be examined. Tests
 * that open the view more than once delete the old one before the container under it is replaced.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QScopeGuard>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "core/design/app_theme.h"
#include "core/design/theme_animator.h"
#include "core/remote_config/remote_flag_provider.h"
#include "core/widgets/drifting_row.h"
#include "core/widgets/vemba_toast.h"
#include "features/calls/presentation/call_mode.h"
#include "features/composer/presentation/thread_composer.h"
#include "features/conversations/presentation/conversation_links.h"
#include "features/conversations/presentation/home_fresh_start.h"
#include "features/conversations/presentation/new_chat_notifier.h"
#include "features/conversations/presentation/widgets/assistant_thinking.h"
#include "features/conversations/presentation/widgets/message_view.h"
#include "features/foryou/presentation/announcement_notifier.h"
#include "features/foryou/presentation/cards/home_foryou_card.h"
#include "features/foryou/presentation/foryou_mail.h"
#include "features/foryou/presentation/foryou_notifier.h"
#include "features/foryou/presentation/widgets/foryou_digest_rows.h"
#include "features/foryou/presentation/home/home_foryou_stack.h"
#include "features/home/presentation/home_foryou_section.h"
#include "features/home/presentation/home_idle_view.h"
#include "features/home/presentation/home_providers.h"
#include "features/home/presentation/home_suggestions.h"
#include "features/home/presentation/home_top_bar.h"
#include "features/home/presentation/new_chat_view.h"
#include "support/fake_clock.h"
#include "support/first_paints.h"
#include "support/home_services.h"
#include "support/overlay_window.h"
#include "support/widget_texts.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;

// Holds what the tests share. Members are destroyed in reverse order, so the container goes before
// the services and window it was built on, and the clock goes last. The view is a child of the
// window's page, which owns it; the pointer here is only a handle.
class HomeViewTest : public ::testing::Test {
protected:
  // Idle unless a test says otherwise: one app is connected.
  HomeViewTest() { services.apps = Json::array({test::HomeServices::app("gmail", true)}); }

  // Scripts the services before the container is built, so whatever a test puts into them must be
  // set before this call. Calling it again replaces the container, so widgets reading from the old
  // one must be gone by then.
  void makeContainer(std::vector<Override> extra = {}) {
    services.script();
    container = std::make_unique<Container>(services.overrides(std::move(extra)));
    container->attachTo(&window.window);
    window.page->show();
  }
  // The closing 100ms lets the scripted replies arrive, so tests can check the loaded state right
  // after this returns.
  void open(std::vector<Override> extra = {}) {
    makeContainer(std::move(extra));
    view = new NewChatView(*container, nullptr, window.page);
    view->setGeometry(window.page->rect());
    view->show();
    clock.advance(100ms);
  }
  HomeSuggestions* suggestions() const { return view->idleView()->suggestions(); }
  // Reads the ids from the row's list rather than from its chip widgets, so a test that cares
  // about the widget looks it up by chipKey.
  QStringList chipIds() const {
    QStringList ids;
    for (const HomeSuggestion& s : suggestions()->suggestions()) ids.append(s.id);
    return ids;
  }
  // An empty string means that no toast is up.
  QString toast() const { return VembaToast::current() ? VembaToast::current()->accessibleName() : QString(); }
  ThreadComposer* composerField() const { return view->findChild<ThreadComposer*>(); }

  FakeClock clock;
  test::OverlayWindow window{QSize(420, 860)};
  test::HomeServices services;
  std::unique_ptr<Container> container;
  NewChatView* view = nullptr;
};

TEST_F(HomeViewTest, FirstRunWaitsForTheAppListAndAChannelCardKeepsIdle) {
  struct Case {
    const char* name;
    std::optional<Json> apps;
    Json cards;
    HomeBody body;
  };
  const Json channel = test::HomeServices::card("c1", {{"kind", "gmail_connect"}, {"layout", {{"style", "connect"}}}});
  // A list that has not arrived and a list with nothing connected must differ: only the second
  // shows the first run. The last case also has no app, but its connect card is enough to keep the
  // idle page.
  const Case cases[] = {
      {"apps_loading", std::nullopt, Json::array(), HomeBody::idle},
      {"none_connected", Json::array({test::HomeServices::app("gmail", false)}), Json::array(), HomeBody::firstRun},
      {"one_connected", Json::array({test::HomeServices::app("gmail", true)}), Json::array(), HomeBody::idle},
      {"channel_card", Json::array(), Json::array({channel}), HomeBody::idle},
  };
  for (const Case& c : cases) {
    // A fresh set drops the previous case's settings. It also drops the app set by the fixture's
    // constructor, so each case has to state its own list.
    services = test::HomeServices();
    services.apps = c.apps;
    services.deck = Json{{"cards", c.cards}};
    open();
    EXPECT_EQ(view->body(), c.body) << c.name;
    const QWidget* firstRunPage = view->idleView()->firstRunPage();
    // The page may not have been created at all; a null pointer counts as not shown.
    EXPECT_EQ(firstRunPage && firstRunPage->isVisible(), c.body == HomeBody::firstRun) << c.name;
    // The next open() overwrites this pointer and replaces the container, so the old view has to
    // go first.
    delete view;
  }
}

TEST_F(HomeViewTest, NothingOfTheUsersIsAskedForBeforeTheAccountIsLetIn) {
  // The override reads this variable by reference each time it is computed, so one container can
  // be taken from refused to admitted.
  bool admitted = false;
  open({conversationsAdmittedProvider.overrideWith([&admitted](Ref&) { return admitted; })});
  for (const char* path : {"/v1/apps", "/v1/foryou", "/v1/announcement"})
    EXPECT_TRUE(services.http->requestsTo("GET", QString::fromLatin1(path)).isEmpty()) << path;
  EXPECT_EQ(view->idleView(), nullptr);
  EXPECT_EQ(view->topBar()->announcement(), nullptr);
  admitted = true;
  // Changing the variable tells nobody. The provider has to be invalidated to be computed again,
  // and only then do the view and its requests follow. Exactly one request for each path shows
  // that the late start does not load twice.
  container->invalidate(conversationsAdmittedProvider);
  clock.advance(100ms);
  for (const char* path : {"/v1/apps", "/v1/foryou", "/v1/announcement"})
    EXPECT_EQ(services.http->requestsTo("GET", QString::fromLatin1(path)).size(), 1) << path;
  EXPECT_EQ(view->body(), HomeBody::idle);
  ASSERT_NE(view->idleView(), nullptr);
  EXPECT_TRUE(view->idleView()->isVisible());
}

TEST_F(HomeViewTest, CallModeAsksWhoToCallAndEscapeEndsIt) {
  open();
  auto mode = container->read(callModeProvider(std::nullopt).notifier());
  mode->toggle();
  clock.advance(10ms);
  EXPECT_EQ(view->body(), HomeBody::callQuestion);
  ASSERT_NE(view->callQuestion(), nullptr);
  EXPECT_TRUE(view->callQuestion()->isVisible());
  EXPECT_TRUE(test::showsText(view, QStringLiteral("Who would you like me to call, and what should I say?")));
  // The key goes to the composer, not to the view, since that is where the focus is while typing;
  // Escape has to end call mode from there.
  QTest::keyClick(composerField(), Qt::Key_Escape);
  clock.advance(10ms);
  EXPECT_FALSE(container->read(callModeProvider(std::nullopt)));
  EXPECT_EQ(view->body(), HomeBody::idle);
  EXPECT_FALSE(view->handleBack());  // outside call mode back is not taken
}

TEST_F(HomeViewTest, AFreshStartEmptiesTheComposer) {
  open();
  ThreadComposer* before = composerField();
  ASSERT_NE(before, nullptr);
  container->read(homeFreshStartProvider.notifier())->start();
  clock.advance(10ms);
  // A fresh start builds a new composer instead of clearing the old one. The old pointer is
  // compared by address only and must not be dereferenced after the start.
  EXPECT_NE(composerField(), before);
}

TEST_F(HomeViewTest, ServedPillsEvenNoneWinOverTheComposedList) {
  struct Case {
    const char* name;
    Json deck;
    bool discover;
    QStringList chips;
    bool rowShown;
  };
  // The second pill opens a screen that does not resolve, so of the two only p1 may become a chip.
  const Json served = Json::array({{{"id", "p1"}, {"label", "Plan"}, {"action", {{"type", "chat"}, {"text", "plan"}}}},
                                   {{"id", "p2"}, {"label", "Where"}, {"action", {{"type", "open"}, {"screen", "nowhere"}}}}});
  const QStringList composed{"summarize-emails", "plan-my-day", "whats-next"};
  // A missing pills field and an empty list mean different things: the first falls back to the
  // composed rows, the second shows no chip. With no chip the row stays for the discover button
  // alone, and with that off too the whole row hides.
  const Case cases[] = {
      {"no_pill_field_composes", Json{{"cards", Json::array()}}, true, composed, true},
      {"empty_pills_show_none", Json{{"cards", Json::array()}, {"pills", Json::array()}}, true, {}, true},
      {"empty_pills_no_discover_no_row", Json{{"cards", Json::array()}, {"pills", Json::array()}}, false, {}, false},
      {"served_unknown_screen_dropped", Json{{"cards", Json::array()}, {"pills", served}}, false, {"p1"}, true},
  };
  for (const Case& c : cases) {
    services = test::HomeServices();
    services.apps = Json::array({test::HomeServices::app("gmail", true)});
    services.deck = c.deck;
    // The override keeps its own copy of the flag, so it does not depend on the loop's variable.
    const bool discover = c.discover;
    open({discoverButtonOnProvider.overrideWith([discover](Ref&) { return discover; })});
    EXPECT_EQ(chipIds(), c.chips) << c.name;
    EXPECT_EQ(suggestions()->isVisible(), c.rowShown) << c.name;
    EXPECT_EQ(suggestions()->discover()->isVisible(), c.discover) << c.name;
    if (!c.chips.isEmpty()) {
      EXPECT_NE(view->findChild<QWidget*>(HomeSuggestions::chipKey(c.chips.first())), nullptr) << c.name;
    }
    delete view;
  }
}

TEST_F(HomeViewTest, APromptChipStartsAChatWithItsPillAndReportsTheTap) {
  services.deck = Json{{"cards", Json::array()},
                       {"pills", Json::array({{{"id", "p1"}, {"label", "Plan"}, {"action", {{"type", "chat"}, {"text", "plan my week"}}}}})}};
  // With no reply the start stays pending, which keeps the view in its starting state for the
  // checks below.
  services.http->on("POST", "/v1/chat", Reply::never());
  services.http->on("POST", "/v1/foryou/pills/p1/tap", Reply::json(Json::object()));
  open();
  auto* chip = view->findChild<QAbstractButton*>(HomeSuggestions::chipKey(QStringLiteral("p1")));
  ASSERT_NE(chip, nullptr);
  QTest::mouseClick(chip, Qt::LeftButton);
  clock.advance(50ms);
  EXPECT_EQ(view->body(), HomeBody::starting);
  EXPECT_TRUE(test::showsText(view->startingMessage(), QStringLiteral("plan my week")));
  // The pill's id travels with the chat start, apart from the tap report, which is a request of
  // its own.
  EXPECT_EQ(container->read(newChatProvider.notifier())->pillId(), QStringLiteral("p1"));
  EXPECT_EQ(services.http->requestsTo("POST", "/v1/foryou/pills/p1/tap").size(), 1);
  EXPECT_FALSE(composerField()->field()->isEnabled());  // one start at a time
}

TEST_F(HomeViewTest, TheDraftsChipOpensOneChatAtATimeAndSaysWhenThereIsNone) {
  services.deck = Json{{"cards", Json::array({test::HomeServices::card("d", {{"kind", "reply_drafts"}})})}};
  // The one second of delay leaves time for a second tap while the first request is still out. The
  // null id is the answer for no drafts.
  services.http->on("POST", "/v1/foryou/drafts", Reply::json(Json{{"conversationId", nullptr}}).delay(1s));
  open();
  // Stays a default row if the chip is not in the list; the assertion on its drafts flag then ends
  // the test before anything is tapped.
  HomeSuggestion drafts;
  for (const HomeSuggestion& s : suggestions()->suggestions())
    if (s.id == u"show-drafts") drafts = s;
  ASSERT_TRUE(drafts.drafts);
  suggestions()->tap(drafts);
  suggestions()->tap(drafts);  // still asking: ignored
  EXPECT_TRUE(suggestions()->opening());
  // Two seconds run past the reply's delay of one, so the answer has been handled and the row is
  // free again.
  clock.advance(2s);
  EXPECT_EQ(services.http->requestsTo("POST", "/v1/foryou/drafts").size(), 1);
  EXPECT_EQ(toast(), QStringLiteral("There are no drafted replies right now."));
  EXPECT_FALSE(suggestions()->opening());  // another try is allowed
  suggestions()->tap(drafts);
  clock.advance(2s);
  // The count runs over the whole test: one request from the first pair of taps and one from this
  // retry.
  EXPECT_EQ(services.http->requestsTo("POST", "/v1/foryou/drafts").size(), 2);
}

TEST_F(HomeViewTest, TheCarouselDriftsOnlyWhileShown) {
  open();
  DriftingRow* row = suggestions()->carousel();
  ASSERT_NE(row, nullptr);
  clock.advance(500ms);
  EXPECT_TRUE(row->drifting());
  // Hides the top window, not the row itself, so the drift has to stop when an ancestor goes out
  // of sight as well.
  window.window.hide();
  clock.advance(100ms);
  EXPECT_FALSE(row->drifting());
}

TEST_F(HomeViewTest, TheRoutinesRowCountsActiveRoutinesOnceKnown) {
  open();
  auto* row = view->findChild<HomeRoutinesRow*>();
  ASSERT_NE(row, nullptr);
  // The routines have not been loaded here, and an unknown list shows no count at all rather than
  // a zero.
  EXPECT_EQ(row->countText(), QString());
  delete view;
  auto routine = [](bool on) {
    Routine r;
    r.enabled = on;
    return r;
  };
  // Three of the five are enabled, so the label must say 3 and not 5.
  const QList<Routine> five{routine(true), routine(false), routine(true), routine(true), routine(false)};
  open({homeRoutinesProvider.overrideWith([five](Ref&) { return std::optional<QList<Routine>>(five); })});
  EXPECT_EQ(view->findChild<HomeRoutinesRow*>()->countText(), QStringLiteral("3 active"));
}

TEST_F(HomeViewTest, TheRoutinesRowCentresItsTitleCountAndButtonsOnOneLine) {
  // Under the app's style sheet, as the app shows it: its button rule must not stretch the row's buttons.
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  // The style sheet belongs to the application, which all tests of this process share, so it is
  // cleared however this test ends.
  const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
  // A known but empty list, not a missing one, so that the count has a text and takes its place in
  // the line.
  open({homeRoutinesProvider.overrideWith([](Ref&) { return std::optional<QList<Routine>>(QList<Routine>()); })});
  auto* row = view->findChild<HomeRoutinesRow*>();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->height(), 32);
  // A missing part gives -100, far outside the tolerance, so it fails by name instead of crashing.
  // geometry() is relative to the parent widget, so the comparison holds for parts placed directly
  // in the row.
  auto centreOf = [row](const char* key) {
    auto* part = row->findChild<QWidget*>(QString::fromLatin1(key));
    return part ? part->geometry().center().y() : -100;
  };
  // A height of 32 puts the line at 16. QRect rounds its centre down, so a part filling the row
  // from 0 to 31 reports 15; the tolerance of 1 allows for that.
  const int line = row->height() / 2;
  for (const char* key : {"home-routines-icon", "home-routines-title", "home-routines-count", "home-routines-new",
                          "home-routines-see-all"})
    EXPECT_LE(std::abs(centreOf(key) - line), 1) << key << " centred at " << centreOf(key) << ", the line at " << line;
}

TEST(HomeAnnouncementName, TheLabelThenNewOnceUntilTapped) {
  // The word is looked for as a whole and in either case: "What's New" has it already, while
  // "Renewals" only contains its letters and still gets ", new". A blank label is spoken as
  // "Announcement".
  const std::tuple<const char*, bool, const char*> cases[] = {
      {"Trip planner", false, "Trip planner, new"}, {"Trip planner", true, "Trip planner"},
      {"New", false, "New"},                       {"What's New", false, "What's New"},
      {"Renewals", false, "Renewals, new"},        {"  ", false, "Announcement, new"},
  };
  for (const auto& [label, tapped, spoken] : cases)
    EXPECT_EQ(HomeAnnouncement::spokenName(QString::fromUtf8(label), tapped), QString::fromUtf8(spoken)) << label;
}

TEST_F(HomeViewTest, TheAnnouncementStartsAChatOnceAndItsDotGoes) {
  services.announcement = Json{{"id", "a1"}, {"label", "What's new"}, {"message", "Tell me what's new"},
                               {"iconUrl", "https://cdn.test/a.png"}, {"tapped", false}};
  services.http->on("POST", "/v1/announcement/a1/tapped", Reply::json(Json::object()));
  // The chat start is never answered, so the second click below falls while the first is still on
  // its way.
  services.http->on("POST", "/v1/chat", Reply::never());
  open();
  container->read(announcementProvider.notifier());
  clock.advance(100ms);
  HomeTopCircle* button = view->topBar()->announcement()->button();
  ASSERT_TRUE(button->isVisible());
  EXPECT_TRUE(button->dotShown());
  EXPECT_EQ(button->accessibleName(), QStringLiteral("What's new")) << "a label that says new is not read twice";
  button->click();
  clock.advance(50ms);
  EXPECT_FALSE(button->dotShown());
  EXPECT_EQ(view->body(), HomeBody::starting);
  button->click();  // a chat is on its way: nothing more
  clock.advance(50ms);
  EXPECT_EQ(services.http->requestsTo("POST", "/v1/chat").size(), 1);
}

TEST_F(HomeViewTest, TheForYouSectionCountsAndReportsTheFrontCard) {
  services.deck = Json{{"cards", Json::array({test::HomeServices::card("a"), test::HomeServices::card("b"),
                                              test::HomeServices::card("c")})}};
  services.http->on("POST", "/v1/foryou/seen", Reply::json(Json::object()));
  open();
  HomeForYouSection* section = view->idleView()->forYou();
  ASSERT_TRUE(section->isVisible());
  EXPECT_EQ(section->counterText(), QStringLiteral("1 / 3"));
  // The report is not sent at once; the card has to stay in front for a while first. Only the
  // front card's id is in it, although three cards are in the deck.
  clock.advance(1500ms);
  const auto seen = services.http->requestsTo("POST", "/v1/foryou/seen");
  ASSERT_FALSE(seen.isEmpty());
  EXPECT_EQ(Json::parse(seen.first().body.toStdString())["cardIds"], Json::array({"a"}));
  // The index counts from zero and the counter from one, so index 1 reads "2 / 3".
  section->stack()->jumpTo(1);
  clock.advance(10ms);
  EXPECT_EQ(section->counterText(), QStringLiteral("2 / 3"));
}

// The stack's cards follow the clock: a meeting turns "In progress" while shown and drops the actions a
// live meeting does not offer. The deck does not turn while a card's action runs.
TEST_F(HomeViewTest, AMeetingTurnsInProgressWhileShownAndABusyCardHoldsTheDeck) {
  // Measured from the fake clock, so the start moves with the test. Just under 90 seconds remain
  // when the view is checked, and a minute and a half reads as "2 min".
  const QString starts = clock.now().addSecs(90).toUTC().toString(Qt::ISODate);
  services.deck = Json{{"cards", Json::array({test::HomeServices::card(
                                                  "m", {{"kind", "meetings"},
                                                        {"startsAt", starts.toStdString()},
                                                        {"actions", Json::array({Json{{"id", "snooze"}, {"label", "Snooze"}, {"style", "primary"}},
                                                                                 Json{{"id", "join"}, {"label", "Join"}, {"style", "link"},
                                                                                      {"url", "https://meet.example.com/x"}}})}}),
                                              test::HomeServices::card("b")})}};
  services.http->on("POST", "/v1/foryou/seen", Reply::json(Json::object()));
  services.http->on("POST", "/v1/foryou/m/actions/snooze", Reply::never());
  open();
  HomeForYouSection* section = view->idleView()->forYou();
  section->stack()->touch();  // no turning of its own while the clock moves
  // Looks the card up anew on each call, because the deck may rebuild its cards as the clock moves
  // and a kept pointer could be left dangling.
  auto front = [&] { return section->findChild<HomeForYouCard*>(HomeForYouCard::cardKey(QStringLiteral("m"))); };
  ASSERT_NE(front(), nullptr);
  EXPECT_TRUE(test::showsText(front(), QStringLiteral("Starts in 2 min")));
  EXPECT_NE(front()->findChild<QAbstractButton*>(QStringLiteral("home-foryou-action-m-snooze")), nullptr);
  clock.advance(ForYouClock::kTick * 4);
  ASSERT_NE(front(), nullptr);
  EXPECT_TRUE(test::showsText(front(), QStringLiteral("In progress")));
  // Snooze makes no sense for a meeting that has begun and must go, while the link to join has to
  // stay.
  EXPECT_EQ(front()->findChild<QAbstractButton*>(QStringLiteral("home-foryou-action-m-snooze")), nullptr);
  EXPECT_NE(front()->findChild<QAbstractButton*>(QStringLiteral("home-foryou-action-m-join")), nullptr);
}

// The cards behind the front one are drawn from kept pictures: after a switch to dark they are dark too.
TEST_F(HomeViewTest, TheCardsBehindFollowASwitchOfTheme) {
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  // Theme and style sheet are shared by the whole process, so both are put back even if a check
  // ends the test early.
  const auto back = qScopeGuard([] {
    ThemeAnimator::instance().apply(AppTheme::light(), false);
    qApp->setStyleSheet(QString());
  });
  services.deck = Json{{"cards", Json::array({test::HomeServices::card("a"), test::HomeServices::card("b"),
                                              test::HomeServices::card("c")})}};
  services.http->on("POST", "/v1/foryou/seen", Reply::json(Json::object()));
  open();
  HomeForYouStack* stack = view->idleView()->forYou()->stack();
  stack->touch();
  // Five pixels into the strip at the stack's lower edge where the cards behind show, at half
  // width, away from the rounded corners.
  const QPoint peek(stack->width() / 2, stack->height() - kHomeStackPeek + 5);
  // Pending events run first so that a queued redraw is in the picture. The grabbed image is in
  // device pixels, so the point is scaled by the pixel ratio; at a ratio of 2 the same spot lies
  // at twice the coordinates.
  auto lightnessBehind = [&] {
    QApplication::processEvents();
    return stack->grab().toImage().pixelColor(peek * stack->devicePixelRatioF()).lightness();
  };
  // Lightness runs from 0 to 255. The wide gap between above 160 and below 100 leaves room for
  // shades and shadows without mixing up the two themes.
  EXPECT_GT(lightnessBehind(), 160) << "a light card behind in the light theme";
  ThemeAnimator::instance().apply(AppTheme::dark(), false);
  clock.advance(100ms);
  EXPECT_LT(lightnessBehind(), 100) << "no light block left behind the front card";
}

TEST_F(HomeViewTest, TheDeckHoldsStillWhileACardsActionRuns) {
  services.deck = Json{{"cards", Json::array({test::HomeServices::card(
                                                  "a", {{"actions", Json::array({Json{{"id", "go"}, {"label", "Go"}, {"style", "primary"}}})}}),
                                              test::HomeServices::card("b")})}};
  services.http->on("POST", "/v1/foryou/seen", Reply::json(Json::object()));
  // The action never finishes, so the card stays busy for the whole wait.
  services.http->on("POST", "/v1/foryou/a/actions/go", Reply::never());
  open();
  HomeForYouSection* section = view->idleView()->forYou();
  auto* go = section->findChild<QAbstractButton*>(QStringLiteral("home-foryou-action-a-go"));
  ASSERT_NE(go, nullptr);
  go->click();
  // Twenty seconds give the deck ample time to turn by itself; it must still be on the first card,
  // with the action sent only once.
  clock.advance(20s);
  EXPECT_EQ(section->counterText(), QStringLiteral("1 / 2"));
  EXPECT_EQ(services.http->requestsTo("POST", "/v1/foryou/a/actions/go").size(), 1);
}

// A signed-in start: the deck kept from the last run is on screen in home's first frame, its front card
// painted with home, while the deck's reply has not come; the pictures of the cards behind come later.
TEST_F(HomeViewTest, TheKeptDeckIsInHomesFirstFrameAndTheCardsBehindComeLater) {
  services.keepDeck(Json{{"cards", Json::array({test::HomeServices::card("a"), test::HomeServices::card("b"),
                                                test::HomeServices::card("c")})}});
  services.script();
  // Set after script(), so that this answer applies to the deck and not the scripted one. With no
  // reply ever coming, cards on screen can only be the kept ones.
  services.http->on("GET", "/v1/foryou", Reply::never());
  container = std::make_unique<Container>(services.overrides());
  // A window the platform paints (the fixture's is never shown on a screen, so nothing paints it).
  QWidget screen;
  screen.resize(420, 860);
  container->attachTo(&screen);
  screen.show();
  QCoreApplication::processEvents();  // the platform's exposure
  // Has to exist before the view is made and shown, or the first paint would go unrecorded.
  test::FirstPaints paints(&screen);
  view = new NewChatView(*container, nullptr, &screen);
  view->setGeometry(screen.rect());
  view->show();
  clock.advance(100ms);
  const int home = paints.frameOf(QStringLiteral("new-chat-view"));
  // Without a recorded paint of home the comparisons below would mean nothing, so the test stops
  // here.
  ASSERT_GT(home, 0);
  EXPECT_EQ(paints.frameOf(HomeForYouCard::cardKey(QStringLiteral("a"))), home);
  // Strictly later than home's frame: drawing the hidden cards must not hold up the first one.
  for (const char* behind : {"b", "c"})
    EXPECT_GT(paints.frameOf(HomeForYouCard::cardKey(QString::fromLatin1(behind))), home) << behind;
}

TEST_F(HomeViewTest, AForYouSectionShorterThanItsLeastHeightScrollsItsColumnInstead) {
  services.deck = Json{{"cards", Json::array({test::HomeServices::card("a"), test::HomeServices::card("b")})}};
  makeContainer();
  auto* section = new HomeForYouSection(*container, nullptr, window.page);
  section->show();
  // The insets come on top of each case's space, so that the column gets exactly the number in the
  // table.
  const int insets = HomeForYouSection::kTopInset + HomeForYouSection::kBottomInset;
  struct Case {
    const char* name;
    int windowHeight;
    int space;       // given to the section inside its insets
    int column;      // the column's height
    bool scrolls;
    int stack;       // 0: the stack takes what the column leaves below the header
  };
  // The column never goes below 240: a space of 239 still gives 240 and starts to scroll, 240 does
  // not. The card takes half the window's height, up to 440: 860 gives 430, 300 gives 150, and
  // 1200 would give 600 but stops at 440. The peek of the cards behind is added to that.
  const Case cases[] = {
      {"room_to_spare", 860, 600, 600, false, 430 + kHomeStackPeek},
      {"tall_window_caps_the_card", 1200, 700, 700, false, 440 + kHomeStackPeek},
      {"exactly_the_least", 860, 240, 240, false, 0},
      {"one_under", 860, 239, 240, true, 0},
      {"far_under", 860, 120, 240, true, 0},
      {"short_window_small_card", 300, 200, 240, true, 150 + kHomeStackPeek},
  };
  for (const Case& c : cases) {
    // The window is resized as well as the section, because the card's height follows the window
    // while the column follows the section.
    window.window.resize(420, c.windowHeight);
    section->setGeometry(0, 0, 420, c.space + insets);
    clock.advance(10ms);
    QWidget* column = section->column();
    QWidget* stack = section->stack();
    EXPECT_EQ(column->height(), c.column) << c.name;
    EXPECT_EQ(section->scroll()->verticalScrollBar()->maximum() > 0, c.scrolls) << c.name;
    if (c.stack) {
      EXPECT_EQ(stack->height(), c.stack) << c.name;
    } else {
      // QRect's bottom is the last row inside the rectangle, one less than y plus height, so 1 is
      // added to reach the true edge.
      EXPECT_EQ(stack->geometry().bottom() + 1, column->height()) << c.name;
    }
    // Header, gap and stack stand centred in the column (no room: top to bottom).
    const int above = column->findChild<QWidget*>(QStringLiteral("home-for-you-counter"))->parentWidget()->y();
    // The spare room above the header and below the stack may differ by one pixel when an odd
    // number is split in two.
    const int below = column->height() - stack->geometry().bottom() - 1;
    EXPECT_LE(std::abs(above - below), 1) << c.name;
    EXPECT_TRUE(stack->isVisible()) << c.name;
  }
}

TEST_F(HomeViewTest, TheFrontCardsRowsOpenTheirMailThroughTheOpenerAndTheirTrackInTheSheet) {
  const Json tracker{{"progress", {{"total", 2}}}};
  services.deck = Json{{"cards", Json::array({test::HomeServices::card(
                                     "m", {{"rows", Json::array({{{"icon", "person"}, {"title", "Ann wrote"}, {"mail", {{"id", "m-1"}}}},
                                                                 {{"icon", "delivery"},
                                                                  {"title", "Parcel"},
                                                                  {"track", {{"title", "Your parcel"}, {"tracker", tracker}}}}})}})})}};
  // Runs once with an opener and once with an empty one. The mail row depends on it, while the
  // track row must work in both.
  for (const bool inApp : {true, false}) {
    SCOPED_TRACE(inApp ? "mail opens in the app" : "mail opens elsewhere");
    QStringList opened;
    // Writes to a list outside the lambda by reference. The list is declared before the section,
    // so it outlives the widgets that may call the opener.
    const ForYouMailOpener opener = [&opened](QWidget*, const ForYouRowMail& mail) { opened.append(mail.id); };
    makeContainer({forYouMailOpenerProvider.overrideWithValue(inApp ? opener : ForYouMailOpener())});
    // Owned by this pass of the loop, so the section is gone before the next makeContainer()
    // replaces the container it reads from.
    auto section = std::make_unique<HomeForYouSection>(*container, nullptr, window.page);
    section->setGeometry(window.page->rect());
    section->show();
    clock.advance(100ms);
    QWidget* front = section->stack()->frontCard();
    ASSERT_NE(front, nullptr);
    auto* rows = front->findChild<ForYouDigestRows*>();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->rowTappable(0), inApp);
    // Considers only widgets that take strong focus, so a row that cannot be tapped may not be
    // found and the result may be null.
    auto rowNamed = [rows](const QString& title) -> QWidget* {
      for (QWidget* w : rows->findChildren<QWidget*>())
        if (w->focusPolicy() == Qt::StrongFocus && w->accessibleName().contains(title)) return w;
      return nullptr;
    };
    // No assertion here, since without an opener the row need not be focusable. The check after it
    // covers both passes: one mail opened, or none.
    if (QWidget* mailRow = rowNamed(QStringLiteral("Ann wrote"))) QTest::keyClick(mailRow, Qt::Key_Space);
    EXPECT_EQ(opened, inApp ? QStringList{QStringLiteral("m-1")} : QStringList());
    QWidget* trackRow = rowNamed(QStringLiteral("Parcel"));
    ASSERT_NE(trackRow, nullptr);
    QTest::keyClick(trackRow, Qt::Key_Space);
    clock.advance(500ms);
    // Searched from the top window because the sheet is laid over the page and is not a child of
    // the section.
    QWidget* sheet = window.window.findChild<QWidget*>(QStringLiteral("for-you-track-sheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(test::showsText(sheet, QStringLiteral("Your parcel")));
    QTest::keyClick(sheet, Qt::Key_Escape);
    // Lets the sheet finish closing, so that the next pass cannot find this one under the same
    // name.
    clock.advance(1s);
  }
}

TEST_F(HomeViewTest, DraggingTheDeckReleasesTheKeyboardFocus) {
  services.deck = Json{{"cards", Json::array({test::HomeServices::card("a"), test::HomeServices::card("b"),
                                              test::HomeServices::card("c")})}};
  open();
  // Qt gives keyboard focus only within the active window; without this the composer's hasFocus()
  // check below could not hold.
  QApplication::setActiveWindow(&window.window);
  HomeForYouStack* stack = view->idleView()->forYou()->stack();
  struct Case {
    const char* name;
    int moveBy;  // pixels after the press, in four steps; 0 stays a press
    QWidget* focusAfter;
  };
  // A press focuses the stack as any click focuses its control; a drag leaves nothing focused.
  const Case cases[] = {{"press_only", 0, stack}, {"drag_up", -120, nullptr}, {"drag_down", 60, nullptr}};
  for (const Case& c : cases) {
    // Each case starts with the focus in the composer, so a null result proves that the drag took
    // it away and not that nothing had it.
    composerField()->field()->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(composerField()->field()->hasFocus()) << c.name;
    const QPoint from = stack->rect().center();
    QTest::mousePress(stack, Qt::LeftButton, Qt::NoModifier, from);
    // Moves in quarters, as a real drag does: -120 passes -30, -60 and -90 on its way. With moveBy
    // 0 the loop does not run, and the release lands on the point of the press.
    for (int step = 1; step <= 4 && c.moveBy; ++step) QTest::mouseMove(stack, from + QPoint(0, c.moveBy * step / 4));
    QTest::mouseRelease(stack, Qt::LeftButton, Qt::NoModifier, from + QPoint(0, c.moveBy));
    // Gives the deck time to settle after the release, so focus that came back late would be
    // caught too.
    clock.advance(1s);
    EXPECT_EQ(QApplication::focusWidget(), c.focusAfter) << c.name;
  }
}

}  // namespace
}  // namespace vemba
