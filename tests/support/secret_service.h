#pragma once

#include <QProcess>
#include <QString>

#include <memory>

namespace vemba {

// A private session bus with an unlocked gnome-keyring Secret Service, for the keyring tests. Must
// start before anything in the program talks to the session bus.
class SecretService {
public:
  // Nothing when it cannot run here (see error()).
  static std::unique_ptr<SecretService> start();
  // One service for the whole test program: the process's session-bus connection is made once, so a
  // second bus would leave it talking to the first one's dead address.
  static SecretService* shared();
  static QString error();
  ~SecretService();

private:
  SecretService() = default;
  QProcess bus_;
  QProcess keyring_;
};

}  // namespace vemba
