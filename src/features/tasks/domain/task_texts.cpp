#include "features/tasks/domain/task_texts.h"

#include <QRegularExpression>

#include "core/text/readable_text.h"

namespace vemba {

namespace {

const QString kNothingUntilYes = QStringLiteral("Nothing happens until you say yes.");

QString noteFrom(const std::optional<QString>& detail) {
  QStringList kept;
  if (detail)
    for (const QString& raw : detail->split(QLatin1Char('\n'))) {
      const QString line = raw.trimmed();
      if (line.isEmpty() || line.startsWith(QStringLiteral("Your rule:"))) continue;
      kept.append(line);
    }
  return kept.isEmpty() ? kNothingUntilYes : kept.join(QLatin1Char(' '));
}

std::optional<QString> taskIn(const std::optional<QString>& detail) {
  if (!detail) return std::nullopt;
  static const QRegularExpression ready(QStringLiteral("The browser task\\s*[“\"](.+?)[”\"]\\s*is ready"));
  const auto match = ready.match(*detail);
  if (!match.hasMatch()) return std::nullopt;
  return match.captured(1);
}

QString asQuestion(const QString& title) {
  QString t = title.trimmed();
  while (t.endsWith(QLatin1Char('.')) || t.endsWith(QLatin1Char('?'))) t.chop(1);
  if (t.isEmpty()) return QString();
  return t + QLatin1Char('?');
}

}  // namespace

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

std::optional<BrowserApproval> browserApproval(const std::optional<BrowserActionTarget>& action,
                                               const std::optional<QString>& pageAddress,
                                               const std::optional<QString>& detail,
                                               const std::optional<QString>& taskId, const QString& title) {
  const QString trimmed = title.trimmed();
  const std::optional<QString> addressHost = hostOf(pageAddress);
  if (action) {
    std::optional<QString> host = action->host.trimmed().isEmpty() ? hostOf(action->url) : hostOf(action->host);
    if (!host) host = addressHost;
    return BrowserApproval{asQuestion(trimmed), noteFrom(detail), host, taskIn(detail)};
  }
  if (taskId && !taskId->trimmed().isEmpty()) {
    const QString note = detail && !detail->trimmed().isEmpty() ? detail->trimmed() : kNothingUntilYes;
    return BrowserApproval{asQuestion(trimmed), note, addressHost, std::nullopt};
  }
  static const QRegularExpression inBrowser(QStringLiteral("\\s+in its browser\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
  const QString lower = trimmed.toLower();
  if (!inBrowser.match(trimmed).hasMatch() && !lower.startsWith(QStringLiteral("sign in to ")) &&
      !lower.startsWith(QStringLiteral("do a web task in its browser")))
    return std::nullopt;
  static const QRegularExpression open(QStringLiteral("^Open\\s+(.+?)\\s+in its browser$"),
                                       QRegularExpression::CaseInsensitiveOption);
  if (const auto m = open.match(trimmed); m.hasMatch()) {
    const auto h = hostOf(m.captured(1));
    return BrowserApproval{QStringLiteral("Open ") + (h ? siteName(*h) : m.captured(1)) + QLatin1Char('?'),
                           QStringLiteral("Vemba will open it in its browser."), h, std::nullopt};
  }
  static const QRegularExpression webTask(QStringLiteral("^Do a web task in its browser:\\s*(.+)$"),
                                          QRegularExpression::CaseInsensitiveOption);
  if (const auto m = webTask.match(trimmed); m.hasMatch() || lower.startsWith(QStringLiteral("do a web task"))) {
    std::optional<QString> task;
    if (m.hasMatch()) task = m.captured(1).trimmed();
    return BrowserApproval{QStringLiteral("Go ahead and browse for this?"),
                           QStringLiteral("Vemba will use its browser and ask you before it books or pays."),
                           std::nullopt, task};
  }
  QString question = trimmed;
  question.remove(inBrowser);
  if (addressHost) question += QStringLiteral(" on ") + siteName(*addressHost);
  return BrowserApproval{question + QLatin1Char('?'), kNothingUntilYes, addressHost, std::nullopt};
}

}  // namespace vemba
