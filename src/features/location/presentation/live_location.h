#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/async/single_flight.h"
#include "core/container/container.h"
#include "features/location/domain/live_place.h"
#include "features/location/domain/location_access.h"

namespace vemba {

// What a share that went wrong tells the user; nothing else about a location failure reaches them.
inline const QString kLocationServicesOffText = QStringLiteral("Location Services are off. Turn them on in Settings.");
inline const QString kLocationOffForVembaText = QStringLiteral("Location is off for Vemba. Turn it on in Settings.");
inline const QString kNoFixText = QStringLiteral("Could not get a fix on where you are.");
inline const QString kLocationNotSavedText = QStringLiteral("Could not save your location. Try again.");

// Tells the service where the user is, and holds the area it named for the last shared fix (none until a
// report succeeds; a failed share keeps it). One share at a time: whoever asks while one runs (the share
// on opening, the "Deliver to" sheet, the address search, a message's background refresh) gets that one's
// result, so the device is asked for one fix and the service gets one report.
class LiveLocationNotifier : public AsyncNotifier<std::optional<LivePlace>> {
public:
  QCoro::Task<std::optional<LivePlace>> build() override;

  // Shares once: the text of what went wrong, or nothing. Never throws. The desktop may ask the user.
  QCoro::Task<std::optional<QString>> shareNow();
  // Shares only when the app may locate the device already; never asks.
  QCoro::Task<> refreshIfAllowed();
  // The share at opening and on a return to the window: never for a user who refused or with the
  // service off, and asking an undecided user at most once per signed-in user and run. Ends with
  // openFixDoneProvider true, however it went.
  QCoro::Task<> shareOnOpen();

private:
  QCoro::Task<std::optional<LocationAccess>> access();
  QCoro::Task<std::optional<QString>> share();

  std::shared_ptr<SingleFlight<std::optional<QString>>> running_;
  bool asked_ = false;
};

// Rebuilt (no area, nothing asked) when the signed-in user changes.
extern const NotifierProvider<LiveLocationNotifier> liveLocationProvider;
// Whether the share at opening has ended for the signed-in user.
extern const StateProvider<bool> openFixDoneProvider;

}  // namespace vemba
