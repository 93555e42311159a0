/*
 * Turns changes of the auth session into analytics calls. follow() subscribes to the session
 * provider and passes each value to sync(), which compares it with remembered_, the uid last
 * identified, to tell a sign-in, a change of user and a sign-out apart.
 */
#include "app/analytics_identity.h"

#include <QPointer>
#include <QTimer>

#include "core/analytics/analytics_provider.h"
#include "core/analytics/track_product_event.h"
#include "core/async/clock.h"
#include "core/async/fire_and_log.h"
#include "core/utils/json_helpers.h"
#include "features/auth/domain/auth_providers.h"

namespace vemba {
namespace {

// The event goes first so that it still belongs to the leaving user.
QCoro::Task<> signOutSequence(std::shared_ptr<Analytics> analytics) {
  // Each task is a local: a temporary inside a co_await expression is not safe with this compiler.
  QCoro::Task<> signedOut = analytics->capture(QStringLiteral("signed_out"));
  co_await std::move(signedOut);
  QCoro::Task<> reset = analytics->reset();
  co_await std::move(reset);
}

}  // namespace

AnalyticsIdentity::AnalyticsIdentity(AnalyticsSource analytics, QObject* parent)
    : QObject(parent), analytics_(std::move(analytics)) {}

void AnalyticsIdentity::follow(Container& container) {
  QPointer<AnalyticsIdentity> self(this);
  Container* c = &container;
  // The zero timer defers the subscription until control returns to the event loop. The container
  // is held as a plain pointer, so it must still exist then.
  QTimer::singleShot(0, this, [self, c] {
    if (!self) return;
    self->changes_ = c->listen(
        authSessionProvider,
        [self](const std::optional<AuthSession>& session) {
          if (self) self->sync(session);
        },
        ListenOptions{.fireImmediately = true});
  });
}

void AnalyticsIdentity::sync(const std::optional<AuthSession>& session) {
  std::shared_ptr<Analytics> analytics = analytics_();
  if (!session) {
    // Nobody was identified, as at a signed-out start, so there is nothing to end. Clearing the
    // uid below makes a repeated empty session stop here too.
    if (!remembered_) return;
    remembered_.reset();
    fireAndLog(signOutSequence(analytics), QStringLiteral("[analytics] sign-out"));
    return;
  }
  if (remembered_ == session->uid) return;
  // False when one user replaces another directly: from none to A both identifies and sends
  // "signed_in", from A to B only identifies B.
  const bool signIn = !remembered_;
  remembered_ = session->uid;
  const Json setOnce{{"first_seen_at", iso(Clock::current().now()).toStdString()}};
  Json set = Json::object();
  if (session->email) set["email"] = session->email->toStdString();
  if (session->displayName) set["name"] = session->displayName->toStdString();
  set["dev_login"] = false;
  fireAndLog(analytics->identify(session->uid, setOnce, set), QStringLiteral("[analytics] identify"));
  if (signIn) track(*analytics, QStringLiteral("signed_in"));
}

AnalyticsIdentity* AnalyticsIdentity::install(Container& container, QObject* owner) {
  Container* c = &container;
  // Analytics is read from the container at each sync, not once here.
  auto* identity = new AnalyticsIdentity([c] { return c->read(analyticsProvider); }, owner);
  identity->follow(container);
  return identity;
}

}  // namespace vemba
