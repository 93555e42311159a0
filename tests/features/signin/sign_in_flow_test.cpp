/*
 * Runs the browser sign-in flow from its start to its end against a scripted back-end on virtual
 * time. A test scripts the stages of a task, calls serve(), starts a method and advances the
 * clock. The flow polls the task, stops at questions, sends the answers and, once the task is
 * done, looks for a saved sign-in to confirm it. Outcomes are read from the flow's state, the
 * states it went through, the analytics calls and the requests the back-end received.
 */
#include <gtest/gtest.h>

#include "core/utils/debug_log.h"
#include "sign_in_fixture.h"

namespace vemba::signin_test {
namespace {

using Input = BrowserSignInNotifier::StartInput;
using Step = SignInStep;

// The delay counts from the stage before, and the status stays at the stage's default.
SignInStage running(std::chrono::milliseconds after, const char* narration) {
  SignInStage s;
  s.after = after;
  s.narration = QString::fromUtf8(narration);
  return s;
}
// A null secret or question leaves that field unset, which is how a script makes a question
// without text.
SignInStage asking(std::chrono::milliseconds after, const char* card, const char* kind, const char* secret,
                   const char* question) {
  SignInStage s;
  s.after = after;
  s.status = QStringLiteral("waiting_user");
  s.cardId = QString::fromUtf8(card);
  s.kind = QString::fromUtf8(kind);
  if (secret) s.secret = QString::fromUtf8(secret);
  if (question) s.question = QString::fromUtf8(question);
  return s;
}
// Without savesSite the task ends with nothing saved, so the confirmation depends on the sessions
// the back-end already has.
SignInStage ending(std::chrono::milliseconds after, const char* status, const char* savesSite = nullptr) {
  SignInStage s;
  s.after = after;
  s.status = QString::fromUtf8(status);
  if (savesSite) s.savesSession = QString::fromUtf8(savesSite);
  return s;
}

using SignInFlow = SignInFixture;

TEST_F(SignInFlow, PasswordStartThenCodeThenSavedSessionIsDone) {
  backend.script({running(0ms, "Opening the log-in page"), asking(3s, "c-code", "secret", "otp", "Enter the OTP"),
                  running(1s, "Entering the code"), ending(3s, "done", "www.myntra.com")});
  serve();
  // The account is trimmed before it is sent, while the password keeps its spaces, since they can
  // be part of it.
  testing::start(flow().start(SignInMethod::password,
                              Input{.account = QStringLiteral(" ana@example.com "), .password = QStringLiteral(" pw "),
                                    .save = true}));
  clock.flush();
  ASSERT_EQ(backend.starts().size(), 1);
  const Json body = backend.starts()[0];
  EXPECT_EQ(body["details"], (Json{{"Email or mobile number", "ana@example.com"}}));
  EXPECT_EQ(body["login"], (Json{{"username", "ana@example.com"}, {"password", " pw "}, {"save", true}}))
      << "the password goes as typed";
  EXPECT_EQ(body["keepSignIn"], true);
  EXPECT_EQ(state().conversationId, "conv-1");

  // The question is asked at 3 s and a poll follows within 2 s, so 5 s is enough to see it.
  clock.advance(5s);
  ASSERT_EQ(state().step, Step::needsCode);
  EXPECT_LE(firstAt(Step::needsCode), 3000 + 2000) << "a question shows within one poll of being asked";
  EXPECT_EQ(state().question, "Enter the OTP");
  EXPECT_EQ(state().secret, "otp");

  // True asks to keep the secret, yet the body below has no save key because an otp is not a
  // password. The spaces around the code are dropped.
  testing::start(flow().submitCode(QStringLiteral(" A1b2C3 "), true));
  clock.flush();
  ASSERT_EQ(backend.answers().size(), 1);
  EXPECT_EQ(backend.answers()[0]["body"], (Json{{"choice", "answer"}, {"answer", "A1b2C3"}}))
      << "keeping applies to a password only";
  clock.advance(10s);
  EXPECT_EQ(state().step, Step::done);
  // The log-in page and entering the code come from the script. The flow adds the other three
  // lines itself: at the start, after the code is sent and while it confirms.
  EXPECT_EQ(narrations(), (QStringList{"Opening Myntra", "Opening the log-in page", "Checking the code",
                                       "Entering the code", "Checking you're signed in to Myntra"}));

  const auto started = events(QStringLiteral("browser_app_sign_in_started"));
  ASSERT_EQ(started.size(), 1);
  EXPECT_EQ(*started[0].properties, (Json{{"app", "myntra"}, {"method", "password"}, {"saved", false}, {"keep", true}}));
  EXPECT_EQ(results(), QStringList{"done"});
  const Json done = *events(QStringLiteral("browser_app_sign_in_result"))[0].properties;
  EXPECT_TRUE(done.contains("connected_at") && done.contains("$set_once"));
  // The duration covers the whole attempt: 5 s passed before the code was sent, and the script
  // needs 1 + 3 s after it.
  EXPECT_GT(done["duration_seconds"].get<double>(), 8.0);
}


// A confirmation already under way is not called off by a restart: it still ends the attempt.
TEST_F(SignInFlow, RestartingDuringTheConfirmationLetsItEndTheAttempt) {
  // The task reports done but no sign-in is saved yet: the confirmation keeps checking.
  backend.script({running(0ms, "Opening"), ending(1s, "done")});
  serve();
  testing::start(flow().start(SignInMethod::phone, Input{.phone = QStringLiteral("98765 43210")}));
  clock.advance(3s);
  // Makes sure the confirmation has begun before the restart; otherwise this would test an
  // ordinary stop.
  ASSERT_EQ(state().narration, "Checking you're signed in to Myntra");
  flow().restart();
  EXPECT_EQ(state().step, Step::start);
  EXPECT_EQ(state().phone, "9876543210") << "the number is kept for the next try";
  const int reads = backend.sessionReads();
  // A later check finds this session and takes the flow from start to done without a new attempt.
  backend.addSession(QStringLiteral("s1"), QStringLiteral("www.myntra.com"), clock.now());
  clock.advance(20s);
  EXPECT_GT(backend.sessionReads(), reads) << "the checks went on";
  EXPECT_EQ(state().step, Step::done);
  EXPECT_EQ(results(), QStringList{"done"});
  EXPECT_TRUE(backend.cancels().isEmpty()) << "a task that is done is not cancelled";
}

TEST_F(SignInFlow, StoppingWhileTheTaskRunsCancelsItAndItsEndIsNotShown) {
  backend.script({running(0ms, "Opening"), asking(2s, "c1", "secret", "otp", nullptr)});
  serve();
  testing::start(flow().start(SignInMethod::phone, Input{.phone = QStringLiteral("9876543210")}));
  // At 1 s the task is running and has not reached its question at 2 s, so there is something to
  // cancel.
  clock.advance(1s);
  flow().restart();
  clock.advance(10s);
  EXPECT_EQ(backend.cancels(), QStringList{"task-1"});
  EXPECT_EQ(backend.taskStatus(1), "cancelled");
  EXPECT_EQ(state().step, Step::start) << "the cancelled task does not turn the flow to failed";
  // A stop by the user is not an outcome, so no result event is recorded.
  EXPECT_TRUE(results().isEmpty());
}

TEST_F(SignInFlow, StoppingBeforeTheTaskExistsCancelsItOnceMade) {
  backend.script({running(0ms, "Opening")});
  serve();
  // No flush follows, so the flow has no task id when it is stopped. It has to remember the stop
  // and cancel when the reply brings task-1.
  testing::start(flow().start(SignInMethod::phone, Input{.phone = QStringLiteral("9876543210")}));
  flow().restart();  // the start request is still on its way
  clock.advance(5s);
  EXPECT_EQ(backend.cancels(), QStringList{"task-1"});
  EXPECT_EQ(state().step, Step::start);
  EXPECT_FALSE(state().conversationId);
}

// Any saved sign-in of the app's site confirms it, whenever the server says it was saved.
TEST_F(SignInFlow, AnySavedSignInOfTheAppConfirmsIt) {
  struct Case {
    const char* name;
    bool keptFromEarlier;
    const char* savesSite;
    Step step;
    const char* result;
  };
  const Case cases[] = {{"none saved", false, nullptr, Step::failed, "unconfirmed"},
                        {"one kept from a month ago", true, nullptr, Step::done, "done"},
                        {"one saved by the task", false, "myntra.com", Step::done, "done"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SignInHarness f;
    if (c.keptFromEarlier)
      f.backend.addSession(QStringLiteral("old"), QStringLiteral("www.myntra.com"), f.clock.now().addDays(-30));
    // Present in each row: a more recent sign-in for another site must not confirm Myntra, as the
    // first row shows.
    f.backend.addSession(QStringLiteral("other"), QStringLiteral("www.swiggy.com"), f.clock.now().addDays(-1));
    f.backend.script({running(0ms, "Opening"), ending(2s, "done", c.savesSite)});
    f.serve();
    testing::start(f.flow().start(SignInMethod::phone, Input{.phone = QStringLiteral("9876543210")}));
    // Covers the 2 s of the task and the 10.5 s that a full round of checks takes.
    f.clock.advance(30s);
    EXPECT_EQ(f.state().step, c.step);
    EXPECT_EQ(f.results(), QStringList{c.result});
    if (c.step == Step::failed) {
      EXPECT_EQ(f.state().error, "Vemba couldn't confirm you're signed in to Myntra.");
      EXPECT_EQ(f.backend.sessionReads(), BrowserSignInNotifier::kConfirmChecks);
      // The checks are 1.5 s apart: the last one is 7 waits after the first.
      EXPECT_GE(f.firstAt(Step::failed) - f.firstAt(Step::working), 7 * 1500);
    }
  }
}

TEST_F(SignInFlow, EndingsOfTheTaskAndOfItsStart) {
  struct Case {
    const char* name;
    QList<SignInStage> stages;
    bool savingOff = false;
    // The HTTP status with which the start request fails; empty lets it through.
    std::optional<int> startFails;
    Step step;
    QString error;
    QString result;
  };
  // This stage and the next fail with the same status and differ in what comes with it: a blocked
  // outcome gets the flow's own sentence, an error text is shown as it is.
  SignInStage blocked = ending(1s, "failed");
  blocked.outcome = QStringLiteral("blocked");
  SignInStage readable = ending(1s, "failed");
  readable.error = QStringLiteral("This number is not registered.");
  const Case cases[] = {
      {"blocked", {running(0ms, "Opening"), blocked}, false, {}, Step::failed,
       "Myntra stopped Vemba's browser at a security check.", "failed"},
      {"readable error", {running(0ms, "Opening"), readable}, false, {}, Step::failed, "This number is not registered.",
       "failed"},
      {"interrupted", {running(0ms, "Opening"), ending(1s, "interrupted")}, false, {}, Step::failed,
       "Vemba's browser restarted while signing in to Myntra. Try again.", "interrupted"},
      {"saving off", {running(0ms, "Opening"), ending(1s, "done")}, true, {}, Step::failed,
       "Vemba couldn't confirm you're signed in to Myntra.", "unconfirmed"},
      {"start refused", {running(0ms, "Opening")}, false, 500, Step::failed, "Couldn't open Myntra. Try again.",
       "start_failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SignInHarness f;
    f.backend.script(c.stages);
    if (c.savingOff) f.backend.setSavingEnabled(false);
    if (c.startFails) f.backend.failStarts(*c.startFails);
    f.serve();
    testing::start(f.flow().start(SignInMethod::phone, Input{.phone = QStringLiteral("9876543210")}));
    // The task ends at 1 s and a full round of checks takes 10.5 s more, so at 6 s the row with
    // saving off is decided only if the flow stopped after one check.
    f.clock.advance(6s);
    EXPECT_EQ(f.state().step, c.step);
    EXPECT_EQ(f.state().error, c.error);
    EXPECT_EQ(f.results(), QStringList{c.result});
    if (c.savingOff) {
      EXPECT_EQ(f.backend.sessionReads(), 1) << "with saving off one check decides";
    }
    // The user sees a plain sentence, while the event carries the error text of the back-end.
    if (c.startFails) {
      EXPECT_EQ(f.events("browser_app_sign_in_result")[0].properties->value("error", std::string()), "scripted");
    }
  }
}

TEST_F(SignInFlow, RefusedInputSendsNothing) {
  struct Case {
    SignInMethod method;
    Input input;
    const char* error;
  };
  // Each row breaks one rule: too few digits, a domain without a dot, an empty password, an
  // account made of spaces.
  const Case cases[] = {
      {SignInMethod::phone, Input{.phone = QStringLiteral("12345")}, "Enter a 10-digit mobile number."},
      {SignInMethod::email, Input{.email = QStringLiteral("ana@example")}, "Enter your email address."},
      {SignInMethod::password, Input{.account = QStringLiteral("ana"), .password = QString()},
       "Enter the account and the password."},
      {SignInMethod::password, Input{.account = QStringLiteral("  "), .password = QStringLiteral("x")},
       "Enter the account and the password."},
  };
  serve();
  for (const Case& c : cases) {
    // The rows share one flow. A refusal leaves it at the start step, so the next row can start at
    // once.
    testing::start(flow().start(c.method, c.input));
    clock.flush();
    EXPECT_EQ(state().step, Step::start);
    EXPECT_EQ(state().error, c.error);
  }
  EXPECT_TRUE(backend.starts().isEmpty());
  // Not even a started event is recorded, so refused input does not count as an attempt.
  EXPECT_TRUE(analytics->calls.empty());
}

TEST_F(SignInFlow, ApprovalsAndOtherQuestions) {
  SignInStage approval = asking(1s, "c-ok", "approval", nullptr, "Allow the new device?");
  // asking() sets waiting_user, so the status is changed here to make the stage an approval.
  approval.status = QStringLiteral("waiting_approval");
  backend.script({running(0ms, "Opening"), approval, asking(1s, "c-look", "choice", nullptr, nullptr),
                  running(1s, "Going on")});
  serve(QStringLiteral("uber"));
  testing::start(flow().start(SignInMethod::google, Input{}));
  clock.advance(4s);
  ASSERT_EQ(state().step, Step::needsYou);
  EXPECT_TRUE(state().asksApproval);
  EXPECT_EQ(state().question, "Allow the new device?");

  testing::start(flow().answerApproval(true));
  clock.flush();
  EXPECT_EQ(backend.answers()[0]["body"], (Json{{"choice", "approve"}}));
  EXPECT_EQ(state().step, Step::working);
  EXPECT_EQ(state().narration, "Going on");
  clock.advance(4s);
  ASSERT_EQ(state().step, Step::needsYou) << "a question of another kind asks for the user without buttons";
  EXPECT_FALSE(state().asksApproval);
  EXPECT_EQ(state().question, "Allow the new device?") << "an absent question keeps the last one";
  // The card id moves on although the text is the older one, so the id is what tells the two
  // questions apart.
  EXPECT_EQ(state().cardId, "c-look");
}

TEST_F(SignInFlow, AFailedAnswerKeepsTheQuestionAndAPasswordIsKeptOnlyForAKnownLogin) {
  backend.script({running(0ms, "Opening"), asking(1s, "c-pw", "secret", "password", "Password?"),
                  running(1s, "Signing in"), ending(1s, "done", "myntra.com")});
  // One answer is refused and the next one is accepted.
  backend.failAnswers(503);
  serve();
  // The email given here becomes the username sent with the password later on.
  testing::start(flow().start(SignInMethod::email, Input{.email = QStringLiteral("ana@example.com")}));
  clock.advance(4s);
  ASSERT_EQ(state().step, Step::needsCode);
  testing::start(flow().submitCode(QStringLiteral("pw"), true));
  // At least one poll brings the same card again in these 3 s, and the error line has to outlast
  // it.
  clock.advance(3s);
  EXPECT_EQ(state().step, Step::needsCode);
  EXPECT_EQ(state().error, "That didn't go through. Try the code again.") << "polls of the same card keep the line";
  EXPECT_FALSE(state().busy);

  testing::start(flow().submitCode(QStringLiteral("pw"), true));
  clock.advance(10s);
  // Refused answers are recorded too, so the accepted one is at index 1.
  ASSERT_EQ(backend.answers().size(), 2);
  EXPECT_EQ(backend.answers()[1]["body"],
            (Json{{"choice", "answer"}, {"answer", "pw"}, {"save", true}, {"username", "ana@example.com"}}));
  EXPECT_EQ(state().step, Step::done);
}

TEST_F(SignInFlow, ATaskWithoutAConversationIsShownOnceAndNotFollowed) {
  // Without a conversation the flow does not follow the task, so the scripted end at 1 s goes
  // unseen and the step stays at working.
  backend.withoutConversation();
  backend.script({running(0ms, "Opening"), ending(1s, "done", "myntra.com")});
  serve();
  testing::start(flow().start(SignInMethod::phone, Input{.phone = QStringLiteral("9876543210")}));
  clock.advance(10s);
  EXPECT_EQ(state().step, Step::working);
  EXPECT_EQ(state().narration, "Opening Myntra");
  EXPECT_FALSE(state().busy);
  // The script would save a matching session, so zero reads show that no confirmation was begun.
  EXPECT_EQ(backend.sessionReads(), 0);
}

TEST_F(SignInFlow, NoPasswordOrCodeReachesALogLineOrAnAnalyticsProperty) {
  const QString password = QStringLiteral("Hunter2-Pass!");
  const QString code = QStringLiteral("Q7X9Z2");
  // Made before the flow starts, so that lines written during the start are captured as well.
  DebugLogCapture log;
  backend.script({running(0ms, "Opening"), asking(1s, "c-pw", "secret", "password", "Password?"),
                  asking(1s, "c-otp", "secret", "otp", "Code?"), ending(1s, "done", "myntra.com")});
  backend.failAnswers(500, 2);
  serve();
  testing::start(flow().start(SignInMethod::password, Input{.account = QStringLiteral("ana@example.com"),
                                                            .password = password, .save = true}));
  clock.advance(3s);
  // The third password is the one accepted. It takes the script on to the otp card, which the code
  // then answers. Each 3 s wait covers the 1 s stage delay and a poll.
  for (const QString& secret : {password, password, password, code}) {  // two answers fail
    testing::start(flow().submitCode(secret, true));
    clock.advance(3s);
  }
  clock.advance(10s);
  ASSERT_EQ(state().step, Step::done);
  // Proves that the refused answers did write to the log; otherwise the loop below could pass with
  // nothing to check.
  ASSERT_TRUE(log.contains(QStringLiteral("browser sign-in: code failed: ")));
  for (const QString& line : log.lines()) {
    EXPECT_FALSE(line.contains(password)) << qPrintable(line);
    EXPECT_FALSE(line.contains(code)) << qPrintable(line);
  }
  for (const auto& call : analytics->calls) {
    // A call can come without properties; an empty text then takes their place.
    const QString dumped = QString::fromStdString(call.properties ? call.properties->dump() : std::string());
    EXPECT_FALSE(dumped.contains(password) || dumped.contains(code)) << qPrintable(dumped);
  }
  // The refusals left an error line, which has to be gone once the sign-in is done.
  EXPECT_EQ(state().error, std::nullopt);
}
}  // namespace
}  // namespace vemba::signin_test
