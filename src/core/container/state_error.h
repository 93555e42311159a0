#pragma once

#include <QString>

#include <stdexcept>

namespace vemba {

// A call that is not valid in the current state ("authTokenProvider must be overridden").
class StateError : public std::logic_error {
public:
  explicit StateError(const QString& message) : std::logic_error(message.toStdString()) {}
  explicit StateError(const char* message) : std::logic_error(message) {}

  QString message() const { return QString::fromUtf8(what()); }
};

}  // namespace vemba
