#include "core/async/fire_and_log.h"

#include "core/async/abort.h"
#include "core/utils/debug_log.h"

namespace vemba {

QString errorText(const std::exception_ptr& error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

namespace detail {

void logFailure(const QString& what, const std::exception_ptr& error) {
  if (isAborted(error)) return;
  debugLog(what + QStringLiteral(": ") + errorText(error));
}

}  // namespace detail
}  // namespace vemba
