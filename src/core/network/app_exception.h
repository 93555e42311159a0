#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <utility>

namespace vemba {

// Base of the app's own errors; message() is the user-facing text.
class AppException : public std::exception {
public:
  explicit AppException(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

  const QString& message() const { return message_; }
  const char* what() const noexcept override { return utf8_.constData(); }

private:
  QString message_;
  QByteArray utf8_;
};

}  // namespace vemba
