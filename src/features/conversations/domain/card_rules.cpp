/*
 * Works out the captions, titles, chips and detail lines of a message card from its record,
 * without changing it. Text passes through the readable-text helpers first and is tested for
 * emptiness afterwards, so the fallbacks depend on what would really be shown. The switches name
 * each kind or status and have no default; the return after them covers a value outside the
 * enumerators.
 */
#include "features/conversations/domain/card_rules.h"

#include <QRegularExpression>

#include <algorithm>

#include "core/text/readable_text.h"
#include "features/tasks/domain/payment_request.h"

namespace vemba {

QString cardKindLabel(const MessageCard& card) {
  switch (card.kind) {
    case CardKind::approval: return QStringLiteral("Needs your approval");
    case CardKind::connect: {
      // A missing toolkit and one whose name comes back empty take the same path to the general
      // caption.
      const QString name = card.toolkit ? toolkitName(*card.toolkit) : QString();
      return name.isEmpty() ? QStringLiteral("Connect an app") : QStringLiteral("Connect ") + name;
    }
    case CardKind::humanCheck: return QStringLiteral("Human check");
    case CardKind::takeover: return QStringLiteral("You have the browser");
    case CardKind::countdown: return QStringLiteral("Sending");
    case CardKind::question: return QStringLiteral("Question");
    case CardKind::payment: return QStringLiteral("Payment");
  }
  return QString();
}

QString cardFallbackTitle(CardKind kind) {
  switch (kind) {
    case CardKind::approval: return QStringLiteral("Vemba needs your OK to carry on");
    case CardKind::connect: return QStringLiteral("Connect an app to carry on");
    case CardKind::humanCheck: return QStringLiteral("Confirm you’re human");
    case CardKind::takeover: return QStringLiteral("You have the browser");
    case CardKind::countdown: return QStringLiteral("Sending");
    case CardKind::question: return QStringLiteral("Vemba has a question");
    case CardKind::payment: return QStringLiteral("Payment");
  }
  return QString();
}

QString cardTitle(const MessageCard& card) {
  // Trimmed after cleaning, so a title that cleaning reduces to blanks also gets the fallback.
  const QString title = readableTitle(card.title).trimmed();
  return title.isEmpty() ? cardFallbackTitle(card.kind) : title;
}

// Calls the two-argument overload, not itself; approval is passed as a flag, so that overload
// needs no card.
bool saidPaid(const MessageCard& card) { return vemba::saidPaid(card.answer, card.status == CardStatus::approved); }

CardChip cardStatusChip(const MessageCard& card) {
  // A Link payment's chip follows the wallet (the Link pay card's override) or the card's status.
  if (card.kind == CardKind::payment && !(card.payment && card.payment->link)) {
    // These checks must precede the switch: an approved payment reads "Marked paid" instead of
    // "Approved", and one answered with anything but paid reads "Not paid" instead of a green
    // "Answered". A pending payment not reported as paid falls through to "Pending".
    if (saidPaid(card)) return {QStringLiteral("Marked paid"), ChipTone::green};
    if (card.status == CardStatus::answered) return {QStringLiteral("Not paid"), ChipTone::softFill};
  }
  switch (card.status) {
    case CardStatus::pending: return {QStringLiteral("Pending"), ChipTone::clay};
    case CardStatus::approved: return {QStringLiteral("Approved"), ChipTone::green};
    case CardStatus::denied:
      // Refusing an email card gets the neutral chip, not the danger tone of other refusals.
      return card.email ? CardChip{QStringLiteral("Not sent"), ChipTone::softFill}
                        : CardChip{QStringLiteral("Denied"), ChipTone::danger};
    case CardStatus::answered: return {QStringLiteral("Answered"), ChipTone::green};
    case CardStatus::expired: return {QStringLiteral("Expired"), ChipTone::softFill};
    case CardStatus::cancelled: return {QStringLiteral("Cancelled"), ChipTone::softFill};
    case CardStatus::changed: return {QStringLiteral("Changed"), ChipTone::softFill};
  }
  return {};
}

bool onlyMediaIds(const QString& value, const QList<MediaRef>& media) {
  static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
  const QStringList parts = value.split(separators, Qt::SkipEmptyParts);
  // Without this, a value that is empty or only separators would skip the loop and count as all
  // ids.
  if (parts.isEmpty()) return false;
  // One unknown part is enough to fail: with media a1 and b2, "a1, b2" passes and "a1 see b2" does
  // not.
  for (const QString& part : parts) {
    const bool known = std::any_of(media.begin(), media.end(), [&](const MediaRef& m) { return m.id == part; });
    if (!known) return false;
  }
  return true;
}

std::optional<QString> useAddressOf(const std::optional<ConnectAccounts>& accounts,
                                    const std::optional<QString>& answer) {
  if (!accounts || !answer) return std::nullopt;
  // The answer is compared as an account id, exactly and with case; an answer that is some other
  // text finds nothing.
  for (const CardAccountRef& entry : accounts->use)
    if (entry.id == *answer) return entry.address;
  return std::nullopt;
}

// The size counts UTF-16 units, so 64 fit and 65 do not, and an emoji outside the basic plane
// takes two.
bool fitsBesideLabel(const QString& value) { return value.size() < 65 && !value.contains(QLatin1Char('\n')); }

QStringList ruleLines(const std::optional<QString>& detail) {
  QStringList lines;
  if (!detail) return lines;
  for (const QString& raw : detail->split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed();
    // The prefix is tested on the trimmed raw line, before cleaning, and with case. From "To:
    // Ann\n  Your rule: ask first" only the second line goes on to readableLine.
    if (!line.startsWith(QStringLiteral("Your rule:"))) continue;
    const QString clean = readableLine(line);
    if (!clean.trimmed().isEmpty()) lines.append(clean.trimmed());
  }
  return lines;
}

}  // namespace vemba
