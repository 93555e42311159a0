#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/container/subscription.h"

namespace vemba {

// Sits under every assistant reply and draws nothing. While a reply in a conversation that asks for a
// person's phone number is shown, it listens to the address book (`addressBookProvider`), which keeps
// the book open and read for the answer; its state follows the access asked and the contacts read.
class ContactAskChip : public QWidget {
  Q_OBJECT
public:
  enum class Book { idle, loading, granted, denied, failed };

  // `conversationId` and `text` of the reply it sits under.
  ContactAskChip(const QString& conversationId, const QString& text, QWidget* parent = nullptr);
  bool wantsContacts() const { return wants_; }
  // A streamed reply's text moved on: it may come to ask, or stop asking (it turns out to be a booking's
  // number).
  void setText(const QString& conversationId, const QString& text);
  // `idle` while it does not listen (a reply that asks for nothing, or one not shown).
  Book book() const { return book_; }
  // The contacts read, once granted.
  int contactCount() const { return count_; }
  QSize sizeHint() const override { return QSize(0, 0); }

protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  static bool asks(const QString& conversationId, const QString& text);
  void followParent();
  void attach();
  void detach();

  bool wants_ = false;
  Book book_ = Book::idle;
  int count_ = 0;
  QPointer<QWidget> parent_;
  std::optional<Subscription> listening_;
};

}  // namespace vemba
