#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include "core/container/container.h"
#include "features/auth/domain/auth_session.h"

namespace vemba {

class Analytics;

// Keeps the analytics person in step with the signed-in user: identifies a new user id (and sends
// "signed_in" on a real sign-in), and on sign-out sends "signed_out" before resetting analytics.
// A session change that keeps the user id (a refreshed token) sends nothing.
class AnalyticsIdentity : public QObject {
public:
  using AnalyticsSource = std::function<std::shared_ptr<Analytics>()>;

  AnalyticsIdentity(AnalyticsSource analytics, QObject* parent = nullptr);

  // After the current event (the first frame), syncs with the container's session, then with every
  // change of it.
  void follow(Container& container);
  void sync(const std::optional<AuthSession>& session);

  // The root view's wiring: analytics and the session from the container found through `owner`.
  static AnalyticsIdentity* install(Container& container, QObject* owner);

  const std::optional<QString>& rememberedUid() const { return remembered_; }

private:
  AnalyticsSource analytics_;
  std::optional<QString> remembered_;
  Subscription changes_;
};

}  // namespace vemba
