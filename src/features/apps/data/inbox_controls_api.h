#pragma once

#include <memory>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/network/api_client.h"
#include "core/network/api_providers.h"
#include "features/apps/domain/inbox_controls.h"

namespace vemba {

// The mail-class switches of the connected Gmail account.
class InboxControlsApi {
public:
  explicit InboxControlsApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

  QCoro::Task<InboxControls> get() const;
  // Changes one class; the reply is the whole record as the back-end now holds it.
  QCoro::Task<InboxControls> set(InboxClass inboxClass, bool on) const;

private:
  std::shared_ptr<ApiClient> api_;
};

extern const Provider<std::shared_ptr<InboxControlsApi>> inboxControlsApiProvider;

}  // namespace vemba
