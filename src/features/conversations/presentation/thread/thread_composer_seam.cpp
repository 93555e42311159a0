#include "features/conversations/presentation/thread/thread_composer_seam.h"

#include <QFocusEvent>
#include <QVBoxLayout>

#include "features/conversations/presentation/composer/chat_call_composer.h"

namespace vemba {

namespace {

// The real composer (mic or send, attachments, the call switch) behind the thread's slot.
class CallComposerSlot : public ThreadComposerSlot {
public:
  CallComposerSlot(QString conversationId, ThreadComposerActions actions, QWidget* parent)
      : ThreadComposerSlot(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    ChatCallComposerOptions options;
    options.conversationId = std::move(conversationId);
    options.onSend = std::move(actions.send);
    options.onVoice = std::move(actions.sendVoice);
    options.onSendWithMedia = std::move(actions.sendWithMedia);
    composer_ = new ChatCallComposer(std::move(options), this);
    column->addWidget(composer_);
    composer_->composer()->field()->installEventFilter(this);
  }
  void setLook(const ThreadComposerLook& look) override {
    if (look_ && *look_ == look) return;
    look_ = look;
    composer_->setCallAvailable(look.callOffered);
    composer_->setHint(look.hint);
    composer_->setNote(look.note);
    composer_->composer()->setEnabledFlag(look.enabled);
  }
  void focusField() override { composer_->composer()->field()->setFocus(Qt::OtherFocusReason); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusOut) emit focusLost();
    return ThreadComposerSlot::eventFilter(watched, event);
  }

private:
  ChatCallComposer* composer_;
  std::optional<ThreadComposerLook> look_;
};

}  // namespace

ThreadComposerSlot* makeThreadComposer(QString conversationId, ThreadComposerActions actions, QWidget* parent) {
  return new CallComposerSlot(std::move(conversationId), std::move(actions), parent);
}

}  // namespace vemba
