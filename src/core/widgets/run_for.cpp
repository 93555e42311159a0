/*
 * Routes the failure of a widget's task: a live widget gets the caller's handler or else a toast,
 * a closed one only a log entry. Aborted calls end silently on both paths.
 */
#include "core/widgets/run_for.h"

#include "core/async/abort.h"
#include "core/async/fire_and_log.h"
#include "core/utils/debug_log.h"
#include "core/widgets/vemba_toast.h"

namespace vemba::detail {

void runForFailed(QWidget* widget, const std::exception_ptr& error,
                  const std::function<void(std::exception_ptr)>& onError) {
  if (isAborted(error)) return;  // stopped on purpose: neither a toast nor the caller's error path
  if (onError) {
    // An exception from the handler is logged and goes no further; no toast follows it.
    try {
      onError(error);
    } catch (...) {
      logFailure(
          QStringLiteral("[ui] error handler of %1 failed").arg(QString::fromLatin1(widget->metaObject()->className())),
          std::current_exception());
    }
    return;
  }
  showError(widget, error);
}

void runForDropped(const QString& widgetClass, const std::exception_ptr& error) {
  if (isAborted(error)) return;
  logFailure(QStringLiteral("[ui] task of a closed %1 failed").arg(widgetClass), error);
}

}  // namespace vemba::detail
