#include "features/invites/data/invite_api.h"

#include <QClipboard>
#include <QGuiApplication>

#include "core/container/state_error.h"
#include "core/platform/platform_registry.h"
#include "core/utils/format_error.h"
#include "core/utils/json_helpers.h"
#include "features/auth/presentation/auth_providers.h"

namespace vemba {

Invite Invite::fromJson(const Json& json) {
  static const Json empty = Json::object();
  const Json& object = json.is_object() ? json : empty;
  Invite invite;
  invite.url = readString(object, "url").trimmed();
  if (invite.url.isEmpty()) throw FormatError(QStringLiteral("The invite has no link."));
  invite.code = readString(object, "code").trimmed();
  return invite;
}

QCoro::Task<Invite> InviteApi::get() const {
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

// The toolkit's clipboard, for runs without the host's plugin.
class ApplicationClipboard : public Clipboard {
public:
  void setText(const QString& text) override {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
  }
  std::optional<QString> text() const override {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || clipboard->text().isEmpty()) return std::nullopt;
    return clipboard->text();
  }
};

}  // namespace

const Provider<InviteSharer> inviteSharerProvider = Provider<InviteSharer>("inviteSharerProvider", [](Ref&) {
  return InviteSharer([](QString, std::optional<QRect>) -> QCoro::Task<> {
    throw NoShareSheet();
    co_return;
  });
});

const Provider<std::shared_ptr<Clipboard>> clipboardProvider =
    Provider<std::shared_ptr<Clipboard>>("clipboardProvider", [](Ref&) -> std::shared_ptr<Clipboard> {
      if (auto clipboard = PlatformRegistry::global().find<Clipboard>()) return clipboard;
      return std::make_shared<ApplicationClipboard>();
    });

}  // namespace vemba
