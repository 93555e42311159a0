#pragma once

#include <QString>
#include <QWidget>

namespace vemba {

// Sits under every assistant reply and draws nothing. A reply in a conversation that asks for a
// person's phone number wants the address book ready for the answer (`wantsContacts`); the address
// book itself is held by the contacts service once the desktop has one.
class ContactAskChip : public QWidget {
  Q_OBJECT
public:
  // `conversationId` and `text` of the reply it sits under.
  ContactAskChip(const QString& conversationId, const QString& text, QWidget* parent = nullptr);
  bool wantsContacts() const { return wants_; }
  QSize sizeHint() const override { return QSize(0, 0); }

private:
  bool wants_ = false;
};

}  // namespace vemba
