/*
 * Turns open call questions into For You cards and sends their answers. The provider joins call
 * conversations, their loaded calls and the set of ids answered here. A card carries its
 * question's id, which is enough to send an answer, while its chat is looked up in the provider
 * again. Answers from the call page and from the deck both go through answerCallQuestion(), which
 * writes the answered set and so makes the provider drop the card. A static registration at the
 * end hands the functions to the deck.
 */
#include "features/calls/pages/call_questions.h"

#include <QPointer>
#include <QWidget>

#include "core/analytics/analytics_provider.h"
#include "core/analytics/track_product_event.h"
#include "core/async/fire_and_log.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/router.h"
#include "core/widgets/vemba_toast.h"
#include "features/calls/domain/call_words.h"
#include "features/calls/presentation/calls_notifier.h"
#include "features/conversations/data/conversations_api.h"
#include "features/conversations/presentation/conversations_notifier.h"
#include "features/foryou/presentation/foryou_lead_cards.h"

namespace vemba {

namespace {

// Adding an id twice or removing an absent one leaves the set as it was, so callers need not check
// first.
void setAnswered(const std::shared_ptr<StateController<QSet<QString>>>& answered, const QString& id, bool in) {
  answered->update([&](QSet<QString> ids) {
    if (in)
      ids.insert(id);
    else
      ids.remove(id);
    return ids;
  });
}

// Works only while the card is still in the provider: once its question counts as answered, there
// is no chat to find.
std::optional<QString> chatOf(Container& container, const QString& cardId) {
  for (const CallQuestionCard& pair : container.read(callQuestionCardsProvider))
    if (pair.card.id == cardId) return pair.conversationId;
  return std::nullopt;
}

}  // namespace

ForYouCard callQuestionCard(const Conversation& conversation, const CallQuestion& question) {
  ForYouCard card;
  card.id = question.id;
  card.category = ForYouCategory::other;
  card.status = ForYouStatus::needsYou;
  card.title = conversation.title.trimmed().isEmpty() ? QStringLiteral("New chat") : conversation.title;
  card.body = question.question;
  card.kind = QStringLiteral("call_question");
  card.homeRows = 2;
  // Found in a pass of its own, so the second loop can style by comparing texts. When every option
  // is a skip answer it stays empty and no action is primary; a question without options gives a
  // card without actions.
  std::optional<QString> lead;
  for (const QString& option : question.options)
    if (!isSkipAnswer(option)) {
      lead = option;
      break;
    }
  for (const QString& option : question.options) {
    ForYouAction action;
    // The option's text serves as both id and label, and the label is what goes out as the answer.
    action.id = option;
    action.label = option;
    action.style = isSkipAnswer(option) ? ForYouActionStyle::dismiss
                   : option == lead     ? ForYouActionStyle::primary
                                        : ForYouActionStyle::secondary;
    card.actions.append(action);
  }
  return card;
}

const Provider<QList<CallQuestionCard>> callQuestionCardsProvider =
    Provider<QList<CallQuestionCard>>("callQuestionCardsProvider", [](Ref& ref) {
      const QSet<QString> answered = ref.watch(answeredCallQuestionsProvider);
      const AsyncValue<QList<Conversation>> conversations = ref.watch(conversationsProvider);
      QList<CallQuestionCard> cards;
      if (!conversations.hasValue()) return cards;
      for (const Conversation& conversation : *conversations.value()) {
        // Tested before the watch below, so calls whose chat needs nothing are not watched from
        // here, and callId is known to be set when it is dereferenced.
        if (conversation.kind != ConversationKind::call || !conversation.callId || conversation.needsYou < 1) continue;
        const AsyncValue<PhoneCall> call = ref.watch(callProvider(*conversation.callId));
        // A call without a value yet is passed over; the watch runs this again when one arrives.
        if (!call.hasValue()) continue;
        for (const CallQuestion& question : call.value()->questions)
          if (question.open && !answered.contains(question.id))
            cards.append(CallQuestionCard{callQuestionCard(conversation, question), conversation.id});
      }
      return cards;
    }).autoDispose();

QCoro::Task<> answerCallQuestion(QWidget* contextRaw, QString answer, QString questionId,
                                 std::optional<QString> conversationId) {
  // Widgets can go away during the wait, so they are held through QPointer and tested afterwards.
  // What the rest needs from the container is read now, and the shared pointers keep it alive.
  QPointer<QWidget> context(contextRaw);
  Container* container = Container::find(contextRaw);
  if (!container) co_return;
  QPointer<Router> router(Router::of(contextRaw));
  auto answered = container->read(answeredCallQuestionsProvider.notifier());
  std::shared_ptr<ConversationsApi> api = container->read(conversationsApiProvider);
  std::shared_ptr<Analytics> analytics = container->read(analyticsProvider);

  const bool skipped = isSkipAnswer(answer);
  if (skipped) setAnswered(answered, questionId, true);
  std::exception_ptr failure;
  try {
    QCoro::Task<Message> resolved = api->resolveCard(questionId, CardChoice::answer, answer);
    co_await std::move(resolved);
  } catch (...) {
    // Kept instead of passed on: a failure ends in the rollback and message below, and the task
    // itself finishes normally.
    failure = std::current_exception();
  }
  if (failure) {
    if (skipped) setAnswered(answered, questionId, false);
    if (context) showError(context.data(), failure);
    co_return;
  }
  Json properties = Json::object();
  properties["when"] = "after_call";
  properties["skipped"] = skipped;
  // Reached only after the answer was taken, so failed tries are not counted.
  track(*analytics, QStringLiteral("call_question_answered"), std::move(properties));
  if (skipped) co_return;
  setAnswered(answered, questionId, true);
  // Without a chat or a living router the answer still stands and nothing opens.
  if (conversationId && router) fireAndLog(router->push(AppRoutes::thread(*conversationId)), QStringLiteral("call question chat"));
}

QCoro::Task<> answerCallCard(QWidget* context, ForYouCard card, std::optional<QString> answer) {
  Container* container = Container::find(context);
  if (!container) co_return;
  QString text = QStringLiteral("Skip");
  if (answer) {
    text = *answer;
  } else {
    for (const ForYouAction& action : card.actions)
      if (action.style == ForYouActionStyle::dismiss) {
        // The label has to be the option's own text, because answerCallQuestion() decides by the
        // text alone whether this is a skip.
        text = action.label;
        break;
      }
  }
  // The chat is looked up while the arguments are built, before a skip can take the card off the
  // provider.
  QCoro::Task<> answered = answerCallQuestion(context, text, card.id, chatOf(*container, card.id));
  co_await std::move(answered);
}

void openCallCard(QWidget* context, const ForYouCard& card) {
  Container* container = Container::find(context);
  Router* router = Router::of(context);
  if (!container || !router) return;
  if (const std::optional<QString> chat = chatOf(*container, card.id))
    fireAndLog(router->push(AppRoutes::thread(*chat)), QStringLiteral("call question chat"));
}

namespace {

QList<ForYouCard> leadCards(Ref& ref) {
  QList<ForYouCard> cards;
  for (const CallQuestionCard& pair : ref.watch(callQuestionCardsProvider)) cards.append(pair.card);
  return cards;
}

QCoro::Task<> answerLead(QWidget* context, ForYouCard card, std::optional<ForYouAction> action) {
  // No action becomes no answer, which answerCallCard() turns into the card's dismissing one.
  QCoro::Task<> answered = answerCallCard(context, card, action ? std::optional<QString>(action->label) : std::nullopt);
  co_await std::move(answered);
}

// The open call questions lead the For You deck.
const ForYouLeadRegistration callQuestionLeads(ForYouLeadSource{leadCards, answerLead, openCallCard});

}  // namespace

}  // namespace vemba
