#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

namespace vemba {

// Speech to text.
class Transcriber {
public:
  virtual ~Transcriber() = default;
  // The transcript, trimmed (possibly empty). Throws NetworkException or ApiException.
  virtual QCoro::Task<QString> transcribe(QByteArray bytes, QString mimeType) = 0;
};

}  // namespace vemba
