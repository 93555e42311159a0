/*
 * Draws a conversation's browser run as a LiveTaskCard in two places, the thread and Home. Both
 * widgets hold a Watcher whose callback gathers the run through readRun(), turns it into
 * LiveTaskCardInputs and passes those to the card. The thread card is told from outside whether
 * the run is stopping and reports changes with runChanged. Home's card keeps its own stopping
 * flag, cancels the task and the conversation itself, and reports through a callback whether it
 * has a live run to show.
 */
#include "features/tasks/run/run_cards.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/container/watcher.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/router.h"
#include "core/widgets/run_for.h"
#include "core/widgets/vemba_toast.h"
#include "features/browser/presentation/frame_providers.h"
#include "features/conversations/domain/thread_items.h"
#include "features/conversations/presentation/thread/thread_live_card.h"
#include "features/conversations/presentation/thread_notifier.h"
#include "features/tasks/data/browser_task_notifier.h"
#include "features/tasks/run/browse_run.h"
#include "features/tasks/run/live_task_card.h"

namespace vemba {

namespace {

// The run of a conversation as its thread state, newest frame and task give it.
struct RunInputs {
  std::optional<BrowseRun> run;
  MessageList messages;
};

// `stoppedRun`: the id of the request of the run the user stopped; a later request is a new run.
RunInputs readRun(Watcher& watcher, const QString& id, bool stopping,
                  const std::optional<QString>& stoppedRun = std::nullopt) {
  RunInputs in;
  const ThreadState state = watcher.watch(threadLayoutProvider(id));
  const std::optional<BrowserFrame> frame = watcher.watch(browserFrameProvider(id));
  // Until a frame is known the server is asked once for the newest.
  if (!frame) watcher.watch(latestFrameProvider(id));
  const std::optional<TaskSnapshot> snapshot = watcher.watch(browserTaskProvider(id));
  in.messages = state.messages;
  const int request = runRequestIndex(state.messages);
  // The index is negative when no message asked for a run, so it is tested before at(). Comparing
  // ids rather than keeping a plain flag lets the stop lapse once a newer request is found.
  const bool stopped = stoppedRun && request >= 0 && state.messages.at(request).id == *stoppedRun;
  in.run = browseRunFor(state.conversation, frame, state.messages, snapshot, stopping, stopped);
  return in;
}

// The card in the thread, under the message that asked for the run.
class ThreadRunCard : public ThreadLiveCard {
public:
  ThreadRunCard(Container& container, QString id, ThreadLiveCardActions actions, QWidget* parent)
      : ThreadLiveCard(parent), id_(std::move(id)), actions_(std::move(actions)), watcher_(this, [this] { rebuild(); }, &container) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    card_ = new LiveTaskCard(container, [this] { if (actions_.open) actions_.open(); },
                             [this] { if (actions_.stop) actions_.stop(); },
                             [this] {
                               // payCard_ is read at the click, so the press goes to the payment
                               // card found by the latest rebuild, and does nothing when none
                               // waits.
                               if (payCard_ && actions_.reveal) actions_.reveal(*payCard_);
                             },
                             this);
    column->addWidget(card_);
    // rebuild() draws into card_, so this has to come after the card is made.
    watcher_.rebuildNow();
  }
  bool hasRun() const override { return run_.has_value(); }
  int runRequest() const override { return request_; }
  void setStop(bool stopping, const std::optional<QString>& stoppedRun) override {
    if (stopping == stopping_ && stoppedRun == stoppedRun_) return;
    stopping_ = stopping;
    stoppedRun_ = stoppedRun;
    watcher_.rebuildNow();
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return card_->heightForWidth(width); }

private:
  void rebuild() {
    const RunInputs in = readRun(watcher_, id_, stopping_, stoppedRun_);
    request_ = runRequestIndex(in.messages);
    const std::optional<Message> pending = pendingRunPaymentCard(in.messages);
    payCard_ = pending ? std::optional<QString>(pending->id) : std::nullopt;
    // Compared before run_ is overwritten below. A run that appears, goes away or differs from the
    // last one counts as a change.
    const bool changed = in.run.has_value() != run_.has_value() || (in.run && run_ && !(*in.run == *run_));
    run_ = in.run;
    // Without a run the card keeps its last drawing; the owner learns from hasRun() that there is
    // nothing to show.
    if (run_) {
      LiveTaskCardInputs inputs = LiveTaskCardInputs::of(*run_);
      // The payment: the run's own without a payment card, the pending card's while one waits.
      if (runPaymentCard(in.messages)) inputs.payment = pending ? pending->card->payment : std::nullopt;
      inputs.payable = pending.has_value();
      card_->show(inputs);
    }
    // Sent last, so that a handler calling hasRun() or runRequest() reads the new values.
    if (changed) emit runChanged();
  }

  QString id_;
  ThreadLiveCardActions actions_;
  Watcher watcher_;
  LiveTaskCard* card_;
  std::optional<BrowseRun> run_;
  std::optional<QString> payCard_;
  int request_ = -1;
  bool stopping_ = false;
  std::optional<QString> stoppedRun_;
};

ThreadLiveCard* makeThreadRunCard(Container& container, const QString& id, ThreadLiveCardActions actions,
                                  QWidget* parent) {
  return new ThreadRunCard(container, id, std::move(actions), parent);
}

// Constructed during static initialization, it passes the factory on by pointer, so the thread can
// make the card without naming its class.
const ThreadLiveCardRegistration threadRunCards(&makeThreadRunCard);

// Home's card: live runs only; open and pay go to the thread.
class HomeRunCard : public QScrollArea {
public:
  HomeRunCard(Container& container, QString id, std::function<void(bool)> shown, QWidget* parent)
      : QScrollArea(parent), id_(std::move(id)), shown_(std::move(shown)), watcher_(this, [this] { rebuild(); }, &container) {
    setObjectName(QStringLiteral("home-live-task"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 12, 20, 12);
    auto toThread = [this] {
      // The router is looked up at the click, when the card has its place in the widget tree;
      // without a router the click does nothing.
      if (Router* router = Router::of(this)) router->go(AppRoutes::thread(id_));
    };
    card_ = new LiveTaskCard(container, toThread, [this] { stop(); }, toThread, content);
    column->addWidget(card_);
    // The scroll area stretches its content to the viewport, so this takes the spare height and
    // keeps the card at the top.
    column->addStretch();
    setWidget(content);
    // A missing conversation counts as idle. Reaching idle ends the stopping state begun by
    // stop(), which has no success handler of its own that would clear it. A status change also
    // refreshes the task, but not before the first rebuild has asked for it.
    watcher_.listen(threadProvider(id_).select([](const ThreadState& s) {
                      return s.conversation ? s.conversation->status : ConversationStatus::idle;
                    }),
                    [this](ConversationStatus status) {
                      if (status == ConversationStatus::idle && stopping_) {
                        stopping_ = false;
                        watcher_.scheduleRebuild();
                      }
                      if (asked_) watcher_.read(browserTaskProvider(id_).notifier())->refreshSoon();
                    });
    // This may call `shown` before the constructor returns, so that callback must not count on
    // having the new widget's pointer yet.
    watcher_.rebuildNow();
  }

private:
  void rebuild() {
    const RunInputs in = readRun(watcher_, id_, stopping_);
    if (!asked_) {
      // Set before the call is queued, so later rebuilds don't ask again. Queuing lets the current
      // rebuild finish reading its providers before the refresh touches one of them.
      asked_ = true;
      QPointer<HomeRunCard> self(this);
      QMetaObject::invokeMethod(this, [self] {
        if (self) self->watcher_.read(browserTaskProvider(self->id_).notifier())->refreshSoon();
      }, Qt::QueuedConnection);
    }
    const bool live = in.run && isLiveState(in.run->state);
    if (live) {
      LiveTaskCardInputs inputs = LiveTaskCardInputs::of(*in.run);
      const std::optional<Message> pending = pendingRunPaymentCard(in.messages);
      // Without a waiting payment card the run's own payment, if it has one, stays in the inputs.
      if (pending) inputs.payment = pending->card->payment;
      inputs.payable = pending.has_value();
      card_->show(inputs);
    }
    // Reported on each rebuild, not just on a change, so the receiver must accept the same value
    // repeatedly.
    if (shown_) shown_(live);
  }

  void stop() {
    // Set and drawn before the requests go out, so the card shows the stop at once. A failed task
    // cancel doesn't alter the card; a failed conversation stop takes the stopping state back and
    // shows the error.
    stopping_ = true;
    watcher_.rebuildNow();
    fireAndLog(watcher_.read(browserTaskProvider(id_).notifier())->cancel(), QStringLiteral("home run cancel"));
    QPointer<HomeRunCard> self(this);
    runFor(this, watcher_.read(threadProvider(id_).notifier())->stop(), nullptr, [self](std::exception_ptr error) {
      // The answer can arrive after the card is gone.
      if (!self) return;
      self->stopping_ = false;
      self->watcher_.rebuildNow();
      showError(self, error);
    });
  }

  QString id_;
  std::function<void(bool)> shown_;
  Watcher watcher_;
  LiveTaskCard* card_;
  bool asked_ = false;
  bool stopping_ = false;
};

}  // namespace

QWidget* makeHomeRunCard(Container& container, const QString& conversationId, std::function<void(bool)> shown,
                         QWidget* parent) {
  return new HomeRunCard(container, conversationId, std::move(shown), parent);
}

}  // namespace vemba
