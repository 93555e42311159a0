/*
 * Builds the card once from a message card and its wallet data, and derives everything shown from
 * a single state worked out up front. A pending card whose wallet needs the user gets the accent
 * frame, a possible countdown and two buttons; otherwise a sentence chosen by the wallet status
 * takes the buttons' place. The static helpers hold the wording and money formatting and touch no
 * widget. Answers leave through the callback, while the approval address is opened directly.
 */
#include "features/tasks/presentation/link_pay_card.h"

#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/platform/url_opener_provider.h"
#include "core/async/fire_and_log.h"
#include "core/text/readable_text.h"
#include "core/widgets/palette_text.h"
#include "features/conversations/presentation/widgets/card_frame.h"
#include "features/conversations/presentation/widgets/card_parts.h"
#include "features/tasks/presentation/hold_countdown.h"
#include "features/tasks/presentation/payment_parts.h"

namespace vemba {

// The card's own status outranks the wallet's: a card no longer pending is settled even if the
// link still says needs_wallet. A pending card with some other wallet status, such as approved, is
// waiting, which offers no buttons.
LinkPayCard::State LinkPayCard::stateOf(const MessageCard& card, const LinkPay& link) {
  if (card.status != CardStatus::pending) return State::settled;
  if (link.status == u"needs_wallet") return State::needsWallet;
  if (link.status == u"pending_approval") return State::awaitingApproval;
  return State::waiting;
}

// Waiting and settled share the neutral default caption.
QString LinkPayCard::caption(State state) {
  switch (state) {
    case State::needsWallet: return QStringLiteral("CONNECT LINK");
    case State::awaitingApproval: return QStringLiteral("APPROVE IN LINK");
    default: return QStringLiteral("VEMBA · LINK");
  }
}

// Raises only the first letter and leaves the rest alone: "visa" becomes "Visa". An empty name
// becomes "Card".
QString LinkPayCard::brand(const QString& text) {
  if (text.isEmpty()) return QStringLiteral("Card");
  return text.left(1).toUpper() + text.mid(1);
}

// Works in whole cents, so no rounding occurs. 123456 splits into 1234 and 56; -5 splits into 0
// and 05 and reads "-$0.05", with the sign before the dollar.
QString LinkPayCard::money(qint64 cents) {
  const bool negative = cents < 0;
  const qint64 whole = (negative ? -cents : cents) / 100;
  const qint64 rest = (negative ? -cents : cents) % 100;
  QString digits = QString::number(whole);
  // Goes from right to left so that each insertion leaves the positions still to come unchanged.
  // "1234567" gets a comma at 4, then at 1, giving "1,234,567"; stopping at 0 keeps "123" from
  // starting with a comma.
  for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, u',');
  return (negative ? QStringLiteral("-$") : QStringLiteral("$")) + digits + u'.' +
         QStringLiteral("%1").arg(rest, 2, 10, QChar(u'0'));
}

// A note on the link replaces every sentence below. A status not matched here, canceled among
// them, ends in the "Withdrawn" sentence, so a new status needs its own line above that one.
QString LinkPayCard::outcome(const LinkPay& link) {
  if (link.note) return *link.note;
  const QString merchant = link.merchant.isEmpty() ? QStringLiteral("the shop") : link.merchant;
  // The last four digits decide whether the card is named at all; a brand without them is dropped.
  // "visa" with "1234" gives " · Visa •••• 1234".
  const QString card = link.cardLast4 ? QStringLiteral(" · ") + (link.cardBrand ? brand(*link.cardBrand) : QStringLiteral("Card")) +
                                            QStringLiteral(" •••• ") + *link.cardLast4
                                      : QString();
  const QString& s = link.status;
  if (s == u"succeeded") return QStringLiteral("Paid ") + link.amountText + QStringLiteral(" at ") + merchant + card;
  if (s == u"approved" || s == u"submitted") return QStringLiteral("Approved — paying…") + card;
  if (s == u"failed") return QStringLiteral("The payment at ") + merchant + QStringLiteral(" didn't go through.");
  if (s == u"denied") return QStringLiteral("You declined. Nothing was charged.");
  if (s == u"expired") return QStringLiteral("The approval timed out. Nothing was charged.");
  if (s == u"requires_action") return QStringLiteral("Link needs one more step from you.");
  if (s == u"pending")
    return QStringLiteral("Pay was pressed, with no confirmation. Check your order email or Link activity.");
  if (s == u"not_ready") return QStringLiteral("Link isn't ready for this account. Finish setup in the Link app.");
  if (s == u"connected") return QStringLiteral("Link connected.");
  if (s == u"not_now") return QStringLiteral("Not now. Nothing was paid.");
  if (s == u"connect_expired") return QStringLiteral("Link wasn't connected in time. Nothing was paid.");
  if (s == u"connect_failed") return QStringLiteral("Link wasn't connected. Nothing was paid.");
  return QStringLiteral("Withdrawn. Nothing was charged.");
}

// The constructor asks for this only on a settled card, so "pending" here is the wallet's status
// and not the card's. Statuses such as succeeded or denied return none.
std::optional<CardChip> LinkPayCard::chip(const LinkPay& link) {
  const QString& s = link.status;
  if (s == u"failed") return CardChip{QStringLiteral("Failed"), ChipTone::danger};
  if (s == u"requires_action" || s == u"not_ready") return CardChip{QStringLiteral("Needs action"), ChipTone::clay};
  if (s == u"pending") return CardChip{QStringLiteral("Check status"), ChipTone::clay};
  if (s == u"canceled") return CardChip{QStringLiteral("Withdrawn"), ChipTone::softFill};
  return std::nullopt;
}

LinkPayCard::LinkPayCard(const MessageCard& card, LinkPay link, Answer onAnswer, bool busy, QWidget* parent)
    : QWidget(parent), link_(std::move(link)) {
  setObjectName(QStringLiteral("link-pay-card"));
  cardHeightForWidth(this);
  // Reads link_, since the link parameter was moved from in the initializer list. Nothing here
  // updates the state later; a changed card needs a new widget.
  const State state = stateOf(card, link_);
  const bool acts = actionable(state);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new CardFrame(acts ? role(&AppPalette::clay) : role(&AppPalette::hairline), this);
  outer->addWidget(frame);
  QVBoxLayout* column = frame->column();
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(0);

  // A waiting card gets no chip, just like one that can be acted on.
  QWidget* statusChip = state == State::settled ? new CardStatusChip(card, chip(link_)) : nullptr;
  column->addWidget(payment_parts::header(acts ? QStringLiteral("pause_circle") : QStringLiteral("payments"),
                                          caption(state), acts, statusChip));
  column->addSpacing(10);
  column->addWidget(payment_parts::text(readableTitle(card.title).trimmed(), 17, 500, role(&AppPalette::ink)));

  // A deadline alone is not enough: once the user has nothing left to do, the countdown is left
  // out.
  if (acts && card.payment && card.payment->expiresAt) {
    column->addSpacing(10);
    column->addWidget(new HoldCountdown(card.payment->expiresAt->toLocalTime(), QStringLiteral("Expires in"),
                                        QStringLiteral("This request has expired")),
                      0, Qt::AlignLeft);
  }
  const QString detail = readableText(card.detail.value_or(QString())).trimmed();
  if (acts && !detail.isEmpty()) {
    column->addSpacing(8);
    column->addWidget(payment_parts::text(detail, 13.5, 400, role(&AppPalette::muted)));
  }

  column->addSpacing(14);
  for (const LinkPayItem& item : link_.items) {
    // A quantity of 1 shows the bare name, while 2 adds " × 2".
    const QString label = item.quantity >= 2 ? item.name + QStringLiteral(" × ") + QString::number(item.quantity) : item.name;
    // Widened to 64 bits before multiplying, so the product is not cut to int. Three items at 450
    // cents read "$13.50".
    column->addWidget(payment_parts::line(label, money(qint64(item.quantity) * item.unitAmount), false,
                                          QStringLiteral("link-pay-item")));
    column->addSpacing(4);
  }
  // The total is the text supplied with the link, not a sum of the lines above.
  column->addWidget(payment_parts::line(QStringLiteral("Total at ") + link_.merchant, link_.amountText, true,
                                        QStringLiteral("link-pay-total"), false));
  column->addSpacing(4);
  if (link_.test) {
    column->addSpacing(6);
    column->addWidget(payment_parts::text(QStringLiteral("Test mode: nothing is charged."), 13.5, 400, role(&AppPalette::muted)));
  }

  column->addSpacing(16);
  if (acts) {
    const bool connect = state == State::needsWallet;
    // Stays empty when there is no approval address; the button is still built, with nothing to
    // run. Unlike declining, opening does not depend on busy.
    std::function<void()> open;
    if (!link_.approvalUrl.isEmpty()) {
      const QString address = link_.approvalUrl;
      open = [this, address] { fireAndLog(openUrlFrom(this, address), QStringLiteral("[tasks] opening Link failed")); };
    }
    std::function<void()> decline;
    // The answer callback is captured by value because the click comes after the constructor has
    // returned. "Not now" and "Decline" both send "cancel"; only their label and object name
    // differ.
    if (!busy && onAnswer) decline = [onAnswer] { onAnswer(QStringLiteral("cancel")); };
    column->addWidget(payment_parts::buttons(
        {connect ? QStringLiteral("Connect") : QStringLiteral("Approve in Link"),
         connect ? QStringLiteral("link-pay-connect") : QStringLiteral("link-pay-approve"), open},
        {connect ? QStringLiteral("Not now") : QStringLiteral("Decline"),
         connect ? QStringLiteral("link-pay-not-now") : QStringLiteral("link-pay-decline"), decline},
        busy));
  } else {
    // Covers waiting as well as settled, so a pending card with an approved wallet reads "Approved
    // — paying…".
    auto* sentence = payment_parts::text(outcome(link_), 13.5, 400, role(&AppPalette::ink, 0.85));
    sentence->setObjectName(QStringLiteral("link-pay-outcome"));
    column->addWidget(sentence);
  }
}

}  // namespace vemba
