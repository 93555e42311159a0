#pragma once

#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/network/api_client.h"
#include "core/network/api_providers.h"
#include "core/platform/clipboard.h"
#include "core/utils/json.h"

namespace vemba {

// The user's own invitation: the code to pass on (may be empty) and the link to share.
struct Invite {
  QString code;
  QString url;

  bool operator==(const Invite&) const = default;
  // Throws FormatError "The invite has no link." when the link is missing or blank.
  static Invite fromJson(const Json& json);
};

class InviteApi {
public:
  explicit InviteApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}
  QCoro::Task<Invite> get() const;

private:
  std::shared_ptr<ApiClient> api_;
};

extern const Provider<std::shared_ptr<InviteApi>> inviteApiProvider;

// The signed-in user's invite, fetched again for every user; dropped when no screen shows it.
extern const AsyncProvider<Invite> inviteProvider;

// Hands a text to the system's share sheet, pointing at the origin when given. The desktop has no
// share sheet: its sharer fails, and the screen copies the link instead.
using InviteSharer = std::function<QCoro::Task<>(QString text, std::optional<QRect> origin)>;
inline const QString kInviteShareSubject = QStringLiteral("Join me on Vemba");
extern const Provider<InviteSharer> inviteSharerProvider;

}  // namespace vemba
