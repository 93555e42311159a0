/*
 * Turns the preprocessor values of the build into one BuildSettings object, created at the first
 * call of compiled() and shared by its callers after that. The macros are expanded inside
 * compiled(), so each must hold its final value above that function. The strings are read as
 * UTF-8.
 */
#include "app/build_settings.h"

#include "vemba_build_settings.inc"

// The local program of a debug build is this unit compiled once more, in the "local" environment.
#ifdef VEMBA_LOCAL_PROGRAM
#undef VEMBA_ENV_VALUE
// Has to stay below the include and above compiled(): redefining a macro with another value needs
// the #undef first, and a later definition would not reach the initialiser.
#define VEMBA_ENV_VALUE "local"
#endif

namespace vemba {
namespace {

#ifdef NDEBUG
// Follows the flags this unit is compiled with, whatever flags its callers have.
constexpr bool kOptimised = true;
#else
constexpr bool kOptimised = false;
#endif

}  // namespace

const BuildSettings& BuildSettings::compiled() {
  // Initialised once, even when threads race for the first call. Designated initialisers must keep
  // the declaration order of the fields in the header, and a field left out here silently keeps
  // its default, such as an empty string.
  static const BuildSettings settings{
      .flavorName = QString::fromUtf8(VEMBA_FLAVOR_NAME_VALUE),
      .appFlavor = QString::fromUtf8(VEMBA_APP_FLAVOR_VALUE),
      .vembaEnv = QString::fromUtf8(VEMBA_ENV_VALUE),
      .prodApiHost = QString::fromUtf8(VEMBA_PROD_API_HOST_VALUE),
      .stageApiHost = QString::fromUtf8(VEMBA_STAGE_API_HOST_VALUE),
      .prodFirebase =
          {
              .apiKey = QString::fromUtf8(VEMBA_FIREBASE_PROD_API_KEY_VALUE),
              .appId = QString::fromUtf8(VEMBA_FIREBASE_PROD_APP_ID_VALUE),
              .messagingSenderId = QString::fromUtf8(VEMBA_FIREBASE_PROD_MESSAGING_SENDER_ID_VALUE),
              .projectId = QString::fromUtf8(VEMBA_FIREBASE_PROD_PROJECT_ID_VALUE),
              .storageBucket = QString::fromUtf8(VEMBA_FIREBASE_PROD_STORAGE_BUCKET_VALUE),
              .iosClientId = QString::fromUtf8(VEMBA_FIREBASE_PROD_IOS_CLIENT_ID_VALUE),
              .iosBundleId = QString::fromUtf8(VEMBA_FIREBASE_PROD_IOS_BUNDLE_ID_VALUE),
              .desktopClientId = QString::fromUtf8(VEMBA_FIREBASE_PROD_DESKTOP_CLIENT_ID_VALUE),
              .desktopClientSecret = QString::fromUtf8(VEMBA_FIREBASE_PROD_DESKTOP_CLIENT_SECRET_VALUE),
          },
      .stageFirebase =
          {
              .apiKey = QString::fromUtf8(VEMBA_FIREBASE_STAGE_API_KEY_VALUE),
              .appId = QString::fromUtf8(VEMBA_FIREBASE_STAGE_APP_ID_VALUE),
              .messagingSenderId = QString::fromUtf8(VEMBA_FIREBASE_STAGE_MESSAGING_SENDER_ID_VALUE),
              .projectId = QString::fromUtf8(VEMBA_FIREBASE_STAGE_PROJECT_ID_VALUE),
              .storageBucket = QString::fromUtf8(VEMBA_FIREBASE_STAGE_STORAGE_BUCKET_VALUE),
              .iosClientId = QString::fromUtf8(VEMBA_FIREBASE_STAGE_IOS_CLIENT_ID_VALUE),
              .iosBundleId = QString::fromUtf8(VEMBA_FIREBASE_STAGE_IOS_BUNDLE_ID_VALUE),
              .desktopClientId = QString::fromUtf8(VEMBA_FIREBASE_STAGE_DESKTOP_CLIENT_ID_VALUE),
              .desktopClientSecret = QString::fromUtf8(VEMBA_FIREBASE_STAGE_DESKTOP_CLIENT_SECRET_VALUE),
          },
      .analyticsProdKey = QString::fromUtf8(VEMBA_POSTHOG_PROD_KEY_VALUE),
      .analyticsStageKey = QString::fromUtf8(VEMBA_POSTHOG_STAGE_KEY_VALUE),
      .analyticsHost = QString::fromUtf8(VEMBA_POSTHOG_HOST_VALUE),
      .optimised = kOptimised,
  };
  // A const reference to the shared object: code that needs other values changes a copy, as
  // bootstrap does through its by-value parameter.
  return settings;
}

}  // namespace vemba
