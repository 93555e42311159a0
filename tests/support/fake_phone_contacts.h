#pragma once

#include <stdexcept>

#include "core/async/completer.h"
#include "features/contacts/domain/phone_contacts.h"

namespace vemba {

// An address book the test fills; it can refuse access, fail to read, or hold its answer to access
// until the test lets it go (`hold`, then `release`). It counts the questions it was asked.
class FakePhoneContacts : public PhoneContacts {
public:
  ContactsAccess access = ContactsAccess::granted;
  QList<PhoneContact> contacts;
  bool failRead = false;
  bool hold = false;
  int requests = 0;
  int reads = 0;

  QCoro::Task<ContactsAccess> request() override {
    ++requests;
    if (hold) {
      Future<bool> gate = gate_.future();
      co_await gate;
    }
    co_return ContactsAccess(access);
  }
  QCoro::Task<QList<PhoneContact>> all() override {
    ++reads;
    if (failRead) throw std::runtime_error("book unreadable");
    co_return QList<PhoneContact>(contacts);
  }
  void release() {
    hold = false;
    gate_.complete(true);
    gate_ = Completer<bool>();
  }

private:
  Completer<bool> gate_;
};

}  // namespace vemba
