/*
 * Fills itself with one replaceable page widget, and picks the widget that loses focus from the
 * application-wide focus widget.
 */
#include "app/focus_drop_area.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace vemba {

FocusDropArea::FocusDropArea(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("focus-drop-area"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

void FocusDropArea::setContent(QWidget* content) {
  // Setting the current page again must not delete it.
  if (content_ == content) return;
  if (content_) {
    layout()->removeWidget(content_);
    // Deferred, so an event handler still running in the old page can finish first.
    content_->deleteLater();
  }
  content_ = content;
  if (content_) layout()->addWidget(content_);
}

void FocusDropArea::mousePressEvent(QMouseEvent* event) {
  if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  // Not accepted, so whatever lies further out still sees the click.
  event->ignore();
}

}  // namespace vemba
#include "moc_focus_drop_area.cpp"
