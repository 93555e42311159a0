#pragma once

#include "support/require_peer.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "core/utils/json.h"
#include "features/auth/data/firebase_auth_gateway.h"

namespace vemba {

// The Firebase Authentication emulator (firebase-tools under .cache/), started once per test
// program on free ports and stopped at its end. Missing: a skip on a developer machine, a failure in CI.
class AuthEmulator {
public:
  static constexpr const char* projectId = "demo-vemba";

  // Starts it on first use; nullptr when it cannot run here (see error()).
  static AuthEmulator* shared();
  static QString error();
  // Stops the shared emulator (called by the test environment at the end of the program).
  static void stop();

  QString base() const;
  FirebaseAuthConfig config() const;
  // Removes every account.
  void reset();
  // The admin form of accounts:update.
  void disableUser(const QString& uid);
  // Whether an account with this uid exists.
  bool hasUser(const QString& uid);
  // An unsigned Google ID token, which the emulator accepts.
  static QString googleIdToken(const QString& sub, const QString& email, const QString& name);

  ~AuthEmulator();

private:
  AuthEmulator() = default;
  bool start();
  Json admin(const QByteArray& method, const QString& path, const Json& body);

  QTemporaryDir dir_;
  QProcess process_;
  quint16 port_ = 0;
};

// Skips (or fails in CI) when the emulator is missing; else `emulator` points at it.
#define REQUIRE_AUTH_EMULATOR(emulator)            \
  AuthEmulator* emulator = AuthEmulator::shared(); \
  REQUIRE_PEER(emulator, AuthEmulator::error())

}  // namespace vemba
