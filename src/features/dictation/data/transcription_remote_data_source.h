#pragma once

#include <chrono>
#include <memory>

#include "core/network/api_client.h"
#include "core/network/api_exception.h"
#include "features/dictation/domain/transcriber.h"

namespace vemba {

// POST /v1/transcribe?language=en with the raw audio. Its own rules: 60 s for the head and 60 s more
// for the body, no repeat after a failure, one repeat after a 401 with a refreshed token, its own error
// texts, and a refused session only becomes the dictation's notice.
class TranscriptionRemoteDataSource : public Transcriber {
public:
  static constexpr std::chrono::milliseconds kTimeLimit{60000};

  explicit TranscriptionRemoteDataSource(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

  QCoro::Task<QString> transcribe(QByteArray bytes, QString mimeType) override;

  static QString statusMessage(int status);
  static ApiException apiError(const HttpResponse& response);

private:
  std::shared_ptr<ApiClient> api_;
};

}  // namespace vemba
