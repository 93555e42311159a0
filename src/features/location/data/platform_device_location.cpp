/*
 * Answers where the device is by awaiting callbacks of the positioning module. Both access() and
 * current() first probe the source; current() then runs fix(), which makes one or two attempts,
 * and turns the final report into a point or an exception. The granted flag that current() writes
 * decides what access() answers and whether the next request runs as a system prompt.
 */
#include "features/location/data/platform_device_location.h"

#include <QCoreApplication>

#include <stdexcept>

#include "core/async/clock.h"
#include "core/async/completer.h"
#include "core/platform/system_prompts.h"
#include "core/utils/debug_log.h"

namespace vemba {
namespace {

// Hands a value from the module's thread to the UI thread's completer, once.
template <class T>
std::function<void(T)> onUiThread(Completer<T> done) {
  return [done](T value) {
    // Queuing on the application object moves the completion to that object's thread, in a later
    // turn of its event loop even when the module answers at once.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [done, value = std::move(value)]() mutable { done.complete(std::move(value)); },
        Qt::QueuedConnection);
  };
}

PositionReport failedReport(const QString& detail) {
  PositionReport report;
  report.detail = detail;
  return report;
}

}  // namespace

PlatformDeviceLocation::PlatformDeviceLocation(PositionSourceChoice source)
    : state_(std::make_shared<State>(State{std::move(source), false})) {}

// The state comes in by value, so the coroutine's frame shares its ownership and it stays valid if
// the PlatformDeviceLocation is destroyed during the wait.
QCoro::Task<bool> PlatformDeviceLocation::reachable(std::shared_ptr<State> state) {
  QString error;
  PositioningModule* module = positioningModule(&error);
  if (!module) {
    debugLog(QStringLiteral("[location] %1").arg(error));
    co_return false;
  }
  Completer<bool> answered;
  module->probe(state->source.name, onUiThread(answered));
  co_return co_await answered.future();
}

QCoro::Task<PositionReport> PlatformDeviceLocation::attempt(std::shared_ptr<State> state, PositionAccuracy accuracy) {
  PositioningModule* module = positioningModule();
  if (!module) co_return failedReport(QStringLiteral("the location module did not load"));
  Completer<PositionReport> done;
  const std::function<void()> cancel =
      module->request(state->source.name, state->source.parameters, accuracy, int(kAttemptLimit.count()),
                      onUiThread(done));
  // Qt's own limit ends the request at about the same moment; this one is on the app's clock, so the
  // limit holds even for a source that never reports.
  TimerHandle limit = Clock::current().startTimer(kAttemptLimit, [done, cancel]() mutable {
    PositionReport late;
    late.outcome = PositionReport::Outcome::timedOut;
    late.detail = QStringLiteral("no position within the time limit");
    // Only the report that completes the future counts: the request is cancelled when this late
    // one is accepted, and left alone when the module's own came first.
    if (done.complete(late)) cancel();
  });
  PositionReport report = co_await done.future();
  limit.cancel();
  co_return report;
}

QCoro::Task<PositionReport> PlatformDeviceLocation::fix(std::shared_ptr<State> state) {
  PositionReport first = co_await attempt(state, PositionAccuracy::medium);
  // Only a time-out earns the second try; a refusal or a failure is returned at once. Two attempts
  // that both run out take about 15 + 15 = 30 seconds.
  if (first.outcome != PositionReport::Outcome::timedOut) co_return first;
  co_return co_await attempt(state, PositionAccuracy::low);
}

QCoro::Task<LocationAccess> PlatformDeviceLocation::access() {
  // Copied before the first wait, so that nothing after it has to reach through `this`.
  std::shared_ptr<State> state = state_;
  if (!co_await reachable(state)) co_return LocationAccess::off;
  co_return state->granted ? LocationAccess::granted : LocationAccess::undecided;
}

QCoro::Task<GeoPoint> PlatformDeviceLocation::current() {
  std::shared_ptr<State> state = state_;
  if (!co_await reachable(state)) throw LocationDenied(LocationAccess::off);
  PositionReport report;
  if (state->granted) {
    report = co_await fix(state);
  } else {
    // The lambda captures the state rather than `this`, and as a named local it lives in the
    // coroutine's frame until the prompt has finished.
    const std::function<QCoro::Task<PositionReport>()> prompt = [state] { return fix(state); };
    QCoro::Task<PositionReport> asking = SystemPrompts::one<PositionReport>(prompt);
    report = co_await std::move(asking);
  }
  switch (report.outcome) {
    case PositionReport::Outcome::fix:
      state->granted = true;
      co_return GeoPoint{report.lat, report.lng, report.accuracyM};
    case PositionReport::Outcome::accessDenied:
      state->granted = false;
      throw LocationDenied(LocationAccess::denied);
    // Neither outcome touches the granted flag: after an earlier fix, a time-out still leaves
    // access() answering granted.
    case PositionReport::Outcome::timedOut:
    case PositionReport::Outcome::failed: break;
  }
  throw std::runtime_error(("no position: " + report.detail).toStdString());
}

QCoro::Task<std::optional<QString>> PlatformDeviceLocation::streetAddress(GeoPoint) { co_return std::nullopt; }

}  // namespace vemba
