#include "features/conversations/presentation/thread/thread_composer_seam.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/widgets/widget_paint.h"
#include "features/conversations/presentation/composer/chat_call_composer.h"

namespace vemba {

namespace {
constexpr int kMaxLines = 5;
}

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

PlainThreadComposer::PlainThreadComposer(ThreadComposerActions actions, QWidget* parent)
    : ThreadComposerSlot(parent), actions_(std::move(actions)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 4, 16, 12);
  column->setSpacing(4);
  note_ = new QLabel(this);
  note_->setFont(dmSans(12));
  note_->setAlignment(Qt::AlignCenter);
  note_->hide();
  column->addWidget(note_);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  field_ = new QPlainTextEdit(this);
  field_->setObjectName(QStringLiteral("composer-field"));
  field_->setTabChangesFocus(true);
  field_->installEventFilter(this);
  const int line = field_->fontMetrics().lineSpacing();
  field_->setFixedHeight(line + 24);
  field_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(field_, &QPlainTextEdit::textChanged, this, [this, line] {
    const int lines = std::clamp(static_cast<int>(field_->document()->size().height()), 1, kMaxLines);
    field_->setFixedHeight(lines * line + 24);
    // A scroll bar only once the field stops growing.
    field_->setVerticalScrollBarPolicy(lines < kMaxLines ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    updateSend();
  });
  send_ = new QPushButton(QStringLiteral("Send"), this);
  send_->setObjectName(QStringLiteral("composer-send"));
  send_->setToolTip(QStringLiteral("Send"));
  connect(send_, &QPushButton::clicked, this, [this] { sendNow(); });
  row->addWidget(field_, 1);
  row->addWidget(send_, 0, Qt::AlignBottom);
  column->addLayout(row);
  updateSend();
}

void PlainThreadComposer::setLook(const ThreadComposerLook& look) {
  if (look == look_ && !field_->placeholderText().isEmpty()) return;
  look_ = look;
  field_->setPlaceholderText(look.hint);
  field_->setEnabled(look.enabled);
  note_->setText(look.note.value_or(QString()));
  note_->setVisible(look.note.has_value());
  updateSend();
}

void PlainThreadComposer::focusField() { field_->setFocus(Qt::OtherFocusReason); }

bool PlainThreadComposer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
      sendNow();
      return true;
    }
  }
  if (watched == field_ && event->type() == QEvent::FocusOut) emit focusLost();
  return ThreadComposerSlot::eventFilter(watched, event);
}

void PlainThreadComposer::updateSend() {
  send_->setEnabled(look_.enabled && !field_->toPlainText().trimmed().isEmpty());
}

void PlainThreadComposer::sendNow() {
  const QString text = field_->toPlainText().trimmed();
  if (text.isEmpty() || !look_.enabled) return;
  field_->clear();
  if (actions_.send) actions_.send(text);
}

}  // namespace vemba
