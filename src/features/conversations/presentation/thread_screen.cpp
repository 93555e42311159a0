/*
 * Shows one conversation as a page, in a chat or a group layout, and doubles as home when its id
 * is empty. The constructor builds the widgets and callbacks once; after that rebuild() reads the
 * providers, keeps the state in shown_, picks the body and turns the messages into keyed,
 * versioned rows. The list asks fillRow() for a row's content, which reads what rebuild() left
 * behind, so those members have to be current before the keys are handed over. Streamed text takes
 * a shorter path through onThread(), which refreshes a single row without a rebuild. User actions
 * go out to the thread's notifier, or to the new chat's notifier on home, and come back as
 * provider state.
 */
#include "features/conversations/presentation/thread_screen.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/router.h"
#include "core/ui/accessibility.h"
#include "core/widgets/run_for.h"
#include "core/ui/virtual_list.h"
#include "core/utils/debug_log.h"
#include "core/utils/error_text.h"
#include "core/widgets/error_view.h"
#include "core/widgets/go_back.h"
#include "core/widgets/loading_view.h"
#include "core/widgets/vemba_toast.h"
#include "features/calls/presentation/call_mode.h"
#include "features/conversations/presentation/conversation_actions.h"
#include "features/conversations/presentation/new_chat_notifier.h"
#include "features/conversations/presentation/thread/thread_live_card.h"
#include "features/conversations/presentation/thread/thread_watches.h"
#include "features/conversations/presentation/widgets/chat_connect.h"
#include "features/conversations/presentation/widgets/delivering_to.h"
#include "features/conversations/presentation/thread/thread_autoscroll.h"
#include "features/conversations/presentation/thread/thread_composer_seam.h"
#include "features/conversations/presentation/thread/thread_rows.h"
#include "features/conversations/presentation/thread/group_tabs.h"
#include "features/conversations/presentation/thread/thread_frame.h"
#include "features/conversations/presentation/thread/thread_top_bars.h"
#include "features/conversations/presentation/thread_stall_notifier.h"
#include "features/conversations/presentation/widgets/action_card_view.h"
#include "features/conversations/presentation/widgets/assistant_thinking.h"
#include "features/conversations/presentation/widgets/connect_card_actions.h"
#include "features/conversations/domain/thread_items.h"
#include "features/settings/presentation/offline_message.h"
#include "features/tasks/data/browser_task_notifier.h"

namespace vemba {

namespace {

// The box's layout reparents both widgets to the box, so the parent they were created with is only
// temporary.
QWidget* column(QWidget* top, QWidget* bottom, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(top);
  layout->addWidget(bottom);
  return box;
}

}  // namespace

// The callbacks capture this and read members such as autoscroll_ when they run, which is why some
// can be written before those members exist. The first rebuildNow() has no such freedom: it
// touches the bars, composer, body, hint and autoscroll, so it must stay after all of them have
// been created.
ThreadScreen::ThreadScreen(Container& container, Router* router, QString conversationId, ThreadLayout layout,
                           bool atStart, QWidget* parent)
    : QWidget(parent),
      id_(std::move(conversationId)),
      layout_(layout),
      atStart_(atStart),
      router_(router),
      watcher_(this, [this] { rebuild(); }, &container) {
  setObjectName(QStringLiteral("thread-screen"));
  const bool group = layout_ == ThreadLayout::group;

  QWidget* top = nullptr;
  // Either topBar_ or header_ is created, never both. Later code tells the layouts apart by
  // testing header_ and uses topBar_, orb_ and tabBar_ without a check when it is null.
  if (group) {
    topBar_ = new GroupTopBar([this] { goBack(this, QStringLiteral("/intents")); }, [this] { stop(true); },
                              [this] { openActions(); }, this);
    orb_ = new WorkingOrbRow(this);
    orb_->hide();
    top = column(topBar_, orb_, this);
  } else {
    header_ = new ThreadHeader([this] { goBack(this, QStringLiteral("/")); }, [this] { stop(true); }, this);
    // Where deliveries go, under the header.
    auto* delivering = new QWidget(this);
    auto* deliveringRow = new QVBoxLayout(delivering);
    deliveringRow->setContentsMargins(20, 4, 20, 6);
    deliveringRow->addWidget(new DeliveringTo(container, delivering));
    top = column(header_, delivering, this);
  }

  auto* bodyHost = new QWidget(this);
  body_ = new QStackedLayout(bodyHost);
  loading_ = new LoadingView(bodyHost);
  list_ = new VirtualList(bodyHost);
  // Reversed, row 0 is the newest entry. rebuild() hands over the keys in that order and fillRow()
  // turns the index back.
  list_->setReversed(true);
  list_->setSpacing(18);
  list_->setEstimatedRowHeight(48);
  list_->setPadding(QMargins(20, 8, 20, 28));
  list_->setObjectName(QStringLiteral("thread-list"));
  setAccessibleRole(list_, QAccessible::List, QStringLiteral("Messages"));
  // The list paints the page behind its rows and its own fades: with nothing over it, a scroll or a
  // growing answer moves its pixels instead of painting it all again ("Jump to latest", shown over it
  // while scrolled back, turns that off).
  list_->setBackground([](const QWidget* w) { return AppPalette::of(w).background; });
  list_->setEdgeFades(ThreadFrame::kTopFade, ThreadFrame::kBottomFade);
  CardCallbacks callbacks;
  callbacks.resolve = [this](const Message& m, CardChoice choice, std::optional<QString> answer) {
    std::function<void(std::exception_ptr)> onError;
    if (m.card && m.card->kind == CardKind::connect) {
      // The card is copied into the handler because the message reference may be gone by the time
      // the request fails. Cards of other kinds pass an empty handler.
      onError = [this, card = *m.card](std::exception_ptr error) {
        debugLog(
            QStringLiteral("[apps] skipConnect %1 failed: %2").arg(card.toolkit.value_or(QString()), errorText(error)));
        VembaToast::error(this, skipConnectFailureText(error, connectCardAppName(card)));
      };
    }
    runFor(this, thread()->resolveCard(m, choice, std::move(answer)), nullptr, std::move(onError));
  };
  callbacks.answerWithSave = [this](const Message& m, QString answer, bool save, std::optional<QString> username) {
    runFor(this, thread()->resolveCard(m, CardChoice::answer, std::move(answer), save, std::move(username)));
  };
  callbacks.handBack = [this](const Message& m) { runFor(this, thread()->handBack(m)); };
  callbacks.connect = [this](const Message& m, QString url) { openConnectCardUrl(this, m, url); };
  callbacks.container = &container;
  callbacks.edit = [this] { startEditing(); };
  callbacks.openBrowser = [this] {
    const QString location = layout_ == ThreadLayout::group ? AppRoutes::intentBrowser(id_) : AppRoutes::browser(id_);
    if (router_) fireAndLog(router_->push(location), QStringLiteral("open browser"));
  };
  CardBuilder cards = actionCardBuilder(callbacks);
  // Kept as a member as well, so the handled tab in rebuild() builds its cards with the same
  // callbacks as the list rows.
  cards_ = cards;
  // Home (no conversation yet): the first message starts a chat, then its thread replaces home.
  auto startChat = [this](QCoro::Task<std::optional<QString>> started) {
    // A missing or empty id means there is no thread to open, so home stays and shows whatever
    // state the new chat is in.
    runFor(this, std::move(started), [this](std::optional<QString> id) {
      if (id && !id->isEmpty())
        if (router_) router_->go(AppRoutes::thread(*id));
    });
  };
  auto retry = [this, startChat](const Message& m) {
    // On home the message is not passed along: the new chat holds a single message, and its
    // notifier retries that one.
    if (id_.isEmpty()) return startChat(watcher_.read(newChatProvider.notifier())->retry());
    fireAndLog(thread()->retry(m), QStringLiteral("thread retry"));
  };
  auto loadOlder = [this] { fireAndLog(thread()->loadOlder(), QStringLiteral("thread load older")); };
  // Rows made by this factory are the ones handed to fillRow(), which is what makes its
  // static_cast to ThreadEntryRow valid.
  list_->setRows([this, cards, retry, loadOlder](
                     int, QWidget* parent) { return new ThreadEntryRow(layout_, cards, retry, loadOlder, parent); },
                 [this](QWidget* row, int index) { fillRow(row, index); });
  body_->addWidget(loading_);
  body_->addWidget(list_);
  // Without a conversation or a registered maker, live_ stays null, so code that uses the card
  // tests it first.
  if (!id_.isEmpty() && threadLiveCardMaker()) {
    ThreadLiveCardActions actions;
    actions.open = callbacks.openBrowser;
    actions.stop = [this] { stop(false); };
    actions.reveal = [this](const QString& messageId) {
      // In the group layout the card's message is reached by switching tabs, not by scrolling the
      // list.
      if (layout_ == ThreadLayout::group) return selectTab(GroupTab::handled);
      autoscroll_->reveal(messageId);
    };
    live_ = threadLiveCardMaker()(container, id_, std::move(actions), this);
    live_->hide();
    connect(live_, &ThreadLiveCard::runChanged, this, [this] {
      // The card changes outside the watched providers. The raised number makes versionOf() report
      // its row as changed, and the scheduled rebuild also picks up whether the card has a run at
      // all.
      ++liveVersion_;
      watcher_.scheduleRebuild();
    });
  }
  if (group) {
    handled_ = new BeingHandledView(bodyHost);
    body_->addWidget(handled_);
  }

  composer_ = makeThreadComposer(container, id_, this);
  connect(composer_, &ThreadComposerSlot::sendRequested, this,
          [this, startChat](const QString& text, const QList<MediaRef>& media) {
            // Sending finishes an edit first, so the composer is back to its normal look before
            // the message goes out.
            endEditing();
            if (id_.isEmpty()) return startChat(watcher_.read(newChatProvider.notifier())->start(text, media));
            fireAndLog(thread()->send(text, media), QStringLiteral("thread send"));
          });
  connect(composer_, &ThreadComposerSlot::voiceRequested, this, [this, startChat](const VoiceTranscript& transcript) {
    endEditing();
    if (id_.isEmpty()) return startChat(watcher_.read(newChatProvider.notifier())->startVoice(transcript.take()));
    fireAndLog(thread()->sendVoice(transcript.take()), QStringLiteral("thread voice send"));
  });
  connect(composer_, &ThreadComposerSlot::focusLost, this, [this] {
    if (editing_) endEditing();
  });

  QWidget* bottom = composer_;
  if (group) {
    tabBar_ = new GroupTabBar([this](GroupTab tab) { selectTab(tab); }, this);
    bottom = column(tabBar_, composer_, this);
  }

  auto* frame = new ThreadFrame(top, bodyHost, bottom, this);
  frame_ = frame;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);

  // The callback removes the opacity effect installed further down for atStart_, which makes the
  // list visible; Qt deletes the effect when it is replaced by null.
  autoscroll_ = new ThreadAutoscroll(
      list_, atStart_, [this] { list_->setGraphicsEffect(nullptr); }, this);
  jump_ = new JumpToLatestButton([this] { autoscroll_->jumpToLatest(); });
  jump_->hide();
  frame->addOverlay(jump_, Qt::AlignBottom, 24);
  hint_ = new ReconnectingHint;
  frame->addOverlay(hint_, Qt::AlignTop, 8);
  replyStatus_ = new SpokenStatus(this);
  connect(autoscroll_, &ThreadAutoscroll::awayChanged, this,
          [this](bool away) { jump_->setVisible(away && showsList()); });
  if (atStart_) {
    // Nothing shows until the list stands at its oldest loaded message.
    auto* hidden = new QGraphicsOpacityEffect(list_);
    hidden->setOpacity(0);
    list_->setGraphicsEffect(hidden);
  }
  // This listener sees the full thread state, streamed text included, while rebuild() watches the
  // layout state, which changes with the revision. Together they keep a growing answer from
  // rebuilding the page.
  watcher_.listen(threadProvider(id_), [this](const ThreadState& next) { onThread(next); });
  watcher_.rebuildNow();
  if (!id_.isEmpty()) ThreadWatches::registered().attach(this, container, id_);
  // Marked in the next turn, so the screen it replaces has cleared its own mark first.
  QTimer::singleShot(0, this, [this] {
    // The container is remembered so the destructor can clear the mark through it. If the screen
    // is destroyed before this turn comes, the timer does not fire, marked_ stays null and there
    // is nothing to clear.
    marked_ = &watcher_.container();
    marked_->read(openConversationIdProvider.notifier())->setState(std::optional<QString>(id_));
  });
}

ThreadScreen::~ThreadScreen() {
  // The live card may be lent to a row of the list: it goes first, while everything it watches is there.
  delete live_;
  // Cleared only while it still holds this conversation: another thread may have opened since.
  if (!marked_) return;
  auto controller = marked_->read(openConversationIdProvider.notifier());
  if (controller->state() == std::optional<QString>(id_)) controller->setState(std::nullopt);
}

// Read and not watched, so calling an action does not subscribe the screen to the full thread
// state.
std::shared_ptr<ThreadNotifier> ThreadScreen::thread() { return watcher_.read(threadProvider(id_).notifier()); }

bool ThreadScreen::showsList() const { return body_->currentWidget() == list_; }

void ThreadScreen::selectTab(GroupTab tab) {
  if (tab_ == tab) return;
  tab_ = tab;
  // tab_ is a plain member that no provider reports, so the rebuild is asked for by hand. The same
  // goes for editing_ and stopping_.
  watcher_.rebuildNow();
}

void ThreadScreen::startEditing() {
  editing_ = true;
  // Saying what to change is typed: a call would take the words as a call request.
  const auto callMode = callModeProvider(std::optional<QString>(id_));
  // Checked first, so that ending a call does not create the call mode just to end it.
  if (watcher_.container().exists(callMode)) watcher_.read(callMode.notifier())->end();
  composer_->focusField();
  watcher_.rebuildNow();
}

void ThreadScreen::endEditing() {
  if (!editing_) return;
  editing_ = false;
  watcher_.rebuildNow();
}

// Sums up what can change at the end of the thread without a new message, for autoscroll to
// compare. A status numbered 1 with the activity "Reading mail" gives "1|Reading mail"; the same
// status without an activity gives "1|". With no conversation the result is a null string.
QString ThreadScreen::tail() const {
  if (!shown_.conversation) return QString();
  return QString::number(static_cast<int>(shown_.conversation->status)) + QLatin1Char('|') +
         shown_.conversation->activity.value_or(QString());
}

void ThreadScreen::openActions() {
  if (!shown_.conversation) return;
  // The deletion may be reported after this screen is gone, so the callback holds a guarded
  // pointer instead of this.
  QPointer<ThreadScreen> self(this);
  auto deleted = [self] {
    if (!self) return;
    self->deletedSeen_ = true;  // the user's own delete needs no notice
    self->leaveTo(QStringLiteral("/intents"));
  };
  fireAndLog(showConversationActions(this, *shown_.conversation, deleted), QStringLiteral("intent actions"));
}

// The router's page may be this widget or a wrapper around it, so ancestors count too. Without a
// router or a current page the answer is false, which means a true result also proves router_ is
// set.
bool ThreadScreen::isCurrentRoute() const {
  QWidget* page = router_ ? router_->currentPage() : nullptr;
  return page && (page == this || page->isAncestorOf(this));
}

// The queued call is tied to this object: if the screen is destroyed first, Qt drops it and no
// navigation happens.
void ThreadScreen::leaveTo(const QString& location) {
  // After this turn: going elsewhere removes this screen.
  QMetaObject::invokeMethod(
      this,
      [this, location] {
        if (router_) router_->go(location);
      },
      Qt::QueuedConnection);
}

// Stops the run and, with thenLeave, goes home afterwards if this page is still in front. On
// success stopping_ stays set until react() sees the status turn to idle, so the card keeps its
// stopped look while the service winds down. On failure both marks are taken back here and the
// error is shown.
void ThreadScreen::stop(bool thenLeave) {
  EndButton* end = header_ ? header_->endButton() : topBar_->endButton();
  // The busy button doubles as the guard against a second stop while the first is still under way.
  if (end->isBusy()) return;
  stopping_ = true;
  // The run shows as stopped while its request is still the thread's run request.
  const int request = runRequestIndex(shown_.messages);
  stoppedRun_ = request >= 0 ? std::optional<QString>(shown_.messages.at(request).id) : std::nullopt;
  end->setBusy(true);
  watcher_.rebuildNow();
  // The browser task is cancelled alongside, and its outcome does not touch the button or the
  // marks; those follow the thread's own stop request. Home has no task to cancel.
  if (!id_.isEmpty())
    fireAndLog(watcher_.read(browserTaskProvider(id_).notifier())->cancel(), QStringLiteral("thread stop: task cancel"));
  QPointer<EndButton> button = end;
  runFor(
      this, thread()->stop(),
      [this, button, thenLeave](bool) {
        if (button) button->setBusy(false);
        if (thenLeave && (isCurrentRoute() || !router_)) leaveTo(QStringLiteral("/"));
      },
      [this, button](std::exception_ptr error) {
        stopping_ = false;
        stoppedRun_.reset();
        if (button) button->setBusy(false);
        watcher_.rebuildNow();
        showError(this, error);
      });
}

// Runs on every rebuild, so each reaction is tied to a remembered value: deletedSeen_, lastStatus_
// and lastCheck_. Without them a rebuild for an unrelated reason would repeat the notice or open
// the browser again.
void ThreadScreen::react(const ThreadState& state) {
  if (state.deleted && !deletedSeen_) {
    deletedSeen_ = true;
    showMessage(this, QStringLiteral("That conversation was deleted."));
    leaveTo(layout_ == ThreadLayout::group ? QStringLiteral("/intents") : QStringLiteral("/"));
  }
  const ConversationStatus status = state.conversation ? state.conversation->status : ConversationStatus::idle;
  // Needs a real change into idle. Going from working to idle clears the flag, while idle followed
  // by idle does not, so a stop pressed just before the status catches up is not forgotten.
  if (lastStatus_ && *lastStatus_ != status && status == ConversationStatus::idle) stopping_ = false;
  lastStatus_ = status;
  // Each pending human check opens the live browser once, and only while this thread is in front.
  const std::optional<QString> check = pendingCheck(state.messages);
  if (check && check != lastCheck_) {
    // Remembered even when another page is in front, so returning to this thread does not open the
    // browser for a check that was already seen.
    lastCheck_ = check;
    if (isCurrentRoute()) {
      const QString location = layout_ == ThreadLayout::group ? AppRoutes::intentBrowser(id_) : AppRoutes::browser(id_);
      fireAndLog(router_->push(location), QStringLiteral("open browser"));
    }
  }
}

// Gives the number that tells the list whether a row has changed. It only has to differ between
// two looks of the same row, so the load-older row can switch between 1 and 2 while message,
// thinking and steps rows draw from the shared counter versions_.
quint64 ThreadScreen::versionOf(const ThreadEntry& entry) {
  using Kind = ThreadEntry::Kind;
  switch (entry.kind) {
    case Kind::loadOlder: return shown_.loadingOlder ? 1 : 2;
    case Kind::liveTask: return liveVersion_;
    case Kind::thinking: return thinkingVersion_;
    case Kind::steps: {
      const auto run = runs_.constFind(entry.key);
      return run == runs_.cend() ? 0 : run->version;
    }
    case Kind::message: break;
  }
  // A row's inputs: its message and whether its card is being resolved.
  const Message& message = shown_.messages.at(entry.message);
  const bool busy = shown_.resolving.contains(message.id);
  auto it = seen_.find(message.id);
  if (it == seen_.end()) {
    seen_.insert(message.id, Seen{message, busy, ++versions_});
    return versions_;
  }
  // An unchanged message keeps its number. If it was first seen as version 7 and its card then
  // starts resolving, it takes the next free number, and takes another one when resolving ends.
  if (!(it->message == message) || it->busy != busy) {
    it->message = message;
    it->busy = busy;
    it->version = ++versions_;
  }
  return it->version;
}

// Dresses the chat being started as a ThreadState, so rebuild() can treat home and a real thread
// alike. With no message the state is empty; with a failed one it holds the message but no
// conversation, so no thinking line appears.
ThreadState ThreadScreen::homeState() {
  // Watched, so the chat being started lives as long as home shows it.
  const NewChatState chat = watcher_.watch(newChatProvider);
  ThreadState state;
  if (!chat.message) return state;
  state.messages = MessageList{*chat.message};
  if (chat.message->delivery != Delivery::failed) {
    // The thinking line stands for the conversation the server is creating.
    Conversation placeholder;
    placeholder.status = ConversationStatus::working;
    placeholder.createdAt = chat.message->createdAt;
    placeholder.updatedAt = chat.message->createdAt;
    state.conversation = placeholder;
  }
  return state;
}

void ThreadScreen::rebuild() {
  const bool home = id_.isEmpty();
  const ThreadState state = home ? homeState() : watcher_.watch(threadLayoutProvider(id_));
  const bool stalled = watcher_.watch(threadStallProvider(id_));
  const bool offline = watcher_.watch(offlineMessageProvider).has_value();
  hint_->setShown(stalled && !offline);
  react(state);
  // Speaks when a reply starts and when it ends, not as its text grows. In the ending branch
  // announcedReply_ must hold an id, because it differs from an empty streamingId. If that message
  // is no longer in the list, a general sentence is spoken instead.
  if (replyStatus_ && state.streamingId != announcedReply_) {
    if (state.streamingId) {
      replyStatus_->say(QStringLiteral("Vemba is replying"));
    } else {
      const int at = state.messages.lastIndexOf(*announcedReply_);
      replyStatus_->say(at >= 0 ? spokenMessage(state.messages.at(at)) : QStringLiteral("Vemba replied"));
    }
    announcedReply_ = state.streamingId;
  }
  // tail(), versionOf(), tellRun() and fillRow() read shown_, so it has to be replaced before rows
  // are versioned or filled.
  shown_ = state;
  const bool group = layout_ == ThreadLayout::group;
  const bool active = !home && isActive(state.conversation);
  if (header_) {
    // Home's placeholder conversation exists for the thinking line and carries nothing to title,
    // so the header is given none.
    const std::optional<Conversation> titled = home ? std::nullopt : state.conversation;
    header_->show(threadTitle(titled), titled ? threadCaption(*titled) : QString(), active);
  } else {
    topBar_->show(state.conversation, active, state.conversation.has_value());
    orb_->setVisible(active);
    if (active) orb_->show(*state.conversation);
    tabBar_->show(tab_, static_cast<int>(pendingCards(state.messages).size()));
  }

  ThreadComposerLook look;
  look.callOffered = !group && !editing_;
  look.hint = composerHint(editing_, emailWaiting(state.messages), layout_, state.conversation);
  if (state.isWorking() && !home) look.note = QStringLiteral("Vemba keeps working even if you leave the app.");
  // One start at a time: the composer comes back once the start failed.
  if (home && !state.messages.isEmpty()) look.enabled = state.messages.at(0).delivery == Delivery::failed;
  composer_->setLook(look);

  if (live_ && !home) live_->setStop(stopping_, stoppedRun_);
  const MessageList& messages = state.messages;
  // Loading and error pages need an empty thread: a refresh that runs or fails while messages are
  // on screen leaves them there. When both apply, loading wins.
  if (messages.isEmpty() && state.loading) {
    body_->setCurrentWidget(loading_);
  } else if (messages.isEmpty() && state.error) {
    if (error_) {
      body_->removeWidget(error_);
      // Deleted later, not at once, because the rebuild may have been set off by this view's own
      // retry button.
      error_->deleteLater();
    }
    error_ = new ErrorView(
        state.error, [this] { fireAndLog(thread()->refresh(), QStringLiteral("thread refresh")); },
        body_->parentWidget());
    body_->addWidget(error_);
    body_->setCurrentWidget(error_);
  } else if (group && tab_ == GroupTab::handled) {
    // The card is lent to the handled tab while it has a run; otherwise the tab gets null.
    QWidget* liveCard = live_ && live_->hasRun() ? live_.data() : nullptr;
    handled_->show(state.conversation, messages, cards_, state.resolving, liveCard);
    body_->setCurrentWidget(handled_);
  } else {
    body_->setCurrentWidget(list_);
  }
  // The list paints its own fades, so the frame's are needed for the other bodies only.
  frame_->setFadesShown(!showsList());
  // Worked out again here because switching the body changes the answer without awayChanged being
  // emitted.
  jump_->setVisible(showsList() && autoscroll_->awayFromLatest());

  // The list follows the thread whichever body shows, so it is ready when it comes back.
  const QList<int> shown = shownOf(messages, layout_);
  // The layout state can lag behind the streamed text, so the newest text is taken from the full
  // state. fillRow() puts it into the streaming row.
  const ThreadState current = watcher_.read(threadProvider(id_));
  const auto streaming = current.streaming();
  streamingText_ = streaming ? streaming->text : QString();
  thinking_ = thinkingFor(layout_, state.conversation, messages, shown, state.streamingId.has_value());
  // The row follows what it says: a new activity or a turn to waiting refills it.
  const QString thinkingKey =
      thinking_ ? AssistantThinking::textFor(*state.conversation) + QString::number(int(state.conversation->status))
                : QString();
  // The test for 0 gives the first rebuild a version even when there is no thinking line and the
  // key equals its empty start value.
  if (thinkingKey != thinkingKey_ || thinkingVersion_ == 0) {
    thinkingKey_ = thinkingKey;
    thinkingVersion_ = ++versions_;
  }
  ThreadEntryFacts facts;
  facts.hasMore = state.hasMore;
  facts.thinking = thinking_;
  facts.runRequest = runRequestIndex(messages);
  if (live_ && !home) facts.liveCard = live_->hasRun();
  entries_ = threadEntries(messages, shown, layout_, facts);
  const std::optional<TaskSnapshot> snapshot =
      home ? std::nullopt : watcher_.watch(browserTaskProvider(id_));
  // The steps are retold only when the snapshot differs. A taskVersion_ of 0 means there is no
  // task, and tellRun() relies on that.
  if (snapshot != task_) {
    task_ = snapshot;
    taskSteps_ = snapshot ? tellSteps(*snapshot) : QList<TimelineEntry>();
    taskVersion_ = snapshot ? ++versions_ : 0;
  }
  QSet<QString> runs;
  for (const ThreadEntry& entry : entries_) {
    if (entry.kind != ThreadEntry::Kind::steps) continue;
    runs.insert(entry.key);
    tellRun(entry, active);
  }
  // Runs that no longer have an entry are dropped along with whether they were expanded; one that
  // comes back under the same key starts collapsed.
  for (auto it = runs_.begin(); it != runs_.end();) it = runs.contains(it.key()) ? std::next(it) : runs_.erase(it);
  for (auto it = expanded_.begin(); it != expanded_.end();)
    it = runs.contains(it.key()) ? std::next(it) : expanded_.erase(it);
  // Cheap test for leftovers, done before this round's messages are recorded, so a leftover can
  // last one round longer. With a, b, c remembered and b, c, d shown, 3 is not greater than 3;
  // versionOf() then adds d, and the next rebuild finds 4 against 3 and drops a.
  if (seen_.size() > shown.size()) {
    QSet<QString> ids;
    for (int i : shown) ids.insert(messages.at(i).id);
    for (auto it = seen_.begin(); it != seen_.end();) it = ids.contains(it.key()) ? std::next(it) : seen_.erase(it);
  }
  keys_.clear();
  keys_.reserve(entries_.size());
  QList<quint64> versions;
  versions.reserve(entries_.size());
  // Entries run from oldest to newest and the list wants the newest first, so [a, b, c] is handed
  // over as c, b, a.
  for (auto it = entries_.crbegin(); it != entries_.crend(); ++it) {
    keys_.append(it->key);
    versions.append(versionOf(*it));
  }
  // Entries, runs and the thinking line must be settled by now, since filling a row reads them.
  // Autoscroll follows afterwards, so it works with the new rows.
  list_->setKeys(keys_, versions);
  autoscroll_->follow(messages, group, tail());
}

// Brings one run of steps up to date in three stages, each skipped when its inputs are the same:
// telling the lines, joining them with the browser task, and setting the live, waiting and
// expanded flags. The version is raised at most once, at the end.
void ThreadScreen::tellRun(const ThreadEntry& entry, bool active) {
  const MessageList& messages = shown_.messages;
  Run& run = runs_[entry.key];
  // Version 0 marks a run that was just created by the lookup above. The sizes are compared first,
  // so the loop below can index both lists safely.
  bool changed = run.version == 0 || run.lines.size() != entry.steps.size();
  if (!changed)
    for (int k = 0; k < entry.steps.size() && !changed; ++k) {
      const Message& m = messages.at(entry.steps.at(k));
      changed = run.lines.at(k).text != m.text || run.lines.at(k).title != m.title;
    }
  if (changed) {
    run.lines = activityLinesOf(messages, ThreadItem{true, entry.steps});
    run.told.clear();
    run.namesGoal = false;
    for (const ActivityLine& line : run.lines) {
      run.told.append(tellLine(line));
      run.namesGoal = run.namesGoal || run.told.back().goal.has_value();
    }
  }
  // A run that names no goal counts as having task 0. When taskVersion_ moves from 12 to 15, a run
  // with a goal is joined again, while one without compares 0 with 0 and is left alone.
  const quint64 task = run.namesGoal ? taskVersion_ : 0;
  if (changed || task != run.task) {
    run.task = task;
    run.input.entries = joinTimeline(run.told, task ? task_ : std::nullopt, taskSteps_);
    changed = true;
  }
  // Just the newest run of an active conversation is live, so older runs settle as soon as a newer
  // one begins, and the last one settles when the work ends.
  const bool live = active && entry.newestRun;
  const bool waiting = live && shown_.conversation && shown_.conversation->status == ConversationStatus::waiting;
  const bool expanded = expanded_.value(entry.key);
  if (run.input.live != live || run.input.waiting != waiting || run.input.expanded != expanded) changed = true;
  run.input.live = live;
  run.input.waiting = waiting;
  run.input.expanded = expanded;
  // Set once per run. It captures the key and looks the run up again, because the run may have
  // been erased by the time the row calls back.
  if (!run.input.onExpanded)
    run.input.onExpanded = [this, key = entry.key](bool open) {
      if (expanded_.value(key) == open) return;
      expanded_[key] = open;
      auto it = runs_.find(key);
      if (it == runs_.end()) return;
      it->input.expanded = open;
      // The change is applied to the one row directly. expanded_ already holds the new value, so
      // the next rebuild finds no difference and keeps this version.
      it->version = ++versions_;
      list_->refreshRow(key);
    };
  if (changed) run.version = ++versions_;
}

void ThreadScreen::onThread(const ThreadState& next) {
  // Streamed text: only the streaming row is refilled; a new revision goes through rebuild().
  if (!next.streamingId || next.revision != shown_.revision) return;
  // Looked up in place: this runs whenever the streamed text grows, and a copy of the message is dearer
  // than the rest.
  const int at = next.messages.lastIndexOf(*next.streamingId);
  if (at < 0 || next.messages.at(at).text == streamingText_) return;
  streamingText_ = next.messages.at(at).text;
  streamed_ = next.messages;
  // A waiting frame picks up the newest values when it runs. Three pieces arriving before it lead
  // to one refresh with the text of the third.
  if (streamFrame_.isActive()) return;
  // Pieces that arrive within one turn are laid out and painted once, in the next frame.
  streamFrame_ = Clock::current().startTimer(Duration(0), [this, id = *next.streamingId] {
    list_->refreshRow(id);
    autoscroll_->follow(streamed_, layout_ == ThreadLayout::group, tail());
    // Emptied once used, so the message list is not held until the next piece arrives.
    streamed_ = MessageList();
  });
}

void ThreadScreen::keyPressEvent(QKeyEvent* event) {
  // Escape does what the header's Back does (home, which has none, stays).
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !id_.isEmpty()) {
    event->accept();
    goBack(this, layout_ == ThreadLayout::group ? QStringLiteral("/intents") : QStringLiteral("/"));
    return;
  }
  QWidget::keyPressEvent(event);
}

void ThreadScreen::fillRow(QWidget* widget, int index) {
  // An index outside the current entries leaves the row as it is.
  if (index < 0 || index >= entries_.size()) return;
  auto* row = static_cast<ThreadEntryRow*>(widget);
  // Undoes the reversed order: with 3 entries, index 0 reads entry 2, the newest.
  const ThreadEntry& entry = entries_.at(entries_.size() - 1 - index);
  switch (entry.kind) {
    case ThreadEntry::Kind::loadOlder: row->showLoadOlder(shown_.loadingOlder); return;
    case ThreadEntry::Kind::liveTask: row->showLive(live_.data()); return;
    case ThreadEntry::Kind::thinking: row->showStatus(shown_.conversation, thinking_); return;
    case ThreadEntry::Kind::steps: {
      const auto run = runs_.constFind(entry.key);
      // A run that is not known yields an empty input, matching the version 0 that versionOf()
      // gives it.
      row->showSteps(run == runs_.cend() ? StepsInput() : run->input);
      return;
    }
    case ThreadEntry::Kind::message: break;
  }
  // A copy, because the streaming message gets its text from streamingText_, which can be ahead of
  // shown_.
  Message message = shown_.messages.at(entry.message);
  if (shown_.streamingId && message.id == *shown_.streamingId) message.text = streamingText_;
  row->showMessage(message, shown_.resolving.contains(message.id));
}

bool ThreadScreen::eventFilter(QObject* watched, QEvent* event) { return QWidget::eventFilter(watched, event); }

}  // namespace vemba
#include "moc_thread_screen.cpp"
