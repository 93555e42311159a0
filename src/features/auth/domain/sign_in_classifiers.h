#pragma once

#include <QString>

#include <optional>

namespace vemba {

// A failure of the Google sign-in step, as code, message and details.
struct PlatformError {
  QString code;
  std::optional<QString> message;
  std::optional<QString> details;

  // "code message details", absent parts empty.
  QString text() const;
};

bool isBenignSignInCancel(const QString& text);
bool shouldFallBackToFirebaseProvider(const PlatformError& error);
bool shouldFallBackForText(const QString& text);
// Exact comparison: "canceled", "web-context-canceled", "popup-closed-by-user".
bool isCancelAuthCode(const QString& code);
QString describeSignInFailure(const PlatformError& error);

}  // namespace vemba
