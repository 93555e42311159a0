#include "features/conversations/presentation/thread_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/ui/virtual_list.h"
#include "core/widgets/error_view.h"
#include "core/widgets/go_back.h"
#include "core/widgets/loading_view.h"
#include "features/conversations/presentation/composer/chat_call_composer.h"
#include "features/conversations/presentation/widgets/thread_message_row.h"

namespace vemba {

ThreadScreen::ThreadScreen(QString conversationId, ThreadLayout layout, bool atStart, QWidget* parent)
    : QWidget(parent), id_(std::move(conversationId)), layout_(layout), atStart_(atStart) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QWidget(this);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(12, 8, 12, 8);
  auto* back = new QPushButton(QStringLiteral("‹"), header);
  back->setFlat(true);
  back->setToolTip(QStringLiteral("Back"));
  connect(back, &QPushButton::clicked, this,
          [this] { goBack(this, layout_ == ThreadLayout::group ? QStringLiteral("/intents") : QStringLiteral("/")); });
  title_ = new QLabel(header);
  QFont titleFont = title_->font();
  titleFont.setBold(true);
  title_->setFont(titleFont);
  headerRow->addWidget(back);
  headerRow->addWidget(title_, 1);
  column->addWidget(header);

  auto* bodyHost = new QWidget(this);
  body_ = new QStackedLayout(bodyHost);
  loading_ = new LoadingView(bodyHost);
  list_ = new VirtualList(bodyHost);
  list_->setReversed(true);
  list_->setSpacing(18);
  list_->setEstimatedRowHeight(48);
  list_->setContentsMargins(20, 8, 20, 28);
  list_->setObjectName(QStringLiteral("thread-list"));
  list_->setRows([](int, QWidget* parent) { return new ThreadMessageRow(parent); },
                 [this](QWidget* row, int index) { fillRow(row, index); });
  body_->addWidget(loading_);
  body_->addWidget(list_);
  column->addWidget(bodyHost, 1);

  ChatCallComposerOptions composerOptions;
  composerOptions.conversationId = id_;
  composerOptions.callAvailable = layout_ == ThreadLayout::chat;
  composerOptions.hint = layout_ == ThreadLayout::group ? QStringLiteral("Talk inside this intent…") : QStringLiteral("Continue this conversation…");
  composerOptions.onSend = [this](QString text) {
    fireAndLog(watcher_.read(threadProvider(id_).notifier())->send(text), QStringLiteral("thread send"));
  };
  composerOptions.onVoice = [this](QCoro::Task<std::optional<QString>> transcript) {
    fireAndLog(watcher_.read(threadProvider(id_).notifier())->sendVoice(std::move(transcript)), QStringLiteral("thread voice send"));
  };
  composerOptions.onSendWithMedia = [this](QString text, QList<MediaRef> media) {
    fireAndLog(watcher_.read(threadProvider(id_).notifier())->send(text, media), QStringLiteral("thread send"));
  };
  composer_ = new ChatCallComposer(std::move(composerOptions), this);
  column->addWidget(composer_);

}

void ThreadScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (started_) return;
  // Set up once the screen is in its window, where the container is found.
  started_ = true;
  watcher_.listen(threadProvider(id_), [this](const ThreadState& next) { onThread(next); });
  watcher_.rebuildNow();
  // Marked in the next turn, so the screen it replaces has cleared its own mark first.
  QTimer::singleShot(0, this, [this] {
    marked_ = &watcher_.container();
    marked_->read(openConversationIdProvider.notifier())->setState(std::optional<QString>(id_));
  });
}

ThreadScreen::~ThreadScreen() {
  // Cleared only while it still holds this conversation: another thread may have opened since.
  if (!marked_) return;
  auto controller = marked_->read(openConversationIdProvider.notifier());
  if (controller->state() == std::optional<QString>(id_)) controller->setState(std::nullopt);
}

QString ThreadScreen::titleOf(const ThreadState& state) {
  if (!state.conversation) return QString();
  const QString title = state.conversation->title.trimmed();
  return title.isEmpty() ? QStringLiteral("New chat") : title;
}

bool ThreadScreen::showsList() const { return body_->currentWidget() == list_; }

void ThreadScreen::rebuild() {
  shown_ = watcher_.watch(threadLayoutProvider(id_));
  title_->setText(titleOf(shown_));
  const MessageList& messages = shown_.messages;
  if (messages.size() == 0) {
    if (shown_.error && !shown_.loading) {
      if (!error_) {
        error_ = new ErrorView(shown_.error, [this] { fireAndLog(watcher_.read(threadProvider(id_).notifier())->refresh(), QStringLiteral("thread refresh")); }, body_->parentWidget());
        body_->addWidget(error_);
      }
      body_->setCurrentWidget(error_);
      return;
    }
    if (shown_.loading) {
      body_->setCurrentWidget(loading_);
      return;
    }
  }
  body_->setCurrentWidget(list_);
  keys_.clear();
  at_.clear();
  keys_.reserve(messages.size());
  for (int i = messages.size() - 1; i >= 0; --i) {
    keys_.append(messages.at(i).id);
    at_.insert(messages.at(i).id, i);
  }
  if (auto streaming = shown_.streaming()) streamingText_ = streaming->text;
  list_->setKeys(keys_);
}

void ThreadScreen::onThread(const ThreadState& next) {
  // Streamed text: only the streaming row is refilled; a new revision goes through rebuild().
  if (!next.streamingId || next.revision != shown_.revision) return;
  const auto streaming = next.streaming();
  if (!streaming || streaming->text == streamingText_) return;
  streamingText_ = streaming->text;
  list_->refreshRow(*next.streamingId);
}

void ThreadScreen::fillRow(QWidget* row, int index) {
  if (index < 0 || index >= keys_.size()) return;
  const int at = at_.value(keys_.at(index), -1);
  if (at < 0) return;
  Message message = shown_.messages.at(at);
  if (shown_.streamingId && message.id == *shown_.streamingId) message.text = streamingText_;
  static_cast<ThreadMessageRow*>(row)->show(message);
}

}  // namespace vemba
