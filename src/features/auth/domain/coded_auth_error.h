#pragma once

#include <QString>

#include <stdexcept>

namespace vemba {

// A failure a sign-in provider reports with a code of its own and a message; the code is what the
// rules look at, and the only part that goes into what() (messages may carry account details).
class CodedAuthError : public std::runtime_error {
public:
  CodedAuthError(QString code, QString message)
      : std::runtime_error(code.toStdString()), code_(std::move(code)), message_(std::move(message)) {}
  const QString& code() const { return code_; }
  const QString& message() const { return message_; }

private:
  QString code_;
  QString message_;
};

}  // namespace vemba
