#pragma once

#include <stdexcept>

#include <QString>

namespace vemba {

// Data that does not have the shape the code requires (a reply that is not a JSON object).
class FormatError : public std::logic_error {
public:
  explicit FormatError(const QString& message) : std::logic_error(message.toStdString()) {}
  explicit FormatError(const char* message) : std::logic_error(message) {}
};

}  // namespace vemba
