#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/async/clock.h"
#include "core/container/container.h"
#include "core/container/subscription.h"
#include "core/utils/json.h"
#include "features/signin/domain/browser_sign_in.h"
#include "features/tasks/domain/browser_task.h"

namespace vemba {

// One browser app's sign-in: starts a sign-in task, follows it (asking its state to refresh every 2 s),
// turns its pending question into a step, relays the answer, and once the task is done confirms that the
// server holds a sign-in saved during this attempt. Every reply is tied to the attempt that asked for it:
// once the user stops, restarts or starts again, nothing of the old attempt changes the state.
class BrowserSignInNotifier : public Notifier<BrowserSignIn> {
public:
  struct StartInput {
    std::optional<QString> account{};
    std::optional<QString> email{};
    std::optional<QString> password{};
    std::optional<QString> phone{};
    bool save = false;
    bool useSaved = false;
  };

  static constexpr Duration kPollInterval{2000};
  static constexpr Duration kConfirmWait{1500};
  static constexpr int kConfirmChecks = 8;

  explicit BrowserSignInNotifier(QString appId);
  BrowserSignIn build() override;

  // Never raises.
  QCoro::Task<> start(SignInMethod method, StartInput input);
  QCoro::Task<> answerApproval(bool yes);
  QCoro::Task<> submitCode(QString text, bool keep);
  // Stops following and asks the server to stop the task while it may still run; the state stays.
  void cancel();
  // cancel, then back to the start step (method and phone kept).
  void restart();
  // Back to the start step when the last attempt ended.
  void freshIfEnded();

  const BrowserApp& app() const { return app_; }

private:
  void follow(const QString& conversationId);
  void apply(const TaskSnapshot& snapshot);
  QCoro::Task<> confirm();
  void report(const QString& event, Json properties);
  void stopFollowing();
  void refreshTask();
  void backToStart();
  // Ends the current attempt: its replies, its confirmation and its polls change nothing from now on.
  void endAttempt();

  BrowserApp app_;
  std::optional<QString> taskId_;
  TimerHandle poll_;
  Subscription taskWatch_;
  bool disposed_ = false;
  bool confirming_ = false;
  std::optional<QString> answeredCardId_;
  std::optional<QString> login_;
  QDateTime startedAt_;
  std::uint64_t attempt_ = 0;
  // The confirmation under way: a restart keeps it, a new start or a disposal calls it off.
  std::uint64_t confirmation_ = 0;
};

extern const FamilyOf<NotifierProvider<BrowserSignInNotifier>, QString> browserSignInProvider;

}  // namespace vemba
