#pragma once

#include <QList>
#include <QString>

#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "features/calls/domain/phone_call.h"
#include "features/conversations/domain/conversation.h"
#include "features/foryou/domain/foryou_card.h"

class QWidget;

namespace vemba {

// The card of an open call question at the front of the For You deck: titled by the call's chat ("New
// chat" when its title is blank), one action per option (a skip answer dismisses; the first other option
// is primary, the rest secondary).
ForYouCard callQuestionCard(const Conversation& conversation, const CallQuestion& question);

struct CallQuestionCard {
  ForYouCard card;
  QString conversationId;
  bool operator==(const CallQuestionCard&) const = default;
};

// The open questions of the calls whose chat needs the user, not yet answered here, in chat order. It
// loads those calls (and keeps them current, summary wait included) while it is watched.
extern const Provider<QList<CallQuestionCard>> callQuestionCardsProvider;

// Sends one answer to a call question as the answer of the card with the question's id. A skip leaves
// every view at once and comes back when the answer fails; another answer leaves once it was taken and
// then opens the call's chat, when one is given. A failure is shown while `context` lasts.
QCoro::Task<> answerCallQuestion(QWidget* context, QString answer, QString questionId,
                                 std::optional<QString> conversationId);
// A For You card's answer: the given one, else the label of its first dismissing action, else "Skip".
QCoro::Task<> answerCallCard(QWidget* context, ForYouCard card, std::optional<QString> answer = std::nullopt);
// Opens the chat of a call question card; nothing when the card has none.
void openCallCard(QWidget* context, const ForYouCard& card);

}  // namespace vemba
