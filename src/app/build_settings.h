#pragma once

#include <QString>

namespace vemba {

// One Firebase options set, as the identity service is initialised with it.
struct FirebaseOptions {
  QString apiKey;
  QString appId;
  QString messagingSenderId;
  QString projectId;
  QString storageBucket;
  QString iosClientId;
  QString iosBundleId;
  // The Google OAuth desktop client of the installed-app sign-in; blank: no Google sign-in.
  QString desktopClientId;
  QString desktopClientSecret;

  bool operator==(const FirebaseOptions&) const = default;
};

// The settings fixed when the app is built (cmake/settings.cmake). Code reads compiled(); tests
// hand their own values to the functions that take a BuildSettings.
struct BuildSettings {
  QString flavorName;  // the packaging step's flavour name
  QString appFlavor;   // the second flavour name
  QString vembaEnv;    // VEMBA_ENV
  QString prodApiHost;
  QString stageApiHost;
  FirebaseOptions prodFirebase;
  FirebaseOptions stageFirebase;
  // Analytics: one public project key per flavour, one ingestion address.
  QString analyticsProdKey;
  QString analyticsStageKey;
  QString analyticsHost;
  // An optimised build (NDEBUG): the only kind that is shipped, so the only kind refused "local".
  bool optimised = false;

  bool operator==(const BuildSettings&) const = default;

  static const BuildSettings& compiled();
};

}  // namespace vemba
