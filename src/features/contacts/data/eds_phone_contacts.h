#pragma once

#include "features/contacts/domain/phone_contacts.h"

namespace vemba {

// The desktop's address book: every enabled address book of Evolution Data Server (the one GNOME
// Contacts and Evolution keep), read on a worker thread through the address book's module
// (eds_address_book.h), loaded there at the first read. Without the service, or the module, there is
// nothing to read, and access counts as refused.
class EdsPhoneContacts : public PhoneContacts {
public:
  QCoro::Task<ContactsAccess> request() override;
  QCoro::Task<QList<PhoneContact>> all() override;

  // The same reads on the calling thread (blocking on the session bus).
  static bool serviceRuns();
  static QList<StoredContact> readAll();
};

}  // namespace vemba
