#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace vemba {

// A private session bus whose Evolution Data Server keeps its address books under a private
// XDG_DATA_HOME and XDG_CONFIG_HOME, for the address-book tests. GLib keeps one session bus per process,
// so a test program starts this once, before anything talks to the bus.
class AddressBookService {
public:
  // Nothing when it cannot run here (see error()).
  static std::unique_ptr<AddressBookService> start();
  // The same service on the session bus this process already uses (the keyring's, for a program that
  // needs both): what the bus starts on demand from now on gets the private folders.
  static std::unique_ptr<AddressBookService> startOnSessionBus();
  static QString error();
  ~AddressBookService();

  // Replaces the built-in personal address book's contacts with the cards of `vcards` (one or more
  // BEGIN:VCARD ... END:VCARD blocks). False, with error(), when the service refused them.
  bool fill(const QString& vcards);

private:
  AddressBookService() = default;
  QTemporaryDir home_;
  QProcess bus_;
};

}  // namespace vemba
