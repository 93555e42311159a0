/*
 * Fetches the newest browser frame as JSON through a shared API client and turns the reply into a
 * BrowserFrame.
 */
#include "features/browser/data/browser_api.h"

#include "core/network/api_providers.h"

namespace vemba {

// The abort signal goes into a new BrowserApi with a client of its own, while this object's api_
// pointer stays as it is.
BrowserApi BrowserApi::withAbort(AbortSignal abort) const {
  return BrowserApi(std::make_shared<ApiClient>(api_->withAbort(std::move(abort))));
}

QCoro::Task<std::optional<BrowserFrame>> BrowserApi::latest(QString conversationId) const {
  ApiQuery query;
  if (!conversationId.isEmpty()) query.append({QStringLiteral("conversationId"), conversationId});
  const Json reply = co_await api_->getJson(QStringLiteral("/v1/browser/latest"), query);
  if (!reply.is_object()) co_return std::nullopt;
  co_return BrowserFrame::fromJson(reply);
}

const Provider<std::shared_ptr<BrowserApi>> browserApiProvider = Provider<std::shared_ptr<BrowserApi>>(
    "browserApiProvider", [](Ref& ref) { return std::make_shared<BrowserApi>(ref.watch(apiClientProvider)); });

}  // namespace vemba
