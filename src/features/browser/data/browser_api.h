#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/network/api_client.h"
#include "features/browser/domain/browser_frame.h"

namespace vemba {

class BrowserApi {
public:
  explicit BrowserApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}
  BrowserApi withAbort(AbortSignal abort) const;

  // GET /v1/browser/latest?conversationId=…: the newest frame, or none when the reply is no object.
  // An empty id sends no query.
  QCoro::Task<std::optional<BrowserFrame>> latest(QString conversationId) const;

private:
  std::shared_ptr<ApiClient> api_;
};

extern const Provider<std::shared_ptr<BrowserApi>> browserApiProvider;

}  // namespace vemba
