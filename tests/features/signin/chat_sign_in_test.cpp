/*
 * Checks how a chat thread turns a browser task's question into a sign-in sheet: which cards
 * count, which app is offered, and what the sheet sends and shows. The first two tests call the
 * plain decision functions on hand-made messages and task snapshots. The others drive widgets
 * through one harness, with a scripted back-end, fake HTTP replies and a virtual clock that the
 * tests advance. A script or start address is set before the routes are served; then the sheet or
 * card is made, and after that cards are posted or the task is followed.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "features/conversations/presentation/thread_notifier.h"
#include "features/signin/domain/chat_sign_in.h"
#include "core/ui/modal_route.h"
#include "features/conversations/presentation/widgets/action_card_view.h"
#include "features/signin/presentation/chat_sign_in_sheet.h"
#include "features/tasks/data/browser_task_notifier.h"
#include "sign_in_fixture.h"
#include "support/overlay_window.h"
#include "support/widget_texts.h"

namespace vemba::signin_test {
namespace {

// The extra keys are merged last and replace equal ones, so a status of answered turns the pending
// card into an answered one, and a null taskId leaves the key present but null.
Json questionCard(const char* title, bool secret = false, Json extra = Json::object()) {
  Json card{{"kind", "question"}, {"status", "pending"}, {"title", title}, {"taskId", "task-1"}, {"secret", secret}};
  card.update(extra);
  return card;
}

Message cardMessage(const char* id, Json card) {
  return Message::fromJson(Json{{"id", id}, {"conversationId", "conv-1"}, {"role", "card"}, {"card", card}});
}

TEST(ChatSignInAsks, WhatAQuestionAsksFor) {
  // The title alone does not decide. The word phone in a request for a delivery address yields
  // nothing, and being secret is not enough, as the card expiry row shows. A keepOffer with a site
  // makes a secret question a password one although its title says code. An answered card, or one
  // without a task, asks for nothing.
  const std::tuple<const char*, Json, std::optional<SignInAsk>> cases[] = {
      {"What is your mobile number?", questionCard("What is your mobile number?"), SignInAsk::phone},
      {"receiver's number", questionCard("Receiver's phone number?"), std::nullopt},
      {"delivery", questionCard("Share the delivery address and phone"), std::nullopt},
      {"otp", questionCard("Enter the OTP sent to your phone", true), SignInAsk::code},
      {"password", questionCard("Enter your password", true), SignInAsk::password},
      {"site", questionCard("Enter the code", true, {{"keepOffer", {{"site", "swiggy.com"}}}}), SignInAsk::password},
      {"card expiry", questionCard("Enter your card expiry", true), std::nullopt},
      {"answered", questionCard("What is your mobile number?", false, {{"status", "answered"}}), std::nullopt},
      {"no task", questionCard("What is your mobile number?", false, {{"taskId", nullptr}}), std::nullopt},
  };
  for (const auto& [name, card, ask] : cases) EXPECT_EQ(signInAskOf(MessageCard::fromJson(card)), ask) << name;

  // Messages run from oldest to newest. Both cards are pending, and the search for a sign-in
  // question ends at the newest one, b, instead of going back to a.
  const MessageList older{cardMessage("a", questionCard("What is your mobile number?")),
                          cardMessage("b", questionCard("Which size do you want?"))};
  EXPECT_FALSE(pendingSignIn(older)) << "a newer task card hides the older sign-in question";
  EXPECT_TRUE(pendingOtherQuestion(older));
  // Here the sign-in question comes last and the other one is already answered, so a is found and
  // b no longer counts as open.
  const MessageList newer{cardMessage("b", questionCard("Which size?", false, {{"status", "answered"}})),
                          cardMessage("a", questionCard("What is your mobile number?"))};
  ASSERT_TRUE(pendingSignIn(newer));
  EXPECT_EQ(pendingSignIn(newer)->id, "a");
  EXPECT_FALSE(pendingOtherQuestion(newer));
  EXPECT_TRUE(taskAskedInChat(newer, QStringLiteral("task-1")));
  EXPECT_FALSE(taskAskedInChat(newer, QStringLiteral("task-2")));
}

TEST(ChatSignInOffers, WhenAThreadBringsUpItsSheet) {
  TaskSnapshot running;
  running.task.id = QStringLiteral("task-1");
  running.task.status = TaskStatus::running;
  running.task.startUrl = QStringLiteral("https://www.swiggy.com/");
  TaskSnapshot elsewhere = running;
  elsewhere.task.startUrl = QStringLiteral("https://example.org/");
  const MessageList none;
  const MessageList asking{cardMessage("q1", questionCard("What is your mobile number?"))};
  const QList<SavedSession> noSessions;
  const QSet<QString> fresh;
  // On another site than the task's start address, so the expected app tells which address was
  // used: zomato when the page is known, swiggy when the start address has to decide.
  const auto page = std::optional<QString>(QStringLiteral("https://www.zomato.com/login"));
  struct Case {
    const char* name;
    const MessageList* messages;
    std::optional<TaskSnapshot> task;
    std::optional<QString> page;
    // Empty stands for an account that is still loading, which holds back an early offer; false
    // lets it through.
    std::optional<bool> phoneKnown;
    // What was offered before: the message id for a question, the task id for an early sheet.
    // Either one keeps the same offer from coming twice.
    QSet<QString> opened;
    // Null means no offer is expected. An app with an empty message means an early offer, made
    // before the thread has a question.
    const char* app;
    std::optional<QString> message;
  };
  const Case cases[] = {
      {"question on the page's site", &asking, running, page, false, fresh, "zomato", QStringLiteral("q1")},
      {"question, the start address decides", &asking, running, std::nullopt, false, fresh, "swiggy", QStringLiteral("q1")},
      {"question already offered", &asking, running, page, false, {QStringLiteral("q1")}, nullptr, std::nullopt},
      {"question on no known site", &asking, elsewhere, std::nullopt, false, fresh, nullptr, std::nullopt},
      {"early, connect first", &none, running, std::nullopt, false, fresh, "swiggy", std::nullopt},
      {"early, account still loading", &none, running, std::nullopt, std::nullopt, fresh, nullptr, std::nullopt},
      {"early, task already offered", &none, running, std::nullopt, false, {QStringLiteral("task-1")}, nullptr, std::nullopt},
      {"no task", &none, std::nullopt, std::nullopt, false, fresh, nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto offer = chatSignInOffer(*c.messages, c.task, c.page, noSessions, c.phoneKnown, c.opened);
    // A missing offer and a null app both become a null QString, so one comparison covers the rows
    // with and without an offer.
    EXPECT_EQ(offer ? offer->app.id : QString(), c.app ? QString::fromUtf8(c.app) : QString()) << c.name;
    if (offer) {
      EXPECT_EQ(offer->messageId, c.message) << c.name;
    }
  }
  TaskSnapshot stepped = running;
  auto at = [](int step, QString url) {
    TaskStep s;
    s.step = step;
    s.url = std::move(url);
    return s;
  };
  // The second step has an empty address, so lastPage has to go back to step 1. Once the steps are
  // cleared it takes finalUrl, ahead of the start address that is still set on this copy.
  stepped.steps = {at(1, QStringLiteral("https://a.example/")), at(2, QStringLiteral(""))};
  EXPECT_EQ(lastPage(stepped), "https://a.example/");
  stepped.steps.clear();
  stepped.task.finalUrl = QStringLiteral("https://b.example/");
  EXPECT_EQ(lastPage(stepped), "https://b.example/");
}

// The early sign-in sheet of a conversation whose browser task runs, with the thread's messages scripted.
struct ChatSheetHarness : SignInHarness {
  void withTask() { backend.handle("POST", "/v1/tasks", QUrlQuery(), Json::object()); }
  // Adds the card to the served list first and refreshes the thread afterwards, since the refresh
  // is what fetches the list. The flush lets the reply reach the sheet. The container must exist
  // by now, so prepare() has to run before this.
  void post(const char* id, Json card) {
    messages.push_back(Json{{"id", id}, {"conversationId", "conv-1"}, {"role", "card"}, {"text", ""}, {"card", card}});
    fireAndLog(container->read(threadProvider(QStringLiteral("conv-1")).notifier())->refresh(), QStringLiteral("test"));
    clock.flush();
  }
  // Serves the back-end and the thread's routes; no sheet yet.
  void prepare(const char* appId) {
    backend.takeCards({QStringLiteral("m1"), QStringLiteral("m2")});
    // Creates the container, which the rest of the harness reads from.
    serve(QString::fromUtf8(appId));
    services.http->on("GET", "/v1/conversations/conv-1",
                      FakeHttpClient::Reply::json(Json{{"id", "conv-1"}, {"title", "Order"}, {"status", "working"}}));
    // The reply is built anew for each request, so cards added to the list later are served
    // without registering the route again.
    services.http->on("GET", "/v1/conversations/conv-1/messages",
                      [this](const HttpRequest&) { return FakeHttpClient::Reply::json(Json{{"items", messages}}); });
  }
  // Puts the early sheet straight into the page with no modal route around it, so shownSheet()
  // does not find it and tests use the sheet pointer. A widget takes one layout, so call this once
  // per harness.
  void open(const char* appId) {
    prepare(appId);
    auto* column = new QVBoxLayout(host.page);
    sheet = new ChatSignInSheet(*container, *browserAppById(QString::fromUtf8(appId)), QStringLiteral("conv-1"),
                                std::nullopt, host.page);
    column->addWidget(sheet);
    clock.advance(2s);
  }
  // Skips hidden widgets of the same name. Null means that none is showing, which tests also use
  // to check that a choice is absent.
  QWidget* find(const char* name) const {
    for (QWidget* w : host.window.findChildren<QWidget*>(QString::fromUtf8(name)))
      if (w->isVisibleTo(host.page)) return w;
    return nullptr;
  }
  // Sends key presses instead of setting the text, so the field's own input rules apply: ab12
  // typed into the code field leaves 12. A failed assertion here leaves this helper, not the test.
  void type(const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(find("chat-sign-in-field"));
    ASSERT_TRUE(edit);
    edit->clear();
    QTest::keyClicks(edit, text);
  }
  void send() {
    auto* pill = qobject_cast<QAbstractButton*>(find("chat-sign-in-send"));
    // A click on a disabled button does nothing, so without this check the failure would turn up
    // later and point at the wrong place.
    ASSERT_TRUE(pill && pill->isEnabled());
    pill->click();
    clock.flush();
  }
  bool shows(const QString& text) const { return test::showsText(sheet, text); }
  // The sheet as the thread opens it, in a modal sheet of the window (early without a message id).
  void openSheet(const char* appId, std::optional<QString> messageId = std::nullopt) {
    prepare(appId);
    openChatSignIn(host.page, *container, *browserAppById(QString::fromUtf8(appId)), QStringLiteral("conv-1"),
                   messageId);
    clock.advance(2s);
    // Null if nothing opened, so callers assert it before use.
    sheet = shownSheet();
  }
  // A sheet that is closing can still be among the window's children, so one whose route is closed
  // does not count.
  ChatSignInSheet* shownSheet() const {
    for (ChatSignInSheet* s : host.window.findChildren<ChatSignInSheet*>())
      if (s->isVisibleTo(&host.window) && ModalRoute::of(s) && !ModalRoute::of(s)->isClosed()) return s;
    return nullptr;
  }
  // Moves the conversation's task on as the tasks feature would: asks it again and lets the reply land.
  void followTask() {
    // The subscription is stored in the harness so that the provider is still listened to after
    // this method returns.
    keep.push_back(container->listen(browserTaskProvider(QStringLiteral("conv-1")), [](const auto&) {}));
    container->read(browserTaskProvider(QStringLiteral("conv-1")).notifier())->refreshSoon(true);
    clock.advance(2s);
  }
  // With no sheet showing, this just lets a second pass. For a dismissed sheet that second is the
  // time to finish closing, after which chatSignInShowing is false.
  void closeSheet() {
    if (ChatSignInSheet* open = shownSheet()) ModalRoute::of(open)->dismiss();
    clock.advance(1s);
  }

  Json messages = Json::array();
  // Members of a derived struct are destroyed before its base, so the window and its widgets go
  // before the container they were given.
  test::OverlayWindow host{QSize(440, 800)};
  // Not owned: the widget belongs to its parent in the window. After a close, ask shownSheet()
  // instead of using this pointer.
  ChatSignInSheet* sheet = nullptr;
};

// For tests that need a single run. The table tests use ChatSheetHarness directly, which gives
// each row its own clock, back-end and window.
struct ChatSheetFixture : ::testing::Test, ChatSheetHarness {};
using ChatSheet = ChatSheetFixture;

// Follows one number from the early sheet to the task: it is sent with the chosen method at once,
// held, and used again when the question arrives, so it is typed once.
TEST_F(ChatSheet, AnEarlyNumberAnswersThePhoneQuestionThenTheCodeIsAsked) {
  withTask();
  open("swiggy");
  ASSERT_TRUE(find("chat-sign-in-field"));
  EXPECT_TRUE(shows(QStringLiteral("Your mobile number for Swiggy")));
  EXPECT_FALSE(find("sign-in-google")) << "a phone-only app offers no other method";
  type(QStringLiteral("12345"));
  send();
  EXPECT_TRUE(shows(QStringLiteral("Enter a 10-digit mobile number.")));
  EXPECT_TRUE(backend.signIns().isEmpty());

  // The twelve digits, typed with a country prefix and spaces, go out as the ten digits
  // 9876543210.
  type(QStringLiteral("+91 98765 43210"));
  send();
  ASSERT_EQ(backend.signIns().size(), 1);
  EXPECT_EQ(backend.signIns()[0]["body"], (Json{{"method", "phone"}, {"phone", "9876543210"}}));
  EXPECT_TRUE(shows(QStringLiteral("Waiting for the code Swiggy sends…")));

  post("m1", questionCard("What is your mobile number?"));
  ASSERT_EQ(backend.answers().size(), 1) << "the held number answers the question by itself";
  EXPECT_EQ(backend.answers()[0]["body"], (Json{{"choice", "answer"}, {"answer", "9876543210"}}));

  post("m2", questionCard("Enter the OTP sent to your phone", true));
  EXPECT_TRUE(shows(QStringLiteral("Enter the OTP sent to your phone")));
  type(QStringLiteral("ab12"));  // the code field takes digits only
  send();
  EXPECT_EQ(backend.answers()[1]["body"], (Json{{"choice", "answer"}, {"answer", "12"}}));
  EXPECT_TRUE(shows(QStringLiteral("Sent. Vemba is signing in to Swiggy and carrying on.")));
  // The texts are joined with a bar so that digits of two neighbouring widgets cannot run together
  // into a false 12.
  EXPECT_FALSE(test::widgetTexts(sheet).join(u'|').contains(QLatin1String("12"))) << "a sent code is not shown";
}

TEST_F(ChatSheet, WithoutATaskTheNumberIsHeldAndTheFormStaysUsable) {
  open("swiggy");  // no task in the conversation
  type(QStringLiteral("98765 43210"));
  send();
  // Without a task there is no sign-in page being opened, so the sheet must not claim that there
  // is.
  EXPECT_FALSE(shows(QStringLiteral("Opening Swiggy's sign-in…")));
  EXPECT_TRUE(shows(QStringLiteral("Vemba will use 9876543210 when Swiggy asks for your number.")));
  ASSERT_TRUE(find("chat-sign-in-field"));
  EXPECT_TRUE(find("chat-sign-in-field")->isEnabled());

  // Nothing is typed or clicked from here on; the arrival of the question alone sends the held
  // number.
  post("m1", questionCard("What is your mobile number?"));
  ASSERT_EQ(backend.answers().size(), 1);
  EXPECT_EQ(backend.answers()[0]["body"]["answer"], "9876543210");
}

TEST_F(ChatSheet, AFailedMethodRequestShowsTheLineAndKeepsTheChoices) {
  withTask();
  open("uber");
  // Set after the sheet is up, so the choices are drawn normally and the failure meets the click.
  services.http->on("POST", "/v1/tasks/task-1/sign-in", FakeHttpClient::Reply::status(500));
  auto* google = qobject_cast<QAbstractButton*>(find("sign-in-google"));
  ASSERT_TRUE(google);
  google->click();
  clock.advance(30s);
  EXPECT_TRUE(shows(QStringLiteral("That didn't go through. Try again.")));
  ASSERT_TRUE(find("sign-in-google"));
  EXPECT_TRUE(find("sign-in-google")->isEnabled());
  EXPECT_FALSE(shows(QStringLiteral("Signing in to Uber with Google")));
}

TEST_F(ChatSheet, AChosenMethodWaitsForTheTask) {
  withTask();
  open("uber");
  auto* apple = qobject_cast<QAbstractButton*>(find("sign-in-apple"));
  ASSERT_TRUE(apple);
  apple->click();
  clock.flush();
  EXPECT_EQ(backend.signIns()[0]["body"], (Json{{"method", "apple"}}));
  EXPECT_TRUE(shows(QStringLiteral("Signing in to Uber with Apple. Vemba asks here if it needs anything.")));
}

// Early, the sheet steps aside by itself once it has nothing left to do; with something typed it stays.
TEST(ChatSheetCases, EarlySheetClosesWhenTheAssistantMovesOn) {
  struct Case {
    const char* what;
    QList<SignInStage> stages;
    // Runs once the script has reached its last stage, so a refresh inside it reads the final step
    // or status.
    std::function<void(ChatSheetHarness&)> then;
    bool closes;
  };
  // A task that takes n steps, 5 s apart.
  auto steps = [](int n, const char* lastStatus = "running") {
    QList<SignInStage> out;
    for (int i = 0; i < n; ++i)
    {
      SignInStage stage;
      // Each delay counts from the stage before, so steps(4) has stages at 0, 5, 10 and 15 s, well
      // within the 30 s the test waits.
      stage.after = i == 0 ? 0s : 5s;
      // The given status goes to the last stage alone: steps(2, "done") is running at 0 s and done
      // at 5 s.
      stage.status = QString::fromUtf8(i == n - 1 ? lastStatus : "running");
      stage.narration = QStringLiteral("step %1").arg(i);
      out.append(stage);
    }
    return out;
  };
  // The limit lies between the third and the fourth step: three leave an empty sheet open, four
  // close it. With 98765 typed, four steps leave it open too, although that is not a full number
  // yet.
  const Case cases[] = {
      {"another question of the task", steps(1),
       [](ChatSheetHarness& f) { f.post("m1", questionCard("Which size should I pick?")); }, true},
      {"the task ended", steps(2, "done"), [](ChatSheetHarness& f) { f.followTask(); }, true},
      {"the fourth step with empty fields", steps(4), [](ChatSheetHarness& f) { f.followTask(); }, true},
      {"the third step", steps(3), [](ChatSheetHarness& f) { f.followTask(); }, false},
      {"the fourth step with a number typed", steps(4),
       [](ChatSheetHarness& f) {
         f.type(QStringLiteral("98765"));
         f.followTask();
       },
       false},
      {"a sign-in question", steps(1),
       [](ChatSheetHarness& f) { f.post("m1", questionCard("What is your mobile number?")); }, false},
  };
  for (const Case& c : cases) {
    ChatSheetHarness f;
    f.backend.script(c.stages);
    f.withTask();
    f.openSheet("swiggy");
    ASSERT_TRUE(f.sheet) << c.what;
    ASSERT_TRUE(f.sheet->early());
    f.clock.advance(30s);  // every stage of the script has begun by now
    c.then(f);
    f.clock.flush();
    EXPECT_EQ(f.shownSheet() == nullptr, c.closes) << c.what;
    // This is asked by conversation id, not through the harness, and the rows share conv-1.
    // Closing the sheet and checking for false keeps one row from affecting the next.
    EXPECT_EQ(chatSignInShowing(QStringLiteral("conv-1")), !c.closes) << c.what;
    f.closeSheet();
    EXPECT_FALSE(chatSignInShowing(QStringLiteral("conv-1")));
  }
}

// After its own final answer the sheet shows the note, then closes 1.6 s later (not before).
TEST(ChatSheetCases, AFinalAnswerClosesTheSheetAfterItsNote) {
  for (const bool early : {false, true}) {
    ChatSheetHarness f;
    // Added to the list directly, because post() needs the container that openSheet() creates. The
    // first load of the thread then already has the question.
    f.messages.push_back(Json{{"id", "m1"}, {"conversationId", "conv-1"}, {"role", "card"}, {"text", ""},
                              {"card", questionCard("Enter the OTP sent to your phone", true)}});
    f.withTask();
    // Both ways in must end alike: the early sheet picks the question up from the thread, the
    // other is opened for m1.
    f.openSheet("swiggy", early ? std::nullopt : std::optional<QString>(QStringLiteral("m1")));
    ASSERT_TRUE(f.sheet) << early;
    f.type(QStringLiteral("4711"));
    f.send();
    ASSERT_EQ(f.backend.answers().size(), 1) << early;
    EXPECT_TRUE(f.shows(QStringLiteral("Sent. Vemba is signing in to Swiggy and carrying on."))) << early;
    // send() lets no time pass, so this stops one millisecond short of the 1600 ms and the next
    // advance reaches it.
    f.clock.advance(1599ms);
    EXPECT_TRUE(f.shownSheet()) << early;
    f.clock.advance(1ms);
    f.clock.flush();
    EXPECT_FALSE(f.shownSheet()) << early;
    f.clock.advance(1s);
    EXPECT_FALSE(chatSignInShowing(QStringLiteral("conv-1"))) << early;
  }
}

// A pending sign-in question on a known site is a card of its own; its button opens the sheet for it.
TEST(ChatSheetCases, SignInQuestionCardShowsTheSiteAndOpensTheSheet) {
  struct Case {
    const char* what;
    Json card;
    // Empty means startAt is not called, and the site has to come from the card's keepOffer.
    std::optional<QString> startUrl;
    const char* line;    // empty: not a sign-in card
    const char* button;
  };
  // Swiggy is recognised with and without www and with a path behind it. The bare ending com
  // matches no site, although known sites end in it.
  const Case cases[] = {
      {"a number, the task's start page names the site", questionCard("What is your mobile number?"),
       QStringLiteral("https://www.swiggy.com/"), "Swiggy asks for your mobile number.", "Add my number"},
      {"a code", questionCard("Enter the OTP sent to your phone", true), QStringLiteral("https://swiggy.com/x"),
       "Swiggy sent you a code.", "Enter the code"},
      {"a password, the card names the site", questionCard("Your password", true, Json{{"keepOffer", {{"site", "www.myntra.com"}}}}),
       std::nullopt, "Myntra asks for your password.", "Enter password"},
      {"no known site: the task question card", questionCard("What is your mobile number?"),
       QStringLiteral("https://shop.example/"), "", ""},
      {"a parent of a site is no site", questionCard("Your password", true, Json{{"keepOffer", {{"site", "com"}}}}), std::nullopt, "",
       ""},
  };
  for (const Case& c : cases) {
    ChatSheetHarness f;
    // Has to be set before followTask() fetches the task, since the card learns the site from that
    // reply.
    if (c.startUrl) f.backend.startAt(*c.startUrl);
    f.withTask();
    f.prepare("swiggy");
    f.followTask();
    const Message message = cardMessage("m1", c.card);
    CardCallbacks callbacks;
    callbacks.container = f.container.get();
    auto* view = new ActionCardView(message, false, callbacks, f.host.page);
    view->setGeometry(0, 0, 400, 300);
    view->show();
    // The form follows from the question alone, so it is chatSignIn even in the rows without a
    // known site. What such a card then draws is the ordinary task question.
    EXPECT_EQ(view->form(), ActionCardView::Form::chatSignIn) << c.what;
    if (!*c.line) {
      EXPECT_FALSE(view->findChild<QWidget*>("chat-sign-in-card")) << c.what;
      EXPECT_TRUE(view->findChild<QWidget*>("task-question")) << c.what;
      continue;
    }
    ASSERT_TRUE(view->findChild<QWidget*>("chat-sign-in-card")) << c.what;
    EXPECT_TRUE(test::showsText(view, QString::fromUtf8(c.line))) << c.what;
    auto* open = view->findChild<QAbstractButton*>("chat-sign-in-open");
    ASSERT_TRUE(open) << c.what;
    EXPECT_EQ(open->text(), QString::fromUtf8(c.button)) << c.what;
    // The second click comes before any time has passed and must not stack another sheet on the
    // first.
    open->click();
    open->click();
    f.clock.advance(1s);
    int sheets = 0;
    for (auto* r : f.host.window.findChildren<ModalRoute*>()) sheets += r->isClosed() ? 0 : 1;
    EXPECT_EQ(sheets, 1) << c.what << ": one sheet per conversation";
    ASSERT_TRUE(f.shownSheet()) << c.what;
    EXPECT_FALSE(f.shownSheet()->early()) << c.what << ": it answers this question";
    f.closeSheet();
  }
}

// The thread often draws the question before the task's start address arrives.
TEST_F(ChatSheet, ASignInCardDrawnBeforeItsTaskArrivedNamesTheSiteOnceItDoes) {
  withTask();
  backend.startAt(QStringLiteral("https://www.swiggy.com/"));
  prepare("swiggy");
  CardCallbacks callbacks;
  callbacks.container = container.get();
  // The task has not been followed yet, so the first drawing knows no site. The same view has to
  // redraw itself when followTask() brings the address; nothing here rebuilds it.
  auto* view = new ActionCardView(cardMessage("m1", questionCard("What is your mobile number?")), false, callbacks,
                                  host.page);
  EXPECT_TRUE(view->findChild<QWidget*>("task-question")) << "no site known yet";
  followTask();
  ASSERT_TRUE(view->findChild<QWidget*>("chat-sign-in-card"));
  EXPECT_TRUE(test::showsText(view, QStringLiteral("Swiggy asks for your mobile number.")));
}

TEST_F(ChatSheet, ABusySignInCardOffersNothingAndAnAnsweredOneIsNoSignInCard) {
  withTask();
  backend.startAt(QStringLiteral("https://www.swiggy.com/"));
  prepare("swiggy");
  followTask();
  CardCallbacks callbacks;
  callbacks.container = container.get();
  // The second argument marks the card as busy, which leaves the button in place but disabled.
  auto* busy = new ActionCardView(cardMessage("m1", questionCard("What is your mobile number?")), true, callbacks,
                                  host.page);
  ASSERT_TRUE(busy->findChild<QAbstractButton*>("chat-sign-in-open"));
  EXPECT_FALSE(busy->findChild<QAbstractButton*>("chat-sign-in-open")->isEnabled());
  Json answered = questionCard("Enter the OTP sent to your phone", true);
  answered["status"] = "answered";
  // The card data holds the answer, so its absence from the drawn texts below shows that the view
  // leaves it out.
  answered["answer"] = "4711";
  auto* done = new ActionCardView(cardMessage("m2", answered), false, callbacks, host.page);
  EXPECT_EQ(done->form(), ActionCardView::Form::taskQuestion);
  EXPECT_FALSE(test::widgetTexts(done).join(u'|').contains(QLatin1String("4711"))) << "a secret answer is never shown";
}

}  // namespace
}  // namespace vemba::signin_test
