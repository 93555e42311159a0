/*
 * Fetches the user's invite from the server and offers it to screens through container providers.
 * inviteProvider watches the uid and the API object, then awaits get(), which hands the JSON reply
 * to fromJson. A reply without a link therefore reaches watchers as an error, not as an invite
 * with an empty url.
 */
#include "features/invites/data/invite_api.h"

#include "core/container/state_error.h"
#include "core/utils/format_error.h"
#include "core/utils/json_helpers.h"
#include "features/auth/domain/auth_providers.h"

namespace vemba {

Invite Invite::fromJson(const Json& json) {
  static const Json empty = Json::object();
  // A reply that is not a JSON object is read as an empty one and so ends in the same FormatError
  // as a missing link.
  const Json& object = json.is_object() ? json : empty;
  Invite invite;
  invite.url = readString(object, "url").trimmed();
  if (invite.url.isEmpty()) throw FormatError(QStringLiteral("The invite has no link."));
  invite.code = readString(object, "code").trimmed();
  return invite;
}

QCoro::Task<Invite> InviteApi::get() const {
  // The local copy keeps the client alive if this InviteApi is destroyed while the request is
  // pending.
  auto api = api_;
  const Json reply = co_await api->getJson(QStringLiteral("/v1/invite"));
  co_return Invite::fromJson(reply);
}

const AsyncProvider<Invite> inviteProvider =
    AsyncProvider<Invite>("inviteProvider", [](Ref& ref) -> QCoro::Task<Invite> {
      // Signed out (the invite screen still closing): nothing to ask, and no session to ask with.
      if (!ref.watch(currentUidProvider)) throw StateError(QStringLiteral("No one is signed in."));
      std::shared_ptr<InviteApi> api = ref.watch(inviteApiProvider);
      co_return co_await api->get();
    }).autoDispose();

namespace {

class NoShareSheet : public std::runtime_error {
public:
  NoShareSheet() : std::runtime_error("This computer has no share sheet.") {}
};

}  // namespace

const Provider<InviteSharer> inviteSharerProvider = Provider<InviteSharer>("inviteSharerProvider", [](Ref&) {
  return InviteSharer([](QString, std::optional<QRect>) -> QCoro::Task<> {
    throw NoShareSheet();
    // Never reached, but it makes the lambda a coroutine, so the error arrives when the task is
    // awaited and not at the call.
    co_return;
  });
});

const Provider<std::shared_ptr<InviteApi>> inviteApiProvider = Provider<std::shared_ptr<InviteApi>>(
    "inviteApiProvider", [](Ref& ref) { return std::make_shared<InviteApi>(ref.watch(apiClientProvider)); });

}  // namespace vemba
