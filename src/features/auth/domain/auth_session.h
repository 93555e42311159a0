#pragma once

#include <QHash>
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

inline size_t qHash(const AuthSession& s, size_t seed = 0) {
  auto part = [](const std::optional<QString>& v) { return v ? ::qHash(*v) : size_t(0x9e3779b9); };
  return qHashMulti(seed, s.uid, part(s.email), part(s.displayName), part(s.photoUrl));
}

}  // namespace vemba
