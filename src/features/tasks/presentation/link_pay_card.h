#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "features/conversations/domain/card_rules.h"
#include "features/conversations/domain/message_card.h"
#include "features/tasks/domain/payment_request.h"

namespace vemba {

// A payment through the Link wallet: connect Link or approve in it (the approval address opens
// outside), or decline; once the wallet moves on, the sentence of its status.
class LinkPayCard : public QWidget {
  Q_OBJECT
public:
  using Answer = std::function<void(QString answer)>;

  LinkPayCard(const MessageCard& card, LinkPay link, Answer onAnswer, bool busy, QWidget* parent = nullptr);

  enum class State { needsWallet, awaitingApproval, waiting, settled };
  static State stateOf(const MessageCard& card, const LinkPay& link);
  static bool actionable(State state) { return state == State::needsWallet || state == State::awaitingApproval; }
  static QString caption(State state);
  // The sentence for a payment no longer waiting for the user.
  static QString outcome(const LinkPay& link);
  // The status chip's text and colour for the wallet's own ends; none keeps the card's own.
  static std::optional<CardChip> chip(const LinkPay& link);
  // "$1,234.56".
  static QString money(qint64 cents);
  static QString brand(const QString& text);

private:
  LinkPay link_;
};

}  // namespace vemba
