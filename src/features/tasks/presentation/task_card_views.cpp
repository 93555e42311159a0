/*
 * Builds the widgets for question and payment cards and registers both builders, each with a rank,
 * a form and a test on the card's kind. A plain answer goes back through the input's resolve as an
 * answer choice. An answer that may carry a login goes to answerWithSave with the message, and is
 * dropped when that callback is not set.
 */
#include "features/tasks/presentation/task_card_views.h"

#include "features/tasks/presentation/payment_card.h"
#include "features/tasks/presentation/task_question_card.h"

namespace vemba {

QWidget* taskQuestionCardFor(const CardViewInput& in) {
  // The input is captured by value, here and in the payment builder, because the card calls these
  // lambdas long after the reference passed in has gone.
  auto withLogin = [in](QString text, bool save, std::optional<QString> username) {
    if (in.callbacks.answerWithSave) in.callbacks.answerWithSave(in.message, std::move(text), save, std::move(username));
  };
  return new TaskQuestionCard(
      in.card, in.busy, [in](QString text) { in.resolve(CardChoice::answer, std::move(text)); }, withLogin, nullptr,
      in.callbacks.container);
}

namespace {

// A browser task's question: every question card but a meeting invite (ranked before it); a payment.
const CardViewRegistration taskCardViews([](CardViews& views) {
  views.add({.rank = 20,
             .form = ActionCardView::Form::taskQuestion,
             .takes = [](const MessageCard& card, const std::optional<QString>&) { return card.kind == CardKind::question; },
             .build = taskQuestionCardFor});
  views.add({.rank = 40,
             .form = ActionCardView::Form::payment,
             .takes = [](const MessageCard& card, const std::optional<QString>&) { return card.kind == CardKind::payment; },
             .build = [](const CardViewInput& in) -> QWidget* {
               return payment_card::build(
                   in.card, [in](QString answer) { in.resolve(CardChoice::answer, std::move(answer)); }, in.busy,
                   in.callbacks.container);
             }});
});

}  // namespace

}  // namespace vemba
