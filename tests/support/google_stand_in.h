#pragma once

#include <QString>

#include "support/fake_backend.h"

namespace vemba {

// Google's authorization and token pages for the loopback sign-in, served beside the back-end: the
// authorization page signs the one account in at once and sends the browser back to the app's listener
// with a code; the token page trades that code, with the right PKCE verifier, for a Google ID token the
// Firebase Auth emulator accepts.
class GoogleStandIn {
public:
  struct Account {
    QString sub;
    QString email;
    QString name;
  };

  GoogleStandIn(FakeBackend& backend, Account account);

  // Token requests that were refused (wrong code or verifier).
  int refusals() const { return refusals_; }

private:
  Account account_;
  QString challenge_;
  int refusals_ = 0;
};

// The account a request speaks for: the user id inside its bearer token (the emulator's tokens are
// unsigned JWTs, so the claims can be read directly); "" without one.
QString uidOf(const BackendRequest& request);

}  // namespace vemba
