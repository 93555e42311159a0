#pragma once

#include <QList>
#include <QString>

#include <optional>

#include <QCoro/QCoroTask>

namespace vemba {

enum class ContactsAccess { granted, denied };

struct ContactNumber {
  QString number;  // as stored, trimmed
  std::optional<QString> label;
  // The number's decimal digits only.
  QString digits() const;
  bool operator==(const ContactNumber&) const = default;
};

struct PhoneContact {
  QString name;  // trimmed, never empty
  QList<ContactNumber> numbers;
  bool operator==(const PhoneContact&) const = default;
};

// One phone entry as the address book stores it, before the rules below.
struct StoredPhone {
  QString number;
  // The kind of the entry ("mobile", "home", "work", "other", "custom", ...).
  QString kind;
  QString customLabel;
};
struct StoredContact {
  QString displayName;
  QList<StoredPhone> phones;
};

// A contact as the picker sees it: none without a name; service and short codes (fewer than 7 digits,
// "*" or "#") are dropped, and a contact left without numbers is still returned.
std::optional<PhoneContact> phoneContactFrom(const StoredContact& stored);

// The line a picked contact becomes: "Name: number".
QString contactLine(const QString& name, const QString& number);

// Contacts with a number that match the query: every word of it starts a word of the name, or (failing
// that) its digits, when three or more, are part of a number. Names that start with the whole query come
// first, then by name.
QList<PhoneContact> searchContacts(const QList<PhoneContact>& contacts, const QString& query);

// The first user-perceived character of a name, upper-cased (an emoji or accented letter stays whole).
QString contactInitial(const QString& name);

// The user's address book.
class PhoneContacts {
public:
  virtual ~PhoneContacts() = default;
  // Whether the address book may be read; no address-book service counts as refused.
  virtual QCoro::Task<ContactsAccess> request() = 0;
  // Every contact with its phone numbers, in the address book's order.
  virtual QCoro::Task<QList<PhoneContact>> all() = 0;
};

}  // namespace vemba
