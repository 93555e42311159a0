/*
 * Puts the chat composer, with the workspace progress row above it, behind the narrow interface
 * the thread screen works with. State goes down through setLook, which passes each field on to the
 * composer; what the user sends and the loss of focus come back up as the slot's signals. The
 * field sits two levels inside, so focus is handed in and watched from here.
 */
#include "features/conversations/presentation/thread/thread_composer_seam.h"

#include <QFocusEvent>
#include <QVBoxLayout>

#include "features/composer/presentation/chat_call_composer.h"
#include "features/workspace/presentation/workspace_progress_row.h"

namespace vemba {

namespace {

// The real composer (mic or send, attachments, the call switch) behind the thread's slot.
class CallComposerSlot : public ThreadComposerSlot {
public:
  CallComposerSlot(Container& container, QString conversationId, QWidget* parent) : ThreadComposerSlot(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    ChatCallComposerSetup setup;
    // The conversation's workspace task stands above the composer's own controls.
    if (!conversationId.isEmpty()) column->addWidget(new WorkspaceProgressRow(container, conversationId, this));
    // Moved only now: the check and the progress row above still read the id, and would find it
    // emptied if the move came first.
    setup.conversationId = std::move(conversationId);
    setup.attachments = true;
    setup.voiceMessages = true;
    composer_ = new ChatCallComposer(container, std::move(setup), this);
    column->addWidget(composer_);
    connect(composer_, &ChatCallComposer::sendRequested, this, &ThreadComposerSlot::sendRequested);
    connect(composer_, &ChatCallComposer::voiceRequested, this, &ThreadComposerSlot::voiceRequested);
    // Focus lands on the inner field, not on this slot, so only a filter there sees it leave.
    composer_->composer()->field()->installEventFilter(this);
  }
  void setLook(const ThreadComposerLook& look) override {
    // Looks arrive on every rebuild, so an equal one stops here. look_ is empty until the first
    // call, which therefore always reaches the composer, even with a default look.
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
    // The event goes on to the field, which still does its own work on losing focus.
    return ThreadComposerSlot::eventFilter(watched, event);
  }

private:
  ChatCallComposer* composer_;
  std::optional<ThreadComposerLook> look_;
};

}  // namespace

ThreadComposerSlot* makeThreadComposer(Container& container, QString conversationId, QWidget* parent) {
  return new CallComposerSlot(container, std::move(conversationId), parent);
}

}  // namespace vemba
#include "moc_thread_composer_seam.cpp"
