#include "features/contacts/domain/phone_number_ask.h"

#include <QRegularExpression>

namespace vemba {

bool asksForPhoneNumber(const QString& text) {
  constexpr auto caseless = QRegularExpression::CaseInsensitiveOption;
  static const QRegularExpression number(QStringLiteral("\\b(numbers?|mobile|phone)\\b"), caseless);
  static const QRegularExpression notAPerson(
      QStringLiteral("\\b(card|order|account|flight|booking|tracking|seat|room|table|reference|confirmation|pnr|otp|"
                     "pin|upi|aadhaar|pan|gst|vehicle|policy|invoice|ticket)\\s+(no\\.?|numbers?)\\b"),
      caseless);
  static const QRegularExpression contacts(QStringLiteral("\\bcontacts?\\b"), caseless);
  if (!number.match(text).hasMatch()) return false;
  if (notAPerson.match(text).hasMatch()) return false;
  if (text.contains(QLatin1Char('?'))) return true;
  return contacts.match(text).hasMatch();
}

}  // namespace vemba
