#pragma once

#include <QString>

#include <optional>

#include <QCoro/QCoroTask>

namespace vemba {

// The signed-in user's ID token, or nothing when nobody is signed in. With forceRefresh the token
// is fetched anew from the identity service. The authentication service implements it.
class AuthTokenProvider {
public:
  virtual ~AuthTokenProvider() = default;
  virtual QCoro::Task<std::optional<QString>> idToken(bool forceRefresh = false) = 0;
};

}  // namespace vemba
