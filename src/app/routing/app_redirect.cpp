#include "app/routing/app_redirect.h"

#include "app/routing/deep_links.h"

namespace vemba {

std::optional<QString> appRedirect(const RedirectInputs& in) {
  const QUrl uri(in.uri);
  // The invitation of a join link is kept whoever opens it; the save runs in the background. It reads
  // the text, not the QUrl, which folds "vemba://Join/…" into a join link.
  if (in.captureInvite) in.captureInvite(in.uri);
  const std::optional<QString> target = deepLinkLocation(uri);
  const QString& at = in.matchedLocation;
  const QString login = QStringLiteral("/login");
  const QString waitlist = QStringLiteral("/waitlist");
  const QString onboarding = QStringLiteral("/onboarding");
  const QString home = QStringLiteral("/");

  if (!in.session) return at == login ? std::nullopt : std::optional(login);
  if (in.access.known && *in.access.known != RouteAccess::State::active)
    return at == waitlist ? std::nullopt : std::optional(waitlist);
  if (at == login && in.access.loading) return std::nullopt;
  if (at == waitlist) return home;
  if (in.onboarded) {
    if (at == onboarding) return home;
    if (target) return target;
    if (at == login) return home;
    return std::nullopt;
  }
  return at == onboarding ? std::nullopt : std::optional(onboarding);
}

}  // namespace vemba
