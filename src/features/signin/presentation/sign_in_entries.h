#pragma once

#include <QList>
#include <QString>

#include <optional>

#include <QCoro/QCoroTask>

#include "core/async/clock.h"
#include "core/container/container.h"
#include "features/signin/domain/browser_task.h"

namespace vemba {

// The newest browser task of one conversation with its steps, fetched when asked: a stand-in with the
// timing of the tasks feature's own entry (a refresh asked "now" runs 1.2 s after the previous fetch,
// else 15 s), which replaces it once that feature lands.
class SignInTaskNotifier : public Notifier<std::optional<TaskSnapshot>> {
public:
  explicit SignInTaskNotifier(QString conversationId) : conversationId_(std::move(conversationId)) {}
  std::optional<TaskSnapshot> build() override;

  void refreshSoon(bool now = false);
  QCoro::Task<> refresh();

private:
  QString conversationId_;
  TimerHandle timer_;
  Duration timerDelay_{0};
  std::optional<QDateTime> lastFetch_;
  bool inFlight_ = false;
  bool again_ = false;
  bool gone_ = false;
};

extern const FamilyOf<NotifierProvider<SignInTaskNotifier>, QString> signInTaskProvider;

}  // namespace vemba
