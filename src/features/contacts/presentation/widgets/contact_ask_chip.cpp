/*
 * Holds a subscription to the address book while a reply that asks for a phone number is shown.
 * The text decides whether contacts are wanted; followParent then watches the parent widget
 * through an event filter, whose show and hide events lead to attach and detach. The
 * subscription's callback turns each read into book_ and count_, and detach puts both back to
 * their idle values.
 */
#include "features/contacts/presentation/widgets/contact_ask_chip.h"

#include <QEvent>

#include "core/container/container.h"
#include "features/contacts/domain/phone_number_ask.h"
#include "features/contacts/presentation/contact_picker.h"

namespace vemba {

ContactAskChip::ContactAskChip(const QString& conversationId, const QString& text, QWidget* parent)
    : QWidget(parent), wants_(asks(conversationId, text)) {
  setObjectName(QStringLiteral("contact-ask-chip"));
  setFixedSize(0, 0);
  followParent();
}

bool ContactAskChip::asks(const QString& conversationId, const QString& text) {
  return !conversationId.isEmpty() && asksForPhoneNumber(text);
}

void ContactAskChip::setText(const QString& conversationId, const QString& text) {
  const bool wants = asks(conversationId, text);
  if (wants == wants_) return;
  wants_ = wants;
  if (wants_) {
    followParent();
    return;
  }
  // Clearing parent_ matters as much as removing the filter: if it were kept, followParent would
  // find the same parent and return early once the text asks again.
  if (parent_) parent_->removeEventFilter(this);
  parent_ = nullptr;
  detach();
}

bool ContactAskChip::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) followParent();
  return QWidget::event(event);
}

// The chip itself stays hidden (it takes no room), so whether the reply is shown is its parent's.
void ContactAskChip::followParent() {
  if (!wants_ || parent_ == parentWidget()) return;
  if (parent_) parent_->removeEventFilter(this);
  detach();
  parent_ = parentWidget();
  if (!parent_) return;
  parent_->installEventFilter(this);
  // A parent that is already visible sends no new Show event, so listening has to start here.
  if (parent_->isVisible()) attach();
}

bool ContactAskChip::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent_) {
    if (event->type() == QEvent::Show) attach();
    if (event->type() == QEvent::Hide) detach();
  }
  return QWidget::eventFilter(watched, event);
}

void ContactAskChip::attach() {
  if (listening_) return;
  Container* container = Container::find(this);
  if (!container) return;
  // The callback holds a QPointer, which turns null when the chip is destroyed, so a late read
  // returns before touching members.
  QPointer<ContactAskChip> self(this);
  auto follow = [self](const AsyncValue<AddressBookRead>& read) {
    if (!self) return;
    if (read.isLoading()) {
      self->book_ = Book::loading;
    } else if (read.hasError()) {
      self->book_ = Book::failed;
    } else {
      const AddressBookRead& book = read.requireValue();
      self->book_ = book.access == ContactsAccess::granted ? Book::granted : Book::denied;
      self->count_ = int(book.contacts.size());
    }
  };
  listening_ = container->listen(addressBookProvider, follow, ListenOptions{.fireImmediately = true});
}

void ContactAskChip::detach() {
  listening_.reset();
  book_ = Book::idle;
  count_ = 0;
}

}  // namespace vemba
#include "moc_contact_ask_chip.cpp"
