/*
 * Turns a failure into one sentence for the user; only an AppException's own message gets through,
 * and other exceptions' texts are replaced.
 */
#include "core/network/describe_error.h"

#include "core/network/app_exception.h"
#include "core/text/readable_text.h"

namespace vemba {
namespace {

const QString kFallback = QStringLiteral("Something went wrong. Try again.");

}  // namespace

QString describeError(const std::exception& error) {
  if (const auto* app = dynamic_cast<const AppException*>(&error)) {
    if (!app->message().trimmed().isEmpty()) return readableTitle(app->message());
  }
  return kFallback;
}

QString describeError(std::exception_ptr error) {
  // Rethrowing a null pointer is undefined, so it is answered first.
  if (!error) return kFallback;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return describeError(e);
  } catch (...) {
    return kFallback;
  }
}

}  // namespace vemba
