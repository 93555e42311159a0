#include "core/async/fire_and_log.h"

#include "core/async/abort.h"
#include "core/utils/debug_log.h"

namespace vemba {

namespace {
UncaughtErrorReporter& reporter() {
  static UncaughtErrorReporter r;
  return r;
}
}  // namespace

void setUncaughtErrorReporter(UncaughtErrorReporter report) { reporter() = std::move(report); }

namespace detail {

void logFailure(const QString& what, const std::exception_ptr& error) {
  if (isAborted(error)) return;
  debugLog(what + QStringLiteral(": ") + errorText(error));
  // Moved out while it runs, so that a failure inside the reporter cannot report itself again.
  if (UncaughtErrorReporter report = std::exchange(reporter(), {})) {
    report(what, error);
    if (!reporter()) reporter() = std::move(report);
  }
}

}  // namespace detail
}  // namespace vemba
