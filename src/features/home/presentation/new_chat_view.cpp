/*
 * Runs the home screen: it watches the chat being started, call mode, the fresh-start counter and
 * the account's admission, and turns them into one visible body and a composer look. rebuild() is
 * the single place where that state is applied, and it runs once at the end of construction and
 * then on the watcher's call. Starts from the composer, a suggestion, the announcement or a retry
 * all hand their task to open(), which moves to the thread when an id comes back. Pages are
 * created on first need and then kept, except the live one, which goes when admission is
 * withdrawn.
 */
#include "features/home/presentation/new_chat_view.h"

#include <QKeyEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/router.h"
#include "core/ui/accessibility.h"
#include "core/widgets/run_for.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/widget_paint.h"
#include "features/calls/presentation/call_mode.h"
#include "features/conversations/presentation/conversation_links.h"
#include "features/conversations/presentation/home_fresh_start.h"
#include "features/conversations/presentation/new_chat_notifier.h"
#include "features/conversations/presentation/thread/thread_composer_seam.h"
#include "features/conversations/presentation/thread/thread_frame.h"
#include "features/conversations/presentation/widgets/assistant_thinking.h"
#include "features/conversations/presentation/widgets/message_view.h"
#include "features/foryou/presentation/foryou_notifier.h"
#include "features/foryou/presentation/widgets/foryou_card_parts.h"
#include "features/home/presentation/home_idle_view.h"
#include "features/home/presentation/home_providers.h"
#include "features/home/presentation/home_top_bar.h"

namespace vemba {

NewChatView::NewChatView(Container& container, Router* router, QWidget* parent)
    : QWidget(parent), router_(router), watcher_(this, [this] { rebuild(); }, &container) {
  setObjectName(QStringLiteral("new-chat-view"));
  topBar_ = new HomeTopBar(container, router, this);
  connect(topBar_, &HomeTopBar::announcementTapped, this, [this](const QString& message) {
    open(watcher_.read(newChatProvider.notifier())->start(message));
  });

  auto* bodyHost = new QWidget(this);
  bodyHost_ = bodyHost;
  // Its pages are made the first time each shows: a signed-in start shows only the idle one.
  bodies_ = new QStackedLayout(bodyHost);

  bottom_ = new QWidget(this);
  bottomLayout_ = new QVBoxLayout(bottom_);
  bottomLayout_->setContentsMargins(0, 0, 0, 0);
  frame_ = new ThreadFrame(topBar_, bodyHost, bottom_, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame_);
  // The view filters its own events as well as the composer's, so Back works wherever of the two
  // the key arrives.
  installEventFilter(this);
  // Has to come last: rebuild() uses the top bar, the page stack and the bottom layout, and mounts
  // the first composer.
  watcher_.rebuildNow();
}

void NewChatView::setAdmitted(bool admitted) {
  topBar_->setAdmitted(admitted);
  // live_ itself records the state, so only a change gets past here. The top bar has its own guard
  // of the same kind.
  if (admitted == (live_ != nullptr)) return;
  if (!admitted) {
    bodies_->removeWidget(live_);
    delete live_;  // with the idle view inside
    live_ = nullptr;
    idle_ = nullptr;
    return;
  }
  // idle_ is assigned by the factory, not here, and stays null until the factory runs; rebuild()
  // checks it for that reason.
  live_ = new HomeLiveTask(
      watcher_.container(),
      [this](QWidget* within) {
        return idle_ = new HomeIdleView(
                   watcher_.container(), router_,
                   [this] {
                     if (router_) router_->go(QStringLiteral("/connectors"));
                   },
                   [this](const QString& text, const std::optional<QString>& pillId) {
                     open(watcher_.read(newChatProvider.notifier())->start(text, {}, pillId));
                   },
                   within);
      },
      bodyHost_);
  bodies_->addWidget(live_);
}

// Call it once only, guarded by startPage_ as in rebuild(). message_ and thinking_ are null before
// it.
void NewChatView::makeStartPage() {
  // The chat being started, newest at the bottom: the question in call mode, the message, the thinking line.
  // Made the first time a chat starts here: most starts of home never show it.
  startPage_ = new QWidget(bodyHost_);
  auto* startColumn = new QVBoxLayout(startPage_);
  startColumn->setContentsMargins(20, 8, 20, 28);
  startColumn->setSpacing(18);
  startColumn->addStretch(1);
  message_ = new MessageView(
      [](const Message&, bool, QWidget*) -> QWidget* { return nullptr; },
      [this](const Message&) { open(watcher_.read(newChatProvider.notifier())->retry()); }, startPage_);
  startColumn->addWidget(message_);
  thinking_ = new AssistantThinking(startPage_);
  startColumn->addWidget(thinking_);
  bodies_->addWidget(startPage_);
}

void NewChatView::remountComposer() {
  // A fresh start rebuilds the composer empty.
  if (composer_) {
    composer_->hide();
    // Deleted later because a rebuild may be reached from one of this composer's own signals. Its
    // connections and event filter go with it, so they are set up again below for the new one.
    composer_->deleteLater();
  }
  // Home's composer is where a For You "compose" action puts its text.
  composer_ = makeThreadComposer(watcher_.container(), QString(), bottom_, true);
  composer_->installEventFilter(this);
  bottomLayout_->addWidget(composer_);
  connect(composer_, &ThreadComposerSlot::sendRequested, this, [this](const QString& text, const QList<MediaRef>& media) {
    open(watcher_.read(newChatProvider.notifier())->start(text, media));
  });
  connect(composer_, &ThreadComposerSlot::voiceRequested, this, [this](const VoiceTranscript& transcript) {
    open(watcher_.read(newChatProvider.notifier())->startVoice(transcript.take()));
  });
}

void NewChatView::open(QCoro::Task<std::optional<QString>> started) {
  runFor(this, std::move(started), [this](std::optional<QString> id) {
    // Without an id, or without a router, the user stays on home.
    if (id && !id->isEmpty())
      if (router_) router_->go(AppRoutes::thread(*id));
  });
}

// Looked up by object name among the composer's descendants, so the result is null when none of
// them carries that name.
QWidget* NewChatView::callQuestion() const {
  return composer_ ? composer_->findChild<QWidget*>(QStringLiteral("call-mode-question")) : nullptr;
}

bool NewChatView::handleBack() {
  // The nullopt key must match the one used in eventFilter() and rebuild(), or Back would act on a
  // different call mode from the one shown.
  const auto mode = callModeProvider(std::nullopt);
  if (!watcher_.read(mode)) return false;
  watcher_.read(mode.notifier())->end();
  return true;
}

bool NewChatView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool back = (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) || key->key() == Qt::Key_Back;
    if (back && watcher_.read(callModeProvider(std::nullopt))) {
      // Qt sends ShortcutOverride before KeyPress. Accepting the first keeps an Escape shortcut
      // elsewhere from taking the key, and only the second ends call mode. Ending it on the first
      // would leave the KeyPress to pass through as a plain Escape. Escape counts only without
      // modifiers.
      if (event->type() == QEvent::KeyPress) handleBack();
      event->accept();
      return event->type() == QEvent::KeyPress;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void NewChatView::rebuild() {
  const NewChatState chat = watcher_.watch(newChatProvider);
  const bool callMode = watcher_.watch(callModeProvider(std::nullopt));
  const int freshStart = watcher_.watch(homeFreshStartProvider);
  // Nothing of the user's is asked for before the account is known to be let in.
  const bool admitted = watcher_.watch(conversationsAdmittedProvider);
  // Done before the body is chosen, since it creates or deletes live_ and idle_, which are used
  // below.
  setAdmitted(admitted);
  HomeFacts facts;
  if (chat.message) facts.starting = chat.message->delivery;
  facts.callMode = callMode;
  if (admitted) {
    facts.hasConnectedApp = watcher_.watch(hasConnectedAppProvider);
    const std::optional<QList<ForYouCard>> cards = watcher_.watch(forYouCardsProvider);
    // Walked where it is: a list made by value_or and walked as non-const copied every card.
    if (cards)
      for (const ForYouCard& card : *cards)
        if (isForYouChannelCard(card)) facts.channelCardShown = true;
  }
  body_ = chooseHomeBody(facts);

  // freshStart_ begins at -1, so a first counter value of 0 already differs and mounts a composer.
  // This must stay ahead of the setLook() call at the end, which uses composer_ unchecked.
  if (freshStart != freshStart_) {
    freshStart_ = freshStart;
    remountComposer();
  }
  if (idle_) idle_->setFirstRun(homeFirstRun(facts.hasConnectedApp, facts.channelCardShown));
  switch (body_) {
    case HomeBody::idle:
    case HomeBody::firstRun:
      if (live_) {
        bodies_->setCurrentWidget(live_);
      } else {
        // Not admitted yet: an empty page stands in for the live one, made once and reused.
        if (!waiting_) bodies_->addWidget(waiting_ = new QWidget(bodyHost_));
        bodies_->setCurrentWidget(waiting_);
      }
      break;
    case HomeBody::callQuestion:
      // Call mode with nothing started: only the question, which the composer shows at the bottom.
      if (!callPage_) {
        callPage_ = new QWidget(bodyHost_);
        callPage_->setObjectName(QStringLiteral("home-call-mode"));
        bodies_->addWidget(callPage_);
      }
      bodies_->setCurrentWidget(callPage_);
      break;
    case HomeBody::starting:
    case HomeBody::failed: {
      if (!startPage_) makeStartPage();
      bodies_->setCurrentWidget(startPage_);
      // Relies on these two bodies being chosen only when facts.starting is set, which happens
      // above only if chat.message exists.
      message_->setMessage(*chat.message);
      const bool thinking = body_ == HomeBody::starting;
      thinking_->setVisible(thinking);
      if (thinking) {
        // The thinking line stands for the conversation the server is creating.
        Conversation placeholder;
        placeholder.status = ConversationStatus::working;
        // Both times come from the message, so each rebuild gives the same placeholder instead of
        // one that starts over at the present moment.
        placeholder.createdAt = chat.message->createdAt;
        placeholder.updatedAt = chat.message->createdAt;
        thinking_->show(placeholder);
      }
      break;
    }
  }
  // Applied on every rebuild, so a composer mounted a moment ago gets its hint and enabled state
  // too.
  ThreadComposerLook look;
  look.callOffered = true;
  look.hint = callMode ? QStringLiteral("Who to call and what to say…") : QStringLiteral("Tell Vemba what you need…");
  look.enabled = homeComposerEnabled(facts);
  composer_->setLook(look);
}

}  // namespace vemba
#include "moc_new_chat_view.cpp"
