/*
 * Carries a sign-in to a browser app from the user's input to a confirmed saved session,
 * publishing each stage as BrowserSignIn state. start checks the input and creates a browser task,
 * follow watches and polls its conversation, and apply maps each snapshot to a step; a done task
 * leads on to confirm, which looks for the session. endAttempt raises attempt_, so replies
 * belonging to an earlier attempt are recognised and dropped, while confirm has its own counter.
 * After a co_await, the lifetime guard must be tested before any member is touched.
 */
#include "features/signin/presentation/browser_sign_in_notifier.h"

#include "core/analytics/analytics_provider.h"
#include "core/analytics/track_product_event.h"
#include "core/async/fire_and_log.h"
#include "core/utils/debug_log.h"
#include "core/utils/error_text.h"
#include "features/auth/domain/auth_providers.h"
#include "features/conversations/data/conversations_api.h"
#include "features/settings/presentation/settings_lists.h"
#include "features/tasks/data/browser_task_notifier.h"
#include "features/tasks/data/tasks_api.h"

namespace vemba {

namespace {

const QString kResult = QStringLiteral("browser_app_sign_in_result");

std::string str(const QString& text) { return text.toStdString(); }

void logFailure(const char* what, const std::exception_ptr& error) {
  debugLog(QStringLiteral("browser sign-in: ") + QLatin1String(what) + QStringLiteral(" failed: ") + errorText(error));
}

}  // namespace

BrowserSignInNotifier::BrowserSignInNotifier(QString appId)
    : app_(browserAppById(appId).value_or(browserApps().first())) {}

BrowserSignIn BrowserSignInNotifier::build() {
  ref().watch(currentUidProvider);
  // build can run again on the same object, so it clears the flag and ends whatever attempt was
  // going on.
  disposed_ = false;
  endAttempt();
  taskId_.reset();
  ref().onDispose([this] {
    disposed_ = true;
    endAttempt();
  });
  return BrowserSignIn();
}

// Raising attempt_ makes pending replies and snapshots stale, and clearing confirming_ stops a
// running confirm at its next check. taskId_ is left as it is; callers that need it gone reset it
// themselves.
void BrowserSignInNotifier::endAttempt() {
  ++attempt_;
  confirming_ = false;
  stopFollowing();
}

QCoro::Task<> BrowserSignInNotifier::start(SignInMethod method, StartInput input) {
  // The input is checked before endAttempt, so a refused one only sets the error line and leaves a
  // running attempt alone.
  const std::optional<QString> digits = input.phone ? mobileDigits(*input.phone) : std::nullopt;
  if (method == SignInMethod::phone && !digits) {
    setState(state().with({.error = QStringLiteral("Enter a 10-digit mobile number.")}));
    co_return;
  }
  const std::optional<QString> address = input.email ? emailAddress(*input.email) : std::nullopt;
  if (method == SignInMethod::email && !address) {
    setState(state().with({.error = QStringLiteral("Enter your email address.")}));
    co_return;
  }
  const QString account = input.account.value_or(QString()).trimmed();
  // Unlike the account, the password is not trimmed, since spaces may be part of it.
  const QString password = input.password.value_or(QString());
  if (method == SignInMethod::password && !input.useSaved && (account.isEmpty() || password.isEmpty())) {
    setState(state().with({.error = QStringLiteral("Enter the account and the password.")}));
    co_return;
  }

  endAttempt();
  // Copied after endAttempt has raised the counter; a later difference from attempt_ means this
  // attempt was left.
  const std::uint64_t attempt = attempt_;
  answeredCardId_.reset();
  taskId_.reset();
  // The email comes first, then the phone digits, then the account. submitCode later uses this as
  // the username to save with a password.
  login_ = address ? address : digits ? digits : account.isEmpty() ? std::nullopt : std::optional<QString>(account);
  startedAt_ = Clock::current().now();

  Json started{{"method", str(wireName(method))}};
  if (method == SignInMethod::password) {
    started["saved"] = input.useSaved;
    if (!input.useSaved) started["keep"] = input.save;
  }
  report(QStringLiteral("browser_app_sign_in_started"), started);

  // A new state instead of a changed one, so the card, question and error of an earlier attempt do
  // not carry over.
  BrowserSignIn next;
  next.step = SignInStep::working;
  next.method = method;
  next.phone = digits;
  next.narration = QStringLiteral("Opening ") + app_.name;
  next.busy = true;
  setState(next);

  TasksApi::Details details;
  if (digits) details.append({QStringLiteral("Mobile number"), *digits});
  if (address) details.append({QStringLiteral("Email"), *address});
  if (method == SignInMethod::password && !input.useSaved)
    details.append({QStringLiteral("Email or mobile number"), account});
  std::optional<Json> login;
  if (method == SignInMethod::password) {
    login = input.useSaved ? Json{{"useSaved", true}}
                           : Json{{"username", str(account)}, {"password", str(password)}, {"save", input.save}};
  }

  auto api = ref().read(tasksApiProvider);
  const auto life = lifetime().guard();
  std::optional<BrowserTask> task;
  // The failure is kept instead of handled in the catch, so that success and failure both pass the
  // lifetime and attempt checks first.
  std::exception_ptr failure;
  try {
    task = co_await api->start(signInGoal(app_, method), app_.startUrl, details, login);
  } catch (...) {
    failure = std::current_exception();
  }
  login.reset();
  // This must come before the next test, because attempt_ is itself a member of an object that may
  // be gone.
  if (!life) co_return;
  if (attempt != attempt_) {
    // Stopped while the task was being made: the task is not wanted any more.
    if (task && !task->id.isEmpty()) {
      // The lambda captures nothing and takes its values as parameters: those are copied into the
      // coroutine, while captures would die with the lambda when this block ends.
      auto stop = [](std::shared_ptr<TasksApi> tasks, QString id) -> QCoro::Task<> {
        try {
          co_await tasks->cancel(id);
        } catch (...) {
          logFailure("cancel", std::current_exception());
        }
      };
      fireAndLog(stop(api, task->id), QStringLiteral("sign-in cancel"));
    }
    co_return;
  }
  if (failure) {
    logFailure("start", failure);
    report(kResult, Json{{"result", "start_failed"}, {"error", str(errorKind(failure))}});
    setState(state().with({.step = SignInStep::failed,
                           .busy = false,
                           .error = QStringLiteral("Couldn't open ") + app_.name + QStringLiteral(". Try again.")}));
    co_return;
  }
  taskId_ = task->id;
  // Without a conversation there is nothing to follow, so the task as returned is applied once.
  // busy is cleared first because apply ignores a queued or running task while it is set.
  if (!task->conversationId || task->conversationId->isEmpty()) {
    setState(state().with({.busy = false}));
    apply(TaskSnapshot{*task, {}});
    co_return;
  }
  // The conversation id must be in the state before follow runs, since refreshTask reads it from
  // there.
  setState(state().with({.busy = false, .conversationId = task->conversationId}));
  follow(*task->conversationId);
}

void BrowserSignInNotifier::follow(const QString& conversationId) {
  const std::uint64_t attempt = attempt_;
  const auto life = lifetime().guard();
  // fireImmediately delivers a snapshot that is already held, so apply can run before listen has
  // returned.
  taskWatch_ = ref().container().listen(
      browserTaskProvider(conversationId),
      [this, attempt, life](const std::optional<TaskSnapshot>& snapshot) {
        if (life && attempt == attempt_ && snapshot) apply(*snapshot);
      },
      ListenOptions{.fireImmediately = true});
  if (attempt != attempt_) return;  // the first delivery ended the attempt
  refreshTask();
  poll_ = Clock::current().startPeriodic(kPollInterval, [this, attempt, life] {
    if (life && attempt == attempt_) refreshTask();
  });
}

void BrowserSignInNotifier::stopFollowing() {
  poll_.cancel();
  taskWatch_.close();
}

void BrowserSignInNotifier::refreshTask() {
  if (!hasState() || !state().conversationId) return;
  ref().container().read(browserTaskProvider(*state().conversationId).notifier())->refreshSoon(true);
}

void BrowserSignInNotifier::apply(const TaskSnapshot& snapshot) {
  const BrowserTask& task = snapshot.task;
  // The conversation's snapshot may be of another task than the one started here; such a snapshot
  // is ignored.
  if (taskId_ && task.id != *taskId_) return;
  const std::optional<QString> latest = snapshot.steps.isEmpty() ? std::nullopt : snapshot.steps.last().narration;
  switch (task.status) {
    // A finished task does not yet prove the sign-in, so confirm decides between done and failed.
    case TaskStatus::done:
      stopFollowing();
      fireAndLog(confirm(), QStringLiteral("sign-in confirm"));
      return;
    case TaskStatus::failed:
    case TaskStatus::cancelled:
    case TaskStatus::interrupted: {
      // The attempt ends before the failure is published, so a late snapshot cannot replace it.
      endAttempt();
      const QString status = wireValue(task.status);
      report(kResult, Json{{"result", str(status)}});
      setState(state().with({.step = SignInStep::failed,
                             .busy = false,
                             .error = signInFailure(app_, task.error, task.outcome, status)}));
      return;
    }
    case TaskStatus::waitingUser:
    case TaskStatus::waitingApproval: {
      // A snapshot can still show the card just answered. Skipping it keeps the sheet from going
      // back from "Checking the code" to the same question.
      if (task.cardId && task.cardId == answeredCardId_) return;
      const bool secret = task.pendingKind == QLatin1String("secret");
      // A failed answer's line stays while its card is still the one asked.
      const bool sameCard = task.cardId && task.cardId == state().cardId;
      setState(state().with({.step = secret ? SignInStep::needsCode : SignInStep::needsYou,
                             .asksApproval = task.pendingKind == QLatin1String("approval"),
                             .cardId = task.cardId,
                             .error = sameCard ? state().error : std::nullopt,
                             .question = task.question,
                             .secret = task.secret}));
      return;
    }
    case TaskStatus::queued:
    case TaskStatus::running:
      // While a request is on its way or a confirmation runs, the state belongs to that work, and
      // a running snapshot must not overwrite it.
      if (state().busy || confirming_) return;
      setState(state().with({.step = SignInStep::working, .narration = latest ? latest : state().narration}));
      return;
  }
}

QCoro::Task<> BrowserSignInNotifier::confirm() {
  if (confirming_) co_return;
  confirming_ = true;
  // The number tells confirmations apart: if this one is stopped and another begins while it
  // waits, confirming_ is true again, but the older loop sees a different number and quits.
  const std::uint64_t confirmation = ++confirmation_;
  setState(state().with({.step = SignInStep::working,
                         .busy = false,
                         .narration = QStringLiteral("Checking you're signed in to ") + app_.name}));
  auto api = ref().read(settingsApiProvider);
  const auto life = lifetime().guard();
  // The lifetime comes first, so the members after it are read only while the object exists. It is
  // called again after each wait.
  auto current = [&] { return life && !disposed_ && confirmation == confirmation_ && confirming_; };
  for (int check = 0; check < kConfirmChecks; ++check) {
    if (!current()) co_return;
    try {
      const SavedSessions saved = co_await api->savedSessions();
      if (!current()) co_return;
      bool found = false;
      for (const SavedSession& s : saved.items)
        if (app_.isOn(s.site)) found = true;
      if (found) {
        confirming_ = false;
        // The shared list is invalidated before done is published, so whoever reacts to done does
        // not read the list from before the sign-in.
        ref().container().invalidate(savedSessionsProvider);
        setState(state().with({.step = SignInStep::done}));
        report(kResult, Json{{"result", "done"}});
        co_return;
      }
      // With saving switched off no session will turn up, so the remaining checks are skipped and
      // the sign-in ends as unconfirmed.
      if (!saved.enabled) break;
    } catch (...) {
      // A failed request counts as one check without a result; the loop waits and goes on.
      const auto error = std::current_exception();
      if (!current()) co_return;
      logFailure("confirm", error);
    }
    co_await Clock::current().sleep(kConfirmWait);
  }
  if (!current()) co_return;
  confirming_ = false;
  setState(state().with({.step = SignInStep::failed,
                         .error = QStringLiteral("Vemba couldn't confirm you're signed in to ") + app_.name +
                                  QStringLiteral(".")}));
  report(kResult, Json{{"result", "unconfirmed"}});
}

QCoro::Task<> BrowserSignInNotifier::answerApproval(bool yes) {
  if (!state().cardId) co_return;
  // Copied because the state may show another card by the time the reply arrives.
  const QString cardId = *state().cardId;
  const std::uint64_t attempt = attempt_;
  setState(state().with({.busy = true}));
  auto api = ref().read(conversationsApiProvider);
  const auto life = lifetime().guard();
  std::exception_ptr failure;
  try {
    co_await api->resolveCard(cardId, yes ? CardChoice::approve : CardChoice::deny);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!life || attempt != attempt_) co_return;
  if (failure) {
    logFailure("approval", failure);
    // The step and the card stay, so the user can answer again, and apply keeps this error while
    // the same card is asked.
    setState(state().with({.busy = false, .error = QStringLiteral("That didn't go through. Try again.")}));
    co_return;
  }
  // Set only after the answer went through; set earlier, it would make apply ignore a card that
  // still needs an answer.
  answeredCardId_ = cardId;
  setState(state().with({.step = SignInStep::working,
                         .asksApproval = false,
                         .busy = false,
                         .narration = yes ? QStringLiteral("Going on") : QStringLiteral("Stopping")}));
  refreshTask();
}

QCoro::Task<> BrowserSignInNotifier::submitCode(QString text, bool keep) {
  const QString answer = text.trimmed();
  if (!state().cardId || answer.isEmpty()) co_return;
  const QString cardId = *state().cardId;
  const std::uint64_t attempt = attempt_;
  bool save = false;
  std::optional<QString> username;
  // Saving needs a password card and a known login. With keep set on a card for a one-time code,
  // save stays false and no username is sent.
  if (keep && state().secret == QLatin1String("password") && login_ && !login_->trimmed().isEmpty()) {
    save = true;
    username = login_->trimmed();
  }
  setState(state().with({.busy = true}));
  auto api = ref().read(conversationsApiProvider);
  const auto life = lifetime().guard();
  std::exception_ptr failure;
  try {
    co_await api->resolveCard(cardId, CardChoice::answer, answer, save, username);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!life || attempt != attempt_) co_return;
  if (failure) {
    logFailure("code", failure);
    setState(state().with({.busy = false, .error = QStringLiteral("That didn't go through. Try the code again.")}));
    co_return;
  }
  answeredCardId_ = cardId;
  setState(state().with({.step = SignInStep::working, .busy = false, .narration = QStringLiteral("Checking the code")}));
  refreshTask();
}

void BrowserSignInNotifier::cancel() {
  // The step, confirming_ and the task id are read before endAttempt, which clears confirming_.
  // During a confirmation the task is already done, so there is nothing to cancel. If start is
  // still waiting for its task, taskId_ is unset here and start cancels the task itself once it
  // sees the changed attempt_.
  const SignInStep step = state().step;
  const bool mayRun = !confirming_ && step != SignInStep::done && step != SignInStep::failed;
  const std::optional<QString> taskId = taskId_;
  endAttempt();
  if (!taskId || !mayRun) return;
  auto stop = [](std::shared_ptr<TasksApi> tasks, QString id) -> QCoro::Task<> {
    try {
      co_await tasks->cancel(id);
    } catch (...) {
      logFailure("cancel", std::current_exception());
    }
  };
  fireAndLog(stop(ref().read(tasksApiProvider), *taskId), QStringLiteral("sign-in cancel"));
}

void BrowserSignInNotifier::backToStart() {
  // Only the method and the phone survive, so the form can be shown again with them.
  BrowserSignIn next;
  next.method = state().method;
  next.phone = state().phone;
  setState(next);
}

void BrowserSignInNotifier::restart() {
  // A confirmation under way goes on: it may still end this attempt as done or failed.
  const bool confirming = confirming_;
  // cancel clears confirming_, so it is put back afterwards. confirm tests that flag and its own
  // number, not attempt_, and therefore carries on.
  cancel();
  confirming_ = confirming;
  backToStart();
}

void BrowserSignInNotifier::freshIfEnded() {
  const SignInStep step = state().step;
  // An attempt still in progress is left untouched; only an ended one gives way to the start form.
  if (step != SignInStep::done && step != SignInStep::failed) return;
  endAttempt();
  backToStart();
}

void BrowserSignInNotifier::report(const QString& event, Json properties) {
  Json sent{{"app", str(app_.id)}};
  for (auto it = properties.begin(); it != properties.end(); ++it) sent[it.key()] = it.value();
  if (event == kResult) {
    // A result event also gets timing measured from startedAt_. A missing result reads as an empty
    // string and so counts as not done.
    const Json timing =
        connectTiming(properties.value("result", std::string()) == "done", Clock::current().now(), startedAt_);
    for (auto it = timing.begin(); it != timing.end(); ++it) sent[it.key()] = it.value();
  }
  track(*ref().read(analyticsProvider), event, sent);
}

// The family's key is the app id handed to the constructor, so each app has its own sign-in state.
const FamilyOf<NotifierProvider<BrowserSignInNotifier>, QString> browserSignInProvider =
    NotifierProvider<BrowserSignInNotifier>::family<QString>("browserSignInProvider");

}  // namespace vemba
