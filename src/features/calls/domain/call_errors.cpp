/*
 * Turns the exception of a failed call action into the sentence the user reads. Each public
 * function gets the status and code from apiFailure, looks for a case it knows, and otherwise
 * falls back to a general wording.
 */
#include "features/calls/domain/call_errors.h"

#include <optional>

#include "core/network/api_exception.h"
#include "core/network/describe_error.h"
#include "core/utils/debug_log.h"
#include "core/utils/error_text.h"

namespace vemba {

namespace {

struct ApiFailure {
  int status = 0;
  QString code;
};

// An exception_ptr can only be looked into by rethrowing it and catching by type. A null pointer
// or another kind of exception gives none; an API error without a code gets an empty one, which
// matches no known code.
std::optional<ApiFailure> apiFailure(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const ApiException& e) {
    return ApiFailure{e.statusCode(), e.code().value_or(QString())};
  } catch (...) {
  }
  return std::nullopt;
}

}  // namespace

QString placeCallError(const std::exception_ptr& error) {
  if (const std::optional<ApiFailure> e = apiFailure(error)) {
    const QString& code = e->code;
    if (code == QLatin1String("call_in_progress")) return QStringLiteral("A call is already going. Wait for it to end.");
    if (code == QLatin1String("daily_limit")) return QStringLiteral("That's all the calls for today. More tomorrow.");
    if (code == QLatin1String("calls_unavailable")) return QStringLiteral("Calls aren't set up yet.");
    if (code == QLatin1String("bad_gateway")) return QStringLiteral("The call couldn't be placed. Try again in a moment.");
    // Tested after the codes, so a 400 that carries "daily_limit" is explained by the limit and
    // not by the number.
    if (e->status == 400) return QStringLiteral("That number can't be dialed.");
  }
  // API errors with no matching case land here along with network and other failures; the
  // recognised ones above aren't logged.
  debugLog(QStringLiteral("place call failed: ") + errorText(error));
  return QStringLiteral("The call couldn't be placed. Try again.");
}

QString answerCallError(const std::exception_ptr& error) {
  if (const std::optional<ApiFailure> e = apiFailure(error); e && e->status == 409)
    return QStringLiteral("Vemba is no longer waiting on that.");
  return describeError(error);
}

QString deleteCallError(const std::exception_ptr& error) {
  if (const std::optional<ApiFailure> e = apiFailure(error)) {
    if (e->status == 409) return QStringLiteral("The call is still going.");
    if (e->status == 404) return QStringLiteral("That was already deleted.");
  }
  return describeError(error);
}

}  // namespace vemba
