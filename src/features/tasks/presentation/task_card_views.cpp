#include "features/tasks/presentation/task_card_views.h"

#include "features/tasks/presentation/task_question_card.h"

namespace vemba {

QWidget* taskQuestionCardFor(const CardViewInput& in) {
  auto withLogin = [in](QString text, bool save, std::optional<QString> username) {
    if (in.callbacks.answerWithSave) in.callbacks.answerWithSave(in.message, std::move(text), save, std::move(username));
  };
  return new TaskQuestionCard(
      in.card, in.busy, [in](QString text) { in.resolve(CardChoice::answer, std::move(text)); }, withLogin);
}

namespace {

// A browser task's question: every question card but a meeting invite (ranked before it).
const CardViewRegistration taskCardViews([](CardViews& views) {
  views.add({.rank = 20,
             .form = ActionCardView::Form::taskQuestion,
             .takes = [](const MessageCard& card, const std::optional<QString>&) { return card.kind == CardKind::question; },
             .build = taskQuestionCardFor});
});

}  // namespace

}  // namespace vemba
