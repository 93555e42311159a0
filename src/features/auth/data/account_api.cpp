/*
 * Reads, deletes and updates an account through three requests under `/v1/me`, turning the JSON
 * that comes back into an `AppUser`.
 */
#include "features/auth/data/account_api.h"

#include "core/utils/json_helpers.h"

namespace vemba {

QCoro::Task<AppUser> AccountApi::me() const {
  // The local copy keeps the client alive while the request is pending, even if this object goes.
  auto api = api_;
  const Json reply = co_await api->getJson(QStringLiteral("/v1/me"));
  co_return AppUser::fromJson(asJson(reply));
}

QCoro::Task<> AccountApi::deleteAccount() const {
  auto api = api_;
  co_await api->delete_(QStringLiteral("/v1/me"));
}

QCoro::Task<AppUser> AccountApi::redeemInvite(QString code) const {
  auto api = api_;
  Json body = Json::object();
  body["code"] = code.toStdString();
  const Json reply = co_await api->postJson(QStringLiteral("/v1/me/invite"), std::move(body));
  co_return AppUser::fromJson(asJson(reply));
}

}  // namespace vemba
