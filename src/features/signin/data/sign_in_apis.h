/*
 * Declares a thin coroutine client for saved sessions and the provider that builds it.
 */
#pragma once

#include <memory>
#include <utility>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/network/api_providers.h"
#include "features/signin/domain/saved_session.h"

namespace vemba {

// GET and DELETE of the saved sign-ins.
class SavedSessionsApi {
public:
  explicit SavedSessionsApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}
  QCoro::Task<SavedSessions> list() const;
  // The id is taken by value so that the coroutine owns it across suspension.
  QCoro::Task<> remove(QString id) const;

private:
  std::shared_ptr<ApiClient> api_;
};

extern const Provider<std::shared_ptr<SavedSessionsApi>> savedSessionsApiProvider;

}  // namespace vemba
