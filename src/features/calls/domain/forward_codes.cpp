/*
 * Picks the digits out of phone numbers to build call-forwarding codes, checks numbers a user
 * types, and words a failed save. Everything here is a plain function without state.
 */
#include "features/calls/domain/forward_codes.h"

#include "core/network/api_exception.h"
#include "core/network/describe_error.h"

namespace vemba {

namespace {

QString digitsOf(const QString& text) {
  QString digits;
  // Compares against ASCII digits, so digits of other scripts are dropped like punctuation.
  for (QChar c : text)
    if (c >= u'0' && c <= u'9') digits.append(c);
  return digits;
}

}  // namespace

QString nationalNumber(const QString& number) {
  const QString digits = digitsOf(number);
  // "+91 12345 67890" has twelve digits and gives "01234567890"; text without digits gives just
  // "0".
  return QStringLiteral("0") + (digits.size() >= 10 ? digits.right(10) : digits);
}

int forwardRingSeconds(std::optional<int> seconds) {
  if (seconds && *seconds >= 5 && *seconds <= 30 && *seconds % 5 == 0) return *seconds;
  return 20;
}

ForwardCodes forwardCodes(const QString& line, std::optional<int> ringSeconds) {
  return ForwardCodes{QStringLiteral("**61*%1**%2#").arg(nationalNumber(line)).arg(forwardRingSeconds(ringSeconds)),
                      QStringLiteral("##002#"), QStringLiteral("*#61#")};
}

QString plainCode(const QString& code) {
  QString plain;
  for (QChar c : code)
    if (!c.isSpace() && c != u'-') plain.append(c);
  return plain;
}

std::optional<QString> dialable(const QString& text) {
  const QString trimmed = text.trimmed();
  const QString digits = digitsOf(trimmed);
  // The plus is looked for in the text itself, because digitsOf has already dropped it.
  if (trimmed.startsWith(u'+')) {
    if (digits.size() >= 8 && digits.size() <= 15) return QStringLiteral("+") + digits;
    return std::nullopt;
  }
  // Length decides first, so ten digits starting with "0" or "91" come back unchanged.
  if (digits.size() == 10) return digits;
  if (digits.size() == 11 && digits.startsWith(u'0')) return digits.right(10);
  if (digits.size() == 12 && digits.startsWith(QStringLiteral("91"))) return QStringLiteral("+") + digits;
  return std::nullopt;
}

QString forwardNumberError(const std::exception_ptr& error) {
  try {
    // Rethrowing is how the type behind the pointer is found; a null pointer or other status falls
    // through to the general wording.
    if (error) std::rethrow_exception(error);
  } catch (const ApiException& e) {
    if (e.statusCode() == 409) return QStringLiteral("That number is already set up on another Vemba account.");
    if (e.statusCode() == 400) return QStringLiteral("That number doesn't look right.");
  } catch (...) {
  }
  return describeError(error);
}

}  // namespace vemba
