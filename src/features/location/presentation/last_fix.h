#pragma once

#include <QDateTime>

#include <chrono>
#include <optional>

#include "core/container/container.h"
#include "features/location/domain/geo_point.h"

namespace vemba {

// A fix the device gave: when (local time, and on the monotonic clock) and where.
struct LastFix {
  QDateTime at;
  std::chrono::microseconds taken{0};
  GeoPoint point;
  bool operator==(const LastFix&) const = default;
};

// The last fix of the signed-in user, or none. It counts as fresh for 30 minutes, measured on the
// monotonic clock (a changed wall clock neither ages nor revives it); only a fresh fix goes with a
// message, a search or the delivery target.
class LastFixNotifier : public Notifier<std::optional<LastFix>> {
public:
  static constexpr std::chrono::microseconds kFreshFor{std::chrono::minutes(30)};

  std::optional<LastFix> build() override;
  // Keeps the fix as taken now; gives when.
  QDateTime record(const GeoPoint& point);
  // The recorded point while it is at most 30 minutes old; no side effect, no notification.
  std::optional<GeoPoint> fresh() const;
};

// Rebuilt (back to none) when the signed-in user changes.
extern const NotifierProvider<LastFixNotifier> lastFixProvider;

}  // namespace vemba
