#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "features/contacts/domain/phone_contacts.h"

class QWidget;

namespace vemba {

struct PickedContact {
  QString name;
  QString number;
  bool operator==(const PickedContact&) const = default;
};

// The user's address book (Evolution Data Server's on the desktop).
extern const Provider<std::shared_ptr<PhoneContacts>> phoneContactsProvider;

// The address book as a reply that asks for a number sees it: access asked, then every contact read.
// Kept while something listens (a shown reply that asks), read again once nothing did.
struct AddressBookRead {
  ContactsAccess access = ContactsAccess::denied;
  QList<PhoneContact> contacts;  // empty unless granted
  bool operator==(const AddressBookRead&) const = default;
};
extern const AsyncProvider<AddressBookRead> addressBookProvider;

// Shows "Choose a contact" over the address book (ContactPickerSheet); nothing when dismissed. Tests
// give their own.
using ContactPicker = std::function<QCoro::Task<std::optional<PickedContact>>(QWidget* context)>;
extern const Provider<ContactPicker> contactPickerProvider;

// Opens the container's picker over `context`; nothing once `context` is gone.
QCoro::Task<std::optional<PickedContact>> showContactPickerSheet(QWidget* context, Container& container);

}  // namespace vemba
