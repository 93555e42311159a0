#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <memory>

#include <QCoro/QCoroTask>

#include "core/network/auth_token_provider.h"
#include "core/network/http_client.h"

namespace vemba {

// One download of a frame image: when the reply arrived, and the reply itself (status, headers, body).
struct FrameFetch {
  QDateTime receivedAt;
  std::unique_ptr<HttpStream> reply;
};

// How a frame store downloads what it lacks.
class FrameFileService {
public:
  virtual ~FrameFileService() = default;
  virtual QCoro::Task<FrameFetch> get(QString url, HttpHeaders headers) = 0;
  // How many fetches the store runs at the same time.
  virtual int fetchLimit() const { return 10; }
};

// Frame images with the user's bearer token. The token goes only to the API's own origin (every frame
// address is built from it); a 401 is sent again once, only when a forced refresh gives another token.
class AuthedFrameFileService : public FrameFileService {
public:
  AuthedFrameFileService(std::shared_ptr<HttpClient> http, std::shared_ptr<AuthTokenProvider> tokens, QUrl apiOrigin,
                         int limit = 10);
  QCoro::Task<FrameFetch> get(QString url, HttpHeaders headers) override;
  int fetchLimit() const override { return limit_; }

  static constexpr QByteArrayView kAccept = "image/webp,image/jpeg,image/*";

private:
  QCoro::Task<std::optional<QString>> token(bool forceRefresh);
  QCoro::Task<std::unique_ptr<HttpStream>> send(QUrl url, HttpHeaders headers, std::optional<QString> token);

  std::shared_ptr<HttpClient> http_;
  std::shared_ptr<AuthTokenProvider> tokens_;
  QUrl origin_;
  int limit_;
};

// The file service of a store opened only to be emptied: every fetch fails.
class NoFetch : public FrameFileService {
public:
  QCoro::Task<FrameFetch> get(QString url, HttpHeaders headers) override;
  static constexpr const char* kMessage = "a store being emptied fetches nothing";
};

}  // namespace vemba
