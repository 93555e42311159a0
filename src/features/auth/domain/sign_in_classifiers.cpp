/*
 * Sorts sign-in failures by searching their text for known codes and phrases: whether the user
 * merely cancelled, whether to fall back, and what to tell the user. The searches lower-case the
 * text first and match substrings, so one text can match several tests and their order matters.
 * isCancelAuthCode stands apart by comparing whole codes.
 */
#include "features/auth/domain/sign_in_classifiers.h"

#include <initializer_list>

namespace vemba {
namespace {

// The parts must already be in lower case, since callers pass lower-cased text.
bool containsAny(const QString& lower, std::initializer_list<const char*> parts) {
  for (const char* part : parts)
    if (lower.contains(QLatin1String(part))) return true;
  return false;
}

}  // namespace

QString PlatformError::text() const {
  return code + u' ' + message.value_or(QString()) + u' ' + details.value_or(QString());
}

bool isBenignSignInCancel(const QString& text) {
  const QString t = text.toLower();
  if (containsAny(t, {"sign_in_canceled", "popup-closed-by-user", "cancelled-popup-request", "12501"})) return true;
  // A bare "canceled" counts only without "database": "database canceled" is no user cancel, while
  // "sign_in_canceled" has already returned true above.
  return t.contains(QLatin1String("canceled")) && !t.contains(QLatin1String("database"));
}

bool shouldFallBackToFirebaseProvider(const PlatformError& error) {
  return containsAny(error.text().toLower(),
                     {"10:", "developer_error", "12500", "sign_in_failed", "api_not_available", "network_error", "7:"});
}

bool shouldFallBackForText(const QString& text) {
  return containsAny(text.toLower(), {"no id token", "sha", "developer_error", "10:"});
}

bool isCancelAuthCode(const QString& code) {
  return code == QLatin1String("canceled") || code == QLatin1String("web-context-canceled") ||
         code == QLatin1String("popup-closed-by-user");
}

// The first match wins: code "sign_in_failed" with message "10: " gives the rejected-build text,
// and with "12501" the cancelled text, though both would also match the later "sign_in_failed"
// test.
QString describeSignInFailure(const PlatformError& error) {
  const QString t = error.text().toLower();
  if (containsAny(t, {"network", "7:"}))
    return QStringLiteral("Network error talking to Google. Check your connection and try again.");
  if (containsAny(t, {"10:", "developer_error"}))
    return QStringLiteral(
        "Google rejected this build (DEVELOPER_ERROR / code 10). The OAuth client id of this build is not "
        "registered for desktop sign-in in the Google Cloud console.");
  if (t.contains(QLatin1String("12501"))) return QStringLiteral("Sign-in was cancelled.");
  if (containsAny(t, {"12500", "sign_in_failed"}))
    return QStringLiteral("Google Sign-In failed (12500). Try again in a moment, or check the browser's sign-in.");
  return QStringLiteral("Google Sign-In failed (") + error.code + QStringLiteral("): ") +
         (error.message ? *error.message : QStringLiteral("no message"));
}

}  // namespace vemba
