// Signing the assistant in to sites: the browser sign-in sheet at each step, its password and e-mail
// starts, the manage sheet and the in-chat sign-in sheet, in a 440×900 window.

#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/widgets/page_kit.h"
#include "features/apps/presentation/apps_notifier.h"
#include "features/conversations/presentation/widgets/action_card_view.h"
#include "features/conversations/presentation/widgets/delivering_to.h"
#include "features/settings/presentation/delivery_target.h"
#include "features/signin/presentation/browser_app_manage.h"
#include "features/signin/presentation/browser_sign_in_notifier.h"
#include "features/signin/presentation/browser_sign_in_sheet.h"
#include "features/signin/presentation/chat_sign_in_sheet.h"
#include "features/signin/presentation/sign_in_entries.h"
#include "features/tasks/data/browser_task_notifier.h"
#include "gallery/gallery.h"
#include "support/fake_clock.h"
#include "support/overlay_window.h"
#include "support/sign_in_backend.h"
#include "support/signed_in_container.h"
#include "support/task_outcome.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using Input = BrowserSignInNotifier::StartInput;

// The narration is set only when given, so a null keeps the stage's default and never reaches
// fromUtf8.
SignInStage stage(std::chrono::milliseconds after, const char* status, const char* narration = nullptr) {
  SignInStage s;
  s.after = after;
  s.status = QString::fromUtf8(status);
  if (narration) s.narration = QString::fromUtf8(narration);
  return s;
}

// Comes one second after its stage is due to begin. An approval gets the status "waiting_approval"
// and the other kinds "waiting_user". The comparison goes through std::string because two char
// pointers would be compared by address. A null secret or text leaves that field at its default.
SignInStage question(const char* card, const char* kind, const char* secret, const char* text) {
  SignInStage s = stage(1s, kind == std::string("approval") ? "waiting_approval" : "waiting_user");
  s.cardId = QString::fromUtf8(card);
  s.kind = QString::fromUtf8(kind);
  if (secret) s.secret = QString::fromUtf8(secret);
  if (text) s.question = QString::fromUtf8(text);
  return s;
}

// Set up in two parts: the constructor answers only the profile request, then the caller scripts
// the back-end or adds replies, and serve() builds the container. Until serve() has run the
// container is null, so flow() and sheet() must come after it.
struct SignInShotWindow {
  // The ui object goes into the profile as given; the shots use it to say whether a sign-in choice
  // was already made and which sites use a password.
  explicit SignInShotWindow(Json ui = Json::object()) {
    services.http->on("GET", "/v1/me",
                      FakeHttpClient::Reply::json(Json{{"id", "u1"}, {"access", {{"state", "active"}}},
                                                       {"email", "ana@gmail.com"}, {"provider", "google.com"},
                                                       {"phoneEnding", "3210"}, {"ui", ui}}));
  }
  void serve() {
    backend.serveOn(*services.http);
    container = std::make_unique<Container>(services.overrides());
    container->attachTo(&window.window);
    window.page->show();
  }
  // Gives the notifier for one app id, so a flow started here is the same one the sheet for that
  // id shows.
  BrowserSignInNotifier& flow(const char* id) {
    return *container->read(browserSignInProvider(QString::fromUtf8(id)).notifier());
  }
  // The id must be one browserAppById knows, since its result is dereferenced unchecked. The sheet
  // stays open, so its end is not waited for; 600 ms bring it fully into view.
  void sheet(const char* id, gallery::Shot& shot) {
    fireAndLog(showBrowserSignIn(window.page, *container, *browserAppById(QString::fromUtf8(id))), QStringLiteral("shot"));
    shot.clock.advance(600ms);
  }

  // The container is last and so destroyed first, while the window and services it was built on
  // still exist.
  test::SignedInServices services;
  SignInBackend backend;
  test::OverlayWindow window{QSize(440, 900)};
  std::unique_ptr<Container> container;
};

VEMBA_SHOT(signInSheetStart) {
  SignInShotWindow w(Json{{"signInChoice", true}, {"passwordSites", {"myntra.com"}}});
  w.serve();
  w.sheet("myntra", shot);
  shot.save(&w.window.window, QStringLiteral("browser-sign-in-start"));
}

VEMBA_SHOT(signInSheetSteps) {
  struct Step {
    const char* name;
    QList<SignInStage> stages;
    std::chrono::milliseconds at;
  };
  // The last two stages need fields the helper does not set: the reason a flow failed, and the
  // site whose session is saved when it is done.
  SignInStage failed = stage(1s, "failed");
  failed.outcome = QStringLiteral("blocked");
  SignInStage done = stage(1s, "done");
  done.savesSession = QStringLiteral("myntra.com");
  // The times leave room for each script to reach its last stage. For the code step, running
  // begins at 0 s and the question comes at 1 s, so at 3 s the question is already waiting.
  const Step steps[] = {
      {"working", {stage(0ms, "running", "Typing your number on the log-in page")}, 2s},
      {"code", {stage(0ms, "running"), question("c1", "secret", "otp", "Enter the OTP")}, 3s},
      {"password", {stage(0ms, "running"), question("c1", "secret", "password", nullptr)}, 3s},
      {"approval", {stage(0ms, "running"), question("c1", "approval", nullptr, "Myntra asks to trust this device. Allow it?")}, 3s},
      {"done", {stage(0ms, "running"), done}, 4s},
      {"failed", {stage(0ms, "running"), failed}, 3s},
  };
  // Each step has its own window and back-end, so no flow carries over. The script is set before
  // the container exists, and the flow is started and moved on before the sheet opens, so the
  // sheet opens straight onto the wanted stage. The code step is saved at 3.6 s: 3 s for the flow
  // and 0.6 s for the sheet.
  for (const Step& s : steps) {
    SignInShotWindow w(Json{{"signInChoice", true}});
    w.backend.script(s.stages);
    w.serve();
    testing::start(w.flow("myntra").start(SignInMethod::phone, Input{.phone = QStringLiteral("9876543210")}));
    shot.clock.advance(s.at);
    w.sheet("myntra", shot);
    shot.save(&w.window.window, QStringLiteral("browser-sign-in-") + QString::fromUtf8(s.name));
  }
}

VEMBA_SHOT(signInSheetStarts) {
  {
    // The braces end this window before the next is made. No ui is passed, so the profile holds no
    // earlier choice for the e-mail start.
    SignInShotWindow w;
    w.serve();
    w.sheet("google", shot);
    shot.save(&w.window.window, QStringLiteral("browser-sign-in-email-start"));
  }
  SignInShotWindow w(Json{{"signInChoice", true}, {"passwordSites", {"myntra.com"}}});
  w.serve();
  // Starts with an account name but no password, then the sheet opens 100 ms later on whatever
  // that start has led to.
  testing::start(w.flow("myntra").start(SignInMethod::password, Input{.account = QStringLiteral("ana")}));
  shot.clock.advance(100ms);
  w.sheet("myntra", shot);
  // The widget is found by object name as a plain QWidget, so its click slot is called by name. If
  // it is not there the press is skipped and the picture is still saved.
  if (auto* way = w.window.window.findChild<QWidget*>(QStringLiteral("sign-in-password-way")))
    QMetaObject::invokeMethod(way, "click");
  shot.clock.advance(300ms);
  shot.save(&w.window.window, QStringLiteral("browser-sign-in-password-start"));
}

VEMBA_SHOT(signInManageSheet) {
  SignInShotWindow w;
  // The back-end's session and the one handed to the sheet below describe the same saved sign-in;
  // keep the id, site and time equal in both.
  w.backend.addSession(QStringLiteral("s1"), QStringLiteral("www.swiggy.com"), QDateTime(QDate(2025, 6, 9), QTime(9, 30)));
  w.serve();
  SavedSession session{QStringLiteral("s1"), QStringLiteral("www.swiggy.com"), QStringLiteral("vemba"),
                       QDateTime(QDate(2025, 6, 9), QTime(9, 30))};
  fireAndLog(showBrowserAppManage(w.window.page, *w.container, *browserAppById(QStringLiteral("swiggy")), session),
             QStringLiteral("shot"));
  shot.clock.advance(600ms);
  shot.save(&w.window.window, QStringLiteral("browser-app-manage"));
}

VEMBA_SHOT(chatSignInSheet) {
  // Two states in one loop: uber has an empty thread and gives the "early" picture, swiggy has a
  // pending code question and gives "code".
  for (const char* app : {"uber", "swiggy"}) {
    SignInShotWindow w;
    // Calls the back-end's handler directly, without going through the HTTP client, so the task is
    // posted before the container or any widget exists.
    w.backend.handle("POST", "/v1/tasks", QUrlQuery(), Json::object());
    w.services.http->on("GET", "/v1/conversations/conv-1",
                        FakeHttpClient::Reply::json(Json{{"id", "conv-1"}, {"title", "Ride"}, {"status", "working"}}));
    const Json code{{"id", "m1"},
                    {"conversationId", "conv-1"},
                    {"role", "card"},
                    {"card",
                     {{"kind", "question"}, {"status", "pending"}, {"title", "Enter the OTP sent to your phone"},
                      {"taskId", "task-1"}, {"secret", true}}}};
    // Compared through std::string, as comparing the pointers would test addresses and not the
    // text.
    const bool asking = app == std::string("swiggy");
    // The reply and the message id passed to the sheet both follow the same flag, so the sheet
    // never gets an id that the thread lacks.
    w.services.http->on("GET", "/v1/conversations/conv-1/messages",
                        FakeHttpClient::Reply::json(Json{{"items", asking ? Json::array({code}) : Json::array()}}));
    w.serve();
    Container* container = w.container.get();
    const BrowserApp browser = *browserAppById(QString::fromUtf8(app));
    // Captures copies and a plain container pointer, so it stays valid whenever the sheet calls it
    // during this pass. The window struct owns the container and lives until the pass ends.
    auto content = [container, browser, asking] {
      return static_cast<QWidget*>(new ChatSignInSheet(*container, browser, QStringLiteral("conv-1"),
                                                       asking ? std::optional<QString>(QStringLiteral("m1")) : std::nullopt));
    };
    fireAndLog(showVembaSheet(w.window.page, content), QStringLiteral("shot"));
    // Longer than the 600 ms used for other sheets, because the thread and the task have to load
    // as well.
    shot.clock.advance(2s);
    shot.save(&w.window.window, QStringLiteral("chat-sign-in-") + (asking ? QStringLiteral("code") : QStringLiteral("early")));
  }
}

// The thread's own cards of these flows: a sign-in question on a known site and a connect card.
VEMBA_SHOT(chatSignInAndConnectCards) {
  SignInShotWindow w;
  // The start address is set before the task is posted, so the task is on a site the card can
  // recognise.
  w.backend.startAt(QStringLiteral("https://www.swiggy.com/"));
  w.backend.handle("POST", "/v1/tasks", QUrlQuery(), Json::object());
  w.services.http->on("GET", "/v1/apps",
                      FakeHttpClient::Reply::json(Json{{"items", {{{"slug", "slack"}, {"name", "Slack"}, {"connected", false}}}}}));
  w.serve();
  // The two subscriptions keep the task and app entries in use until the shot is saved, so what
  // they load during the next two seconds is still there when the cards are built.
  Subscription task = w.container->listen(browserTaskProvider(QStringLiteral("conv-1")), [](const auto&) {});
  Subscription apps = w.container->listen(appsProvider, [](const auto&) {});
  // Asks for the task at once; the cards are made only after the clock has moved, so they are
  // drawn from loaded data.
  w.container->read(browserTaskProvider(QStringLiteral("conv-1")).notifier())->refreshSoon(true);
  shot.clock.advance(2s);
  auto card = [](const char* id, Json body) {
    return Message::fromJson(Json{{"id", id}, {"conversationId", "conv-1"}, {"role", "card"}, {"card", body}});
  };
  const Message signIn = card("m1", Json{{"kind", "question"}, {"status", "pending"},
                                         {"title", "What is your mobile number?"}, {"taskId", "task-1"}});
  // The toolkit has to equal the slug in the apps reply above. That app is not connected there, so
  // the card still has something to offer.
  const Message connect =
      card("m2", Json{{"kind", "connect"}, {"status", "pending"}, {"title", "Connect Slack"}, {"toolkit", "slack"},
                      {"url", "https://consent.example/slack"},
                      {"detail", "I need Slack to read the channel you mentioned."}});
  CardCallbacks callbacks;
  callbacks.container = w.container.get();
  // Does nothing, as no button is pressed for the picture, but it gives the cards a callable to
  // hold.
  callbacks.resolve = [](const Message&, CardChoice, std::optional<QString>) {};
  auto* column = new QVBoxLayout(w.window.page);
  column->setContentsMargins(20, 24, 20, 24);
  column->setSpacing(18);
  column->addWidget(new ActionCardView(signIn, false, callbacks));
  column->addWidget(new ActionCardView(connect, false, callbacks));
  // Takes up the height left over, so the cards keep their own size at the top.
  column->addStretch(1);
  shot.clock.advance(600ms);
  shot.save(&w.window.window, QStringLiteral("chat-sign-in-and-connect-cards"));
}

VEMBA_SHOT(deliveringToBar) {
  // A saved place, the current location without an area, and no target at all.
  const std::optional<DeliveryTarget> targets[] = {
      DeliveryTarget{false, PlaceLabel{QStringLiteral("🏠"), QStringLiteral("Home"), QStringLiteral("Indiranagar")}},
      DeliveryTarget{true, PlaceLabel{QStringLiteral("📍"), QStringLiteral("Current location"), std::nullopt}},
      std::nullopt,
  };
  for (int i = 0; i < 3; ++i) {
    // Held by a shared pointer that the builder below copies, so the container lives as long as
    // the builder that refers to it. File names count from 1, so index 2 is saved as
    // "delivering-to-3".
    auto container = std::make_shared<Container>(std::vector<Override>{deliveryTargetProvider.overrideWithValue(targets[i])});
    // The last one is narrow: no caption below 300 pixels.
    shot.sheet(QStringLiteral("delivering-to-") + QString::number(i + 1), [container] { return new DeliveringTo(*container); },
               i == 2 ? 290 : 380);
  }
}

}  // namespace
}  // namespace vemba
