/*
 * Reads and changes the inbox switches through one fixed address. Both calls parse a whole record
 * from the reply, so a caller can replace its copy with the result of either.
 */
#include "features/apps/data/inbox_controls_api.h"

#include "core/utils/json_helpers.h"

namespace vemba {

namespace {
const QString kPath = QStringLiteral("/v1/inbox/controls");
}

QCoro::Task<InboxControls> InboxControlsApi::get() const {
  auto api = api_;
  Json reply = co_await api->getJson(kPath);
  co_return InboxControls::fromJson(asJson(reply));
}

QCoro::Task<InboxControls> InboxControlsApi::set(InboxClass inboxClass, bool on) const {
  auto api = api_;
  Json body = Json::object();
  // Only the changed class is named in the body; the state of the others comes back in the reply.
  body[InboxClasses::controlKey(inboxClass).toStdString()] = on;
  Json reply = co_await api->putJson(kPath, std::move(body));
  co_return InboxControls::fromJson(asJson(reply));
}

const Provider<std::shared_ptr<InboxControlsApi>> inboxControlsApiProvider =
    Provider<std::shared_ptr<InboxControlsApi>>("inboxControlsApiProvider", [](Ref& ref) {
      return std::make_shared<InboxControlsApi>(ref.watch(apiClientProvider));
    });

}  // namespace vemba
