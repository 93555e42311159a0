#pragma once

#include <memory>

#include <QCoro/QCoroTask>

#include "core/async/abort.h"
#include "core/container/container.h"
#include "core/network/api_client.h"
#include "features/profile/domain/world.h"

namespace vemba {

// The two read-only pictures the server keeps of the user.
class ProfileApi {
public:
  explicit ProfileApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}
  ProfileApi withAbort(AbortSignal abort) const;

  // GET /v1/me/profile.
  QCoro::Task<Profile> get() const;
  // GET /v1/me/world.
  QCoro::Task<World> world() const;

private:
  std::shared_ptr<ApiClient> api_;
};

extern const Provider<std::shared_ptr<ProfileApi>> profileApiProvider;

}  // namespace vemba
