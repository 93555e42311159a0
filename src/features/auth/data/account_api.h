#pragma once

#include <QString>

#include <memory>

#include <QCoro/QCoroTask>

#include "core/network/api_client.h"
#include "features/auth/domain/app_user.h"

namespace vemba {

// The account endpoints, over the shared API client.
class AccountApi {
public:
  explicit AccountApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}
  QCoro::Task<AppUser> me() const;
  QCoro::Task<> deleteAccount() const;
  QCoro::Task<AppUser> redeemInvite(QString code) const;

private:
  std::shared_ptr<ApiClient> api_;
};

}  // namespace vemba
