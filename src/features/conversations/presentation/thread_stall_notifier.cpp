/*
 * Watches a working thread for silence and prods it until something is heard. build() wires three
 * inputs to one timer: the thread's working flag arms or cancels it, a pulse starts it over, and a
 * connection coming up clears the stalled flag. When the timer fires, silent() nudges and arms
 * again, so the cycle lasts as long as the thread works. LiveStallSignals answers the watchdog's
 * questions from the container's event entries.
 */
#include "features/conversations/presentation/thread_stall_notifier.h"

#include "core/async/fire_and_log.h"
#include "core/network/events_providers.h"
#include "features/conversations/presentation/conversation_links.h"
#include "features/conversations/presentation/thread_notifier.h"
#include "features/tasks/data/browser_task_notifier.h"

namespace vemba {

namespace {

class LiveStallSignals final : public StallSignals {
public:
  explicit LiveStallSignals(Container& container) : container_(&container) {}

  bool connectionUp() const override { return container_->read(eventsStatusProvider) == EventsStatus::connected; }

  std::function<void()> onConnected(std::function<void()> callback) override {
    // std::function needs a copyable callable, so the returned cancel function shares ownership of
    // the subscription.
    auto subscription = std::make_shared<Subscription>(container_->listen(
        eventsStatusProvider, [callback](const std::optional<EventsStatus>& previous, const EventsStatus& next) {
          // An empty previous value also differs from connected, so a first report of connected
          // counts as coming up.
          if (next == EventsStatus::connected && previous != next) callback();
        }));
    return [subscription] { subscription->close(); };
  }

  std::function<void()> listenPulse(const QString& conversationId, std::function<void()> callback) override {
    return container_->read(eventPulseProvider)->listen(conversationId, std::move(callback));
  }

  void reconnectNow() override {
    if (auto connection = container_->read(eventsConnectionProvider)) connection->reconnectNow();
  }

  void refreshBrowserTaskSoon(const QString& conversationId) override { refreshHeldTaskSoon(*container_, conversationId); }

private:
  Container* container_;
};

}  // namespace

std::shared_ptr<StallSignals> liveStallSignals(Container& container) {
  return std::make_shared<LiveStallSignals>(container);
}

bool ThreadStallNotifier::build() {
  ref().watch(conversationsUidProvider);
  signals_ = ref().read(stallSignalsProvider);
  cancel();
  auto stopConnected = signals_->onConnected([this] { setStalled(false); });
  auto stopPulse = signals_->listenPulse(id_, [this] { heard(); });
  // Reports changes of the working flag only; each change clears nudged_, so a new run starts with
  // the short delay.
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
  // The callbacks capture this, so they and the timer must end with the entry.
  ref().onDispose([this, stopConnected, stopPulse] {
    stopConnected();
    stopPulse();
    cancel();
  });
  nudged_ = false;
  // The listener above tells only later changes; a thread already at work is armed here.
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

// With the connection down throughout, firings come at 20, 120, 140 and 160 s; the one at 20 s
// reconnects, the one at 120 s sets stalled.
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
  // An inactive timer means nothing is being watched, so an event on an idle thread must not arm
  // it.
  if (timer_.isActive()) arm();
  setStalled(false);
}

const Provider<std::shared_ptr<StallSignals>> stallSignalsProvider = Provider<std::shared_ptr<StallSignals>>(
    "stallSignalsProvider", [](Ref& ref) { return liveStallSignals(ref.container()); });

const FamilyOf<NotifierProvider<ThreadStallNotifier>, QString> threadStallProvider =
    NotifierProvider<ThreadStallNotifier>::family<QString>("threadStallProvider").autoDispose();

}  // namespace vemba
