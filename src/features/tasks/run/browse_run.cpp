/*
 * Works out what to show for the current browsing run from the conversation, its messages, the
 * latest browser frame and a task snapshot. browseRunFor() first discards a frame or snapshot that
 * predates the run's request, then settles the state, and only then picks the headline and ending,
 * which depend on that state. The functions keep nothing between calls, so the result follows from
 * the arguments alone. The payment card helpers search the same stretch of messages, those after
 * the request.
 */
#include "features/tasks/run/browse_run.h"

#include "features/conversations/domain/thread_items.h"
#include "features/tasks/domain/browser_approval.h"
#include "features/tasks/domain/site_names.h"
#include "features/tasks/domain/task_texts.h"

namespace vemba {

namespace {

// A task or frame may start up to this long before the message that asked for it.
constexpr qint64 kMarginMs = 5000;

// The difference is positive when the time lies earlier than the start: 4 s earlier gives 4000 and
// still belongs to the run, 6 s gives 6000 and does not. Exactly 5000 still belongs.
bool before(const QDateTime& at, const QDateTime& startedAt) { return at.msecsTo(startedAt) > kMarginMs; }

bool finished(BrowseState s) { return !isLiveState(s); }

std::optional<QString> nonEmpty(const QString& text) {
  const QString t = text.trimmed();
  return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// Gives no question when browserApproval() finds none; the caller then falls back to the card's
// title.
std::optional<QString> approvalQuestion(const MessageCard& card, const std::optional<BrowserFrame>& frame) {
  std::optional<BrowserActionTarget> target;
  if (card.action) target = BrowserActionTarget{card.action->host, card.action->url};
  const std::optional<QString> address = frame ? std::optional<QString>(frame->url) : std::nullopt;
  const std::optional<BrowserApproval> approval = browserApproval(target, address, card.detail, card.taskId, card.title);
  return approval ? std::optional<QString>(approval->question) : std::nullopt;
}

}  // namespace

bool isLiveState(BrowseState state) {
  return state == BrowseState::working || state == BrowseState::waiting || state == BrowseState::stopping;
}

bool frameInRun(const std::optional<BrowserFrame>& frame, const std::optional<QDateTime>& startedAt) {
  if (!frame) return false;
  // Without both times there is nothing to compare, so the frame gets the benefit of the doubt.
  if (!frame->at || !startedAt) return true;
  return !before(*frame->at, *startedAt);
}

std::optional<Message> runPaymentCard(const MessageList& messages) {
  const int request = runRequestIndex(messages);
  // Newest first, stopping short of the request, so a payment card from an earlier run is not
  // found.
  for (int i = messages.size() - 1; i > request; --i) {
    const Message& m = messages.at(i);
    if (m.card && m.card->kind == CardKind::payment) return m;
  }
  return std::nullopt;
}

// Looks at the run's newest payment card alone: if that one is settled, an older card still
// pending is not returned.
std::optional<Message> pendingRunPaymentCard(const MessageList& messages) {
  std::optional<Message> card = runPaymentCard(messages);
  if (card && card->card->status == CardStatus::pending) return card;
  return std::nullopt;
}

// Gives no run without a conversation, while the request is local, or when neither a frame nor a
// snapshot belongs to the run.
std::optional<BrowseRun> browseRunFor(const std::optional<Conversation>& conversation,
                                      const std::optional<BrowserFrame>& frameIn, const MessageList& messages,
                                      const std::optional<TaskSnapshot>& snapshotIn, bool stopping, bool stopped) {
  if (!conversation) return std::nullopt;
  const int requestAt = runRequestIndex(messages);
  const Message* request = requestAt >= 0 ? &messages.at(requestAt) : nullptr;
  if (request && request->isLocal()) return std::nullopt;
  const std::optional<QDateTime> startedAt = request ? std::optional<QDateTime>(request->createdAt) : std::nullopt;

  std::optional<TaskSnapshot> snapshot = snapshotIn;
  // An older snapshot describes an earlier run. It has to go before the next steps, which may take
  // a frame from it.
  if (snapshot && startedAt && before(snapshot->task.createdAt, *startedAt)) snapshot.reset();
  std::optional<BrowserFrame> frame = frameInRun(frameIn, startedAt) ? frameIn : std::nullopt;
  if (!frame && snapshot) {
    if (const std::optional<TaskStep> framed = snapshot->lastFramed()) {
      // The last step with a frame stands in for a missing live one; its address falls back to the
      // task's final URL, then to empty text.
      frame = BrowserFrame{*framed->frameId, framed->url.value_or(snapshot->task.finalUrl.value_or(QString())),
                       framed->at, snapshot->task.id, framed->step};
    }
  }
  if (!frame && !snapshot) return std::nullopt;

  // The messages after the request.
  const int from = requestAt + 1;
  // The state to show once the conversation is no longer active. A stop by the user outranks an
  // error message, and only system messages count as errors, so the same words in a reply change
  // nothing.
  BrowseState ending = BrowseState::done;
  if (stopped) {
    ending = BrowseState::stopped;
  } else {
    for (int i = from; i < messages.size(); ++i) {
      const Message& m = messages.at(i);
      if (m.role != MessageRole::system) continue;
      if (m.text.contains(QStringLiteral("stopped because of an error"), Qt::CaseInsensitive) ||
          m.text.contains(QStringLiteral("was interrupted"), Qt::CaseInsensitive)) {
        ending = BrowseState::failed;
        break;
      }
    }
  }

  const ConversationStatus status = conversation->status;
  BrowseState state = status == ConversationStatus::waiting   ? BrowseState::waiting
                      : status == ConversationStatus::working ? BrowseState::working
                                                              : ending;
  if (snapshot) {
    // The task's own state replaces the guess above, with two corrections. A task still marked
    // live in an idle conversation has ended, and a failed task does not end a run whose
    // conversation goes on: failed while working shows as working.
    state = snapshot->task.state();
    if (status == ConversationStatus::idle && isLiveState(state)) state = ending;
    if (state == BrowseState::failed && status != ConversationStatus::idle)
      state = status == ConversationStatus::working ? BrowseState::working : BrowseState::waiting;
  }

  // Points into the messages, so it is good only for the length of this call.
  const MessageCard* pending = nullptr;
  for (int i = messages.size() - 1; i >= from; --i) {
    const auto& card = messages.at(i).card;
    if (card && card->status == CardStatus::pending) {
      pending = &*card;
      break;
    }
  }
  if (status == ConversationStatus::waiting && pending) state = BrowseState::waiting;
  // These two come after the corrections, as they act on the settled state: a stop turns done into
  // stopped but leaves failed alone, and stopping shows only over a live state.
  if (stopped && state == BrowseState::done) state = BrowseState::stopped;
  if (stopping && isLiveState(state)) state = BrowseState::stopping;

  BrowseRun run;
  run.state = state;
  run.frame = frame;
  run.startedAt = startedAt;

  const std::optional<QString> activity =
      conversation->activity ? nonEmpty(*conversation->activity) : std::optional<QString>();
  if (state == BrowseState::waiting && pending) {
    run.headline = pending->kind == CardKind::approval ? approvalQuestion(*pending, frame) : std::nullopt;
    if (!run.headline) run.headline = pending->title;
  } else {
    const bool taskLive = snapshot && isLiveState(snapshot->task.state());
    // From the newest step back, the first one that can be narrated gives the headline.
    if (isLiveState(state) && taskLive) {
      for (auto it = snapshot->steps.crbegin(); it != snapshot->steps.crend() && !run.headline; ++it)
        if (const std::optional<Narration> told = narrateTaskStep(*it)) run.headline = told->text;
    }
    if (!run.headline && isLiveState(state) && snapshot && activity) run.headline = narrateStatus(*activity);
    // Next comes the last timeline entry. Without a snapshot it outranks the conversation's
    // activity, which is then used only if the timeline is empty.
    if (!run.headline) {
      QList<ActivityLine> activityLines;
      for (int i = from; i < messages.size(); ++i)
        if (messages.at(i).role == MessageRole::activity)
          activityLines.append(ActivityLine{messages.at(i).text, messages.at(i).title});
      const QList<TimelineEntry> timeline = timelineEntries(activityLines, snapshot);
      if (!timeline.isEmpty()) run.headline = timeline.last().narration.text;
    }
    if (!run.headline && activity) run.headline = narrateStatus(*activity);
  }

  if (snapshot && finished(state)) {
    const BrowserTask& task = snapshot->task;
    // Reaching payment outranks the other endings. An amount of ₹450 gives "Stopped at the payment
    // page (₹450). Paying is yours to do."; the task's own amount is preferred to the payment's
    // total. A run stopped elsewhere gets no ending text.
    if (task.atPayment()) {
      QString text = QStringLiteral("Stopped at the payment page");
      const std::optional<QString> amount = task.amount ? task.amount : task.payment ? task.payment->total : std::nullopt;
      if (amount) text += QStringLiteral(" (") + *amount + QStringLiteral(")");
      run.ending = text + QStringLiteral(". Paying is yours to do.");
    } else if (state == BrowseState::failed) {
      run.ending = task.summary ? task.summary : task.error;
    } else if (state == BrowseState::done) {
      run.ending = task.summary;
    }
  }

  if (request) run.goal = nonEmpty(request->text);
  // The snapshot's goal serves when there is no request or its text is blank.
  if (!run.goal && snapshot) run.goal = nonEmpty(snapshot->task.goal);
  if (frame) run.host = hostOf(frame->url);
  run.taskId = snapshot ? std::optional<QString>(snapshot->task.id) : frame ? frame->taskId : std::nullopt;
  // The payment is passed on only once the run has finished, not while it is live.
  if (snapshot && finished(state)) run.payment = snapshot->task.payment;
  if (snapshot) run.elapsed = snapshot->task.elapsed;
  return run;
}

}  // namespace vemba
