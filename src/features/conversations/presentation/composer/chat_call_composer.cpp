/*
 * Wraps the thread composer with a call mode that rewrites what the user sends into a call
 * request. Nothing is read from the container until the first show; from then on rebuild derives
 * the question, hint, switch and send callbacks from the options and the call mode. Setters that
 * affect those schedule a rebuild, while the note goes straight to the inner composer.
 */
#include "features/conversations/presentation/composer/chat_call_composer.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/analytics/analytics_provider.h"
#include "core/analytics/track_product_event.h"
#include "core/design/app_palette.h"
#include "core/design/text_style.h"
#include "core/widgets/theme_colors.h"
#include "features/calls/presentation/call_mode.h"

namespace vemba {

namespace {

// A transcript that turns into a call request once it arrives; a missing one stays missing and
// records nothing.
QCoro::Task<std::optional<QString>> asCallRequest(QCoro::Task<std::optional<QString>> transcript,
                                                  std::shared_ptr<Analytics> analytics) {
  // The parameters are taken by value, so the transcript task and the analytics stay alive in the
  // coroutine while it waits.
  const std::optional<QString> text = co_await std::move(transcript);
  if (!text) co_return std::nullopt;
  if (analytics) track(*analytics, QStringLiteral("call_requested"), Json{{"from", "chat"}, {"voice", true}});
  co_return std::optional<QString>(callRequest(*text));
}

}  // namespace

ChatCallComposer::ChatCallComposer(ChatCallComposerOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("chat-call-composer"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  question_ = new QLabel(QStringLiteral("Who would you like me to call, and what should I say?"), this);
  question_->setObjectName(QStringLiteral("call-mode-question"));
  question_->setWordWrap(true);
  question_->setFont(TextStyle().withSize(15).withWeight(500).font());
  question_->setContentsMargins(20, 8, 20, 0);
  followPalette(question_, {{QPalette::WindowText, role(&AppPalette::ink)}});
  column->addWidget(question_);
  ThreadComposerOptions inner;
  inner.conversationId = options_.conversationId;
  inner.hint = options_.hint;
  inner.note = options_.note;
  // Plain and voice sending are not set here; rebuild installs all three send actions on the first
  // show.
  inner.onSendWithMedia = options_.onSendWithMedia;
  composer_ = new ThreadComposer(std::move(inner), this);
  column->addWidget(composer_);
}

void ChatCallComposer::scheduleRebuild() {
  // Before the first show the setters just store their value, and the first build picks it up.
  if (started_) watcher_.scheduleRebuild();
}

void ChatCallComposer::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (started_) return;
  // Set up once in its window, where the container is found.
  started_ = true;
  // The flag must be set before this call, because rebuild returns at once while it is false.
  watcher_.rebuildNow();
}

void ChatCallComposer::setHint(const QString& hint) {
  options_.hint = hint;
  scheduleRebuild();
}

void ChatCallComposer::setNote(std::optional<QString> note) {
  options_.note = std::move(note);
  composer_->setNote(options_.note);
}

void ChatCallComposer::setCallAvailable(bool available) {
  options_.callAvailable = available;
  scheduleRebuild();
}

void ChatCallComposer::rebuild() {
  if (!started_) return;
  const std::optional<QString> id(options_.conversationId);
  // Without the switch the call mode is not consulted at all.
  const bool inCall = options_.callAvailable && watcher_.watch(callModeProvider(id));
  std::shared_ptr<CallModeNotifier> mode =
      options_.callAvailable ? watcher_.read(callModeProvider(id).notifier()) : nullptr;
  question_->setVisible(inCall);
  composer_->setHint(inCall ? QStringLiteral("Who to call and what to say…") : options_.hint);
  // An empty function is passed when there is no call mode to toggle.
  composer_->setOnCall(mode ? std::function<void()>([mode] { mode->toggle(); }) : std::function<void()>());

  // The callbacks act on the call mode of this build.
  auto asked = [inCall, mode](const QString& text) -> QString {
    if (!inCall || !mode) return text;
    mode->requested(false);
    mode->end();
    return callRequest(text);
  };
  std::shared_ptr<Analytics> analytics = watcher_.read(analyticsProvider);
  auto onSend = options_.onSend;
  auto onVoice = options_.onVoice;
  auto onMedia = options_.onSendWithMedia;
  composer_->setSendActions(
      [onSend, asked](QString text) {
        if (onSend) onSend(asked(text));
      },
      onVoice ? std::function<void(QCoro::Task<std::optional<QString>>)>(
                    [onVoice, inCall, mode, analytics](QCoro::Task<std::optional<QString>> transcript) {
                      if (!inCall || !mode) {
                        onVoice(std::move(transcript));
                        return;
                      }
                      // Call mode ends as soon as the recording is handed over, not when its
                      // transcript arrives. The request is recorded later, in asCallRequest, so a
                      // missing transcript counts as no call.
                      mode->end();
                      onVoice(asCallRequest(std::move(transcript), analytics));
                    })
              : nullptr,
      onMedia ? std::function<void(QString, QList<MediaRef>)>(
                    [onMedia, asked](QString text, QList<MediaRef> media) { onMedia(asked(text), std::move(media)); })
              : nullptr);
}

}  // namespace vemba
