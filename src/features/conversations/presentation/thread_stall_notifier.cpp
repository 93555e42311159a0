#include "features/conversations/presentation/thread_stall_notifier.h"

#include "core/async/fire_and_log.h"
#include "features/conversations/presentation/conversation_links.h"
#include "features/conversations/presentation/thread_notifier.h"

namespace vemba {

bool ThreadStallNotifier::build() {
  ref().watch(conversationsUidProvider);
  signals_ = ref().read(stallSignalsProvider);
  cancel();
  auto stopConnected = signals_->onConnected([this] { setStalled(false); });
  auto stopPulse = signals_->listenPulse(id_, [this] { heard(); });
  ref().listen(threadProvider(id_).select([](const ThreadState& s) { return s.isWorking(); }),
               [this](const bool& working) {
                 nudged_ = false;
                 if (working) {
                   arm();
                 } else {
                   cancel();
                   setStalled(false);
                 }
               });
  ref().onDispose([this, stopConnected, stopPulse] {
    stopConnected();
    stopPulse();
    cancel();
  });
  nudged_ = false;
  if (ref().read(threadProvider(id_)).isWorking()) arm();
  return false;
}

void ThreadStallNotifier::setStalled(bool stalled) {
  if (mounted() && hasState() && state() != stalled) setState(stalled);
}

void ThreadStallNotifier::arm(Duration delay) {
  cancel();
  timer_ = Clock::current().startTimer(delay, [this] { silent(); });
}

void ThreadStallNotifier::cancel() {
  timer_.cancel();
  timer_ = TimerHandle();
}

void ThreadStallNotifier::silent() {
  const bool first = !nudged_;
  if (!first && !signals_->connectionUp()) setStalled(true);
  nudge(first);
  nudged_ = true;
  arm(first ? kAfterFirstNudge : kSilence);
}

void ThreadStallNotifier::nudge(bool first) {
  if (first && !signals_->connectionUp()) signals_->reconnectNow();
  if (ref().exists(threadProvider(id_)))
    fireAndLog(ref().read(threadProvider(id_).notifier())->refresh(), QStringLiteral("[thread] stall refresh failed"));
  signals_->refreshBrowserTaskSoon(id_);
}

void ThreadStallNotifier::heard() {
  nudged_ = false;
  if (timer_.isActive()) arm();
  setStalled(false);
}

}  // namespace vemba
