#pragma once

#include <QList>

#include "features/contacts/domain/phone_contacts.h"

namespace vemba {

// The reads of Evolution Data Server's address books. They live in a module of their own
// (libvemba_eds.so, host/eds) that the contacts load at their first read, so that start-up neither loads
// the address book's libraries (some forty, from its mail and web stacks) nor binds their symbols.
// Both block on the session bus: called on a worker thread.
struct EdsAddressBook {
  // Whether the address-book service answers.
  bool (*serviceRuns)();
  // Every entry of every enabled address book; throws std::runtime_error when none could be read.
  QList<StoredContact> (*readAll)();
};

}  // namespace vemba

// The module's entry point, by this name.
inline constexpr char kEdsAddressBookEntry[] = "vemba_eds_address_book";
