/*
 * Fetches the profile and the world as JSON through a shared ApiClient and parses the replies into
 * domain types; withAbort() gives a second ProfileApi whose client carries the abort signal.
 */
#include "features/profile/data/profile_api.h"

#include "core/network/api_providers.h"

namespace vemba {

ProfileApi ProfileApi::withAbort(AbortSignal abort) const {
  return ProfileApi(std::make_shared<ApiClient>(api_->withAbort(std::move(abort))));
}

QCoro::Task<Profile> ProfileApi::get() const {
  // Held in the coroutine's frame, so the client outlives the await even if this ProfileApi,
  // perhaps a temporary from withAbort(), is gone by then.
  std::shared_ptr<ApiClient> api = api_;
  const Json reply = co_await api->getJson(QStringLiteral("/v1/me/profile"));
  co_return Profile::fromJson(reply);
}

QCoro::Task<World> ProfileApi::world() const {
  std::shared_ptr<ApiClient> api = api_;
  const Json reply = co_await api->getJson(QStringLiteral("/v1/me/world"));
  co_return World::fromJson(reply);
}

const Provider<std::shared_ptr<ProfileApi>> profileApiProvider = Provider<std::shared_ptr<ProfileApi>>(
    "profileApiProvider", [](Ref& ref) { return std::make_shared<ProfileApi>(ref.watch(apiClientProvider)); });

}  // namespace vemba
