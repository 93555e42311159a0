#pragma once

#include <stdexcept>

#include "features/contacts/domain/phone_contacts.h"

namespace vemba {

// An address book the test fills; it can refuse access or fail to read.
class FakePhoneContacts : public PhoneContacts {
public:
  ContactsAccess access = ContactsAccess::granted;
  QList<PhoneContact> contacts;
  bool failRead = false;

  QCoro::Task<ContactsAccess> request() override { co_return ContactsAccess(access); }
  QCoro::Task<QList<PhoneContact>> all() override {
    if (failRead) throw std::runtime_error("book unreadable");
    co_return QList<PhoneContact>(contacts);
  }
};

}  // namespace vemba
