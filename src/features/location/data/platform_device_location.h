#pragma once

#include <QString>
#include <QVariantMap>

#include <chrono>
#include <memory>

#include "features/location/data/device_location.h"
#include "features/location/data/positioning_module.h"

namespace vemba {

// The Qt Positioning source the device location asks, by its plugin's name, with its parameters.
struct PositionSourceChoice {
  QString name = QStringLiteral("geoclue2");
  // GeoClue gives access per desktop entry: the app's own.
  QVariantMap parameters = {{QStringLiteral("desktopId"), QStringLiteral("vemba")}};
};

// The desktop's location service through Qt Positioning (GeoClue on Linux), in the positioning module.
//
// Qt 6.4 has no permission API, so the access is what the service last answered this process: off when
// the plugin or the service is missing, granted once a fix came (until the service refuses), otherwise
// undecided. A refusal is an outcome, not a remembered state: a user who turns location on in the
// desktop's settings gets a fix at the next request. Until a fix has come, a request runs as a system
// prompt (SystemPrompts::one), since the desktop may ask the user then.
//
// There is no reverse geocoder on this desktop, and the location goes only to the Vemba service: the
// street address is always nothing.
class PlatformDeviceLocation : public DeviceLocation {
public:
  // Each attempt's limit; a time-out at medium accuracy is followed by one attempt at low accuracy.
  static constexpr std::chrono::milliseconds kAttemptLimit{15000};

  explicit PlatformDeviceLocation(PositionSourceChoice source = {});

  QCoro::Task<LocationAccess> access() override;
  QCoro::Task<GeoPoint> current() override;
  QCoro::Task<std::optional<QString>> streetAddress(GeoPoint point) override;

private:
  struct State {
    PositionSourceChoice source;
    bool granted = false;
  };

  static QCoro::Task<bool> reachable(std::shared_ptr<State> state);
  static QCoro::Task<PositionReport> attempt(std::shared_ptr<State> state, PositionAccuracy accuracy);
  static QCoro::Task<PositionReport> fix(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
};

}  // namespace vemba
