#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/build_settings.h"
#include "core/container/container.h"
#include "features/location/data/platform_device_location.h"

class QMainWindow;

namespace vemba {

class Analytics;
class AuthService;
class PlatformRegistry;
class PreferenceStore;
class RemoteConfig;

// What start-up hands to the container.
struct StartupServices {
  std::shared_ptr<AuthService> authService;
  // None when the store did not open: every reader treats that as no persistence.
  std::shared_ptr<PreferenceStore> preferences;
  std::shared_ptr<Analytics> analytics;
  std::shared_ptr<RemoteConfig> remoteConfig;
  // The back-end's base address from the build settings start-up was given.
  QString apiBaseUrl;
  // Where the device location reads positions; none: the desktop's location service.
  std::optional<PositionSourceChoice> positionSource;
};

// The overrides of the app's container, in this order: the authentication service, the token source
// (the same object), the preference store, analytics, the remote switches, the mail-screen switch
// following the account's mail-view flag, the live connection's user (the session's uid), and the
// API's base address; then the device location's source when one is given.
std::vector<Override> startupOverrides(const StartupServices& services);

// Where the outside services are reached. The shipped program never sets these (its addresses are
// the build settings', and in the "local" environment this machine's); only the end-to-end test's own
// entry program points them at loopback servers.
struct ServiceAddresses {
  QString apiBaseUrl;
  QString identityToolkitBase;
  QString secureTokenBase;
  QString googleAuthorizationEndpoint;
  QString googleTokenEndpoint;
  // The Qt Positioning source of the device location (an NMEA feed, say) instead of the desktop's.
  std::optional<PositionSourceChoice> positionSource;
};

// The start-up sequence: checks the build configuration (and on an error shows only MisconfiguredApp),
// starts the outside services, then runs VembaApp in the window inside a new container that lives as
// long as the window.
QCoro::Task<> bootstrap(QMainWindow& window, PlatformRegistry& registry,
                        BuildSettings settings = BuildSettings::compiled(), ServiceAddresses addresses = {});

}  // namespace vemba
