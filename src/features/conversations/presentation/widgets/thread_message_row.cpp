/*
 * Shows a message's text in one selectable, word-wrapped label, on the right for the user and on
 * the left for other roles.
 */
#include "features/conversations/presentation/widgets/thread_message_row.h"

#include <QHBoxLayout>
#include <QLabel>

namespace vemba {

ThreadMessageRow::ThreadMessageRow(QWidget* parent) : QWidget(parent), label_(new QLabel(this)) {
  label_->setWordWrap(true);
  // Plain text keeps markup in a message visible as typed instead of letting the label render it.
  label_->setTextFormat(Qt::PlainText);
  label_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(label_);
}

// This name hides QWidget::show() for callers holding a ThreadMessageRow; making the row visible
// takes a call through QWidget.
void ThreadMessageRow::show(const Message& message) {
  if (message.text == label_->text() && message.role == role_) return;
  role_ = message.role;
  label_->setAlignment(role_ == MessageRole::user ? Qt::AlignRight | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
  label_->setText(message.text);
  updateGeometry();
}

QString ThreadMessageRow::text() const { return label_->text(); }

int ThreadMessageRow::heightForWidth(int width) const { return label_->heightForWidth(width); }

void ThreadMessageRow::paintEvent(QPaintEvent* event) {
  ++paints_;
  QWidget::paintEvent(event);
}

}  // namespace vemba
#include "moc_thread_message_row.cpp"
