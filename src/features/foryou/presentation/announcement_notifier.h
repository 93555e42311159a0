#pragma once

#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "features/auth/domain/auth_providers.h"
#include "features/foryou/data/foryou_api.h"
#include "features/foryou/domain/announcement.h"

namespace vemba {

// The announcement of the home top bar: read when the user is known and again on every resume; a
// tap is shown at once and kept even while the server has not recorded it yet.
class AnnouncementNotifier : public AsyncNotifier<std::optional<Announcement>> {
public:
  QCoro::Task<std::optional<Announcement>> build() override;
  // A failed read keeps what is shown.
  QCoro::Task<> refresh();
  // Marks it tapped at once; a failed report shows it as new again.
  void tapped();

private:
  QCoro::Task<Value> read(Value fallback);
  static QCoro::Task<> report(std::shared_ptr<AnnouncementApi> api, Lifetime::Guard alive, Lifetime::Guard build,
                              AnnouncementNotifier* self, Announcement before);
  Value current() const { return hasState() && state().hasValue() ? *state().value() : Value(); }
};

extern const NotifierProvider<AnnouncementNotifier> announcementProvider;

}  // namespace vemba
