#pragma once

#include <QString>

#include <optional>

namespace vemba {

// The signed-in session. Signed out is the absence of a session, never an empty one.
struct AuthSession {
  QString uid;
  std::optional<QString> email;
  std::optional<QString> displayName;
  std::optional<QString> photoUrl;

  bool operator==(const AuthSession&) const = default;
};

}  // namespace vemba
