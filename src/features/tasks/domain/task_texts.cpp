#include "features/tasks/domain/task_texts.h"

#include <QRegularExpression>

#include "core/text/readable_text.h"

namespace vemba {

bool isCallOutcome(const std::optional<QString>& title, const QString& text) {
  return title && title->startsWith(QStringLiteral("Call with ")) && !text.startsWith(QStringLiteral("Message from "));
}

QString narrateActivity(const QString& text, const std::optional<QString>& title) {
  QString sentence = readableTitle(text);
  if (sentence.isEmpty()) sentence = readableTitle(title);
  return sentence.isEmpty() ? QStringLiteral("Working on it") : sentence;
}

QString narrateStatus(const QString& activity) { return narrateActivity(activity); }

AnswerKind answerKindFor(const QString& question, bool secret) {
  using O = QRegularExpression;
  static const O plain(QStringLiteral("captcha|promo|coupon|discount|referral|voucher|\\bpin[ -]?code|postal code|"
                                      "post code|postcode|\\bzip\\b|qr code"),
                       O::CaseInsensitiveOption);
  static const O code(
      QStringLiteral("\\botp\\b|one[- ]time|verification code|security code|confirmation code|"
                     "\\bcode\\b.*\\b(sent|texted|emailed|received)\\b|\\b(sent|texted|emailed)\\b.*\\bcode\\b"),
      O::CaseInsensitiveOption);
  static const O password(QStringLiteral("password|passcode|\\bpin\\b|\\bcvv\\b|\\bcvc\\b"), O::CaseInsensitiveOption);
  static const O card(QStringLiteral("\\bcard\\b|expiry|expiration"), O::CaseInsensitiveOption);
  if (plain.match(question).hasMatch()) return AnswerKind::text;
  if (code.match(question).hasMatch()) return AnswerKind::code;
  if (password.match(question).hasMatch()) return AnswerKind::password;
  if (secret) return card.match(question).hasMatch() ? AnswerKind::cardDetails : AnswerKind::password;
  return AnswerKind::text;
}

}  // namespace vemba
