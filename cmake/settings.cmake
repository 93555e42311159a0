# Build-time deployment settings. They are compiled into the library and never read at run time.
# Override any of them on the configure line: cmake --preset release -DVEMBA_ENV=stage ...
set(VEMBA_ENV "prod" CACHE STRING "API environment of this build: prod, stage or local")
set(VEMBA_FLAVOR_NAME "" CACHE STRING "Flavour name passed by the packaging step (blank when none)")
set(VEMBA_APP_FLAVOR "" CACHE STRING "Second flavour name passed by the packaging step (blank when none)")

# Back-end hosts: the base address is "https://" + host + "/api".
set(VEMBA_PROD_API_HOST "api.vemba.example" CACHE STRING "Host of the production API")
set(VEMBA_STAGE_API_HOST "stage-api.vemba.example" CACHE STRING "Host of the staging API")

# Firebase options, one set per flavour. The API keys are secrets: they are only ever given on the
# configure line of a deployment build, never committed.
set(VEMBA_FIREBASE_PROD_API_KEY "" CACHE STRING "Firebase web API key of the prod project")
set(VEMBA_FIREBASE_PROD_APP_ID "1:000000000000:ios:0000000000000000000000" CACHE STRING "Firebase app id (prod)")
set(VEMBA_FIREBASE_PROD_MESSAGING_SENDER_ID "000000000000" CACHE STRING "Firebase project number (prod)")
set(VEMBA_FIREBASE_PROD_PROJECT_ID "vemba-prod" CACHE STRING "Firebase project id (prod)")
set(VEMBA_FIREBASE_PROD_STORAGE_BUCKET "vemba-prod.firebasestorage.app" CACHE STRING "Firebase storage bucket (prod)")
set(VEMBA_FIREBASE_PROD_IOS_CLIENT_ID "000000000000-00000000000000000000000000000000.apps.googleusercontent.com"
  CACHE STRING "Google sign-in OAuth client id (prod)")
set(VEMBA_FIREBASE_PROD_IOS_BUNDLE_ID "app.vemba.desktop" CACHE STRING "Application bundle id (prod)")
set(VEMBA_FIREBASE_PROD_DESKTOP_CLIENT_ID "" CACHE STRING
  "Google OAuth client id of the desktop (installed-app) client (prod); blank: no Google sign-in")
set(VEMBA_FIREBASE_PROD_DESKTOP_CLIENT_SECRET "" CACHE STRING
  "Its client secret when the console issued one (public for installed apps) (prod)")

set(VEMBA_FIREBASE_STAGE_API_KEY "" CACHE STRING "Firebase web API key of the stage project")
set(VEMBA_FIREBASE_STAGE_APP_ID "1:000000000001:ios:0000000000000000000001" CACHE STRING "Firebase app id (stage)")
set(VEMBA_FIREBASE_STAGE_MESSAGING_SENDER_ID "000000000001" CACHE STRING "Firebase project number (stage)")
set(VEMBA_FIREBASE_STAGE_PROJECT_ID "vemba-stage" CACHE STRING "Firebase project id (stage)")
set(VEMBA_FIREBASE_STAGE_STORAGE_BUCKET "vemba-stage.firebasestorage.app" CACHE STRING "Firebase storage bucket (stage)")
set(VEMBA_FIREBASE_STAGE_IOS_CLIENT_ID "000000000001-00000000000000000000000000000000.apps.googleusercontent.com"
  CACHE STRING "Google sign-in OAuth client id (stage)")
set(VEMBA_FIREBASE_STAGE_IOS_BUNDLE_ID "app.vemba.desktop.stage" CACHE STRING "Application bundle id (stage)")
set(VEMBA_FIREBASE_STAGE_DESKTOP_CLIENT_ID "" CACHE STRING
  "Google OAuth client id of the desktop (installed-app) client (stage); blank: no Google sign-in")
set(VEMBA_FIREBASE_STAGE_DESKTOP_CLIENT_SECRET "" CACHE STRING
  "Its client secret when the console issued one (public for installed apps) (stage)")

# Product analytics. The project keys are the service's public project tokens (they only say where
# events go and grant no access); a blank key turns analytics off for that flavour.
set(VEMBA_POSTHOG_PROD_KEY "" CACHE STRING "Analytics project key of the prod flavour (blank: analytics off)")
set(VEMBA_POSTHOG_STAGE_KEY "" CACHE STRING "Analytics project key of the stage flavour (blank: analytics off)")
set(VEMBA_POSTHOG_HOST "https://us.i.posthog.com" CACHE STRING "Analytics ingestion address, both flavours")

# The values reach the code as C++ string literals in a generated header (see src/app/build_settings.cpp).
set(VEMBA_BUILD_SETTING_NAMES
  VEMBA_ENV VEMBA_FLAVOR_NAME VEMBA_APP_FLAVOR VEMBA_PROD_API_HOST VEMBA_STAGE_API_HOST
  VEMBA_FIREBASE_PROD_API_KEY VEMBA_FIREBASE_PROD_APP_ID VEMBA_FIREBASE_PROD_MESSAGING_SENDER_ID
  VEMBA_FIREBASE_PROD_PROJECT_ID VEMBA_FIREBASE_PROD_STORAGE_BUCKET VEMBA_FIREBASE_PROD_IOS_CLIENT_ID
  VEMBA_FIREBASE_PROD_IOS_BUNDLE_ID VEMBA_FIREBASE_PROD_DESKTOP_CLIENT_ID VEMBA_FIREBASE_PROD_DESKTOP_CLIENT_SECRET
  VEMBA_FIREBASE_STAGE_API_KEY VEMBA_FIREBASE_STAGE_APP_ID VEMBA_FIREBASE_STAGE_MESSAGING_SENDER_ID
  VEMBA_FIREBASE_STAGE_PROJECT_ID VEMBA_FIREBASE_STAGE_STORAGE_BUCKET VEMBA_FIREBASE_STAGE_IOS_CLIENT_ID
  VEMBA_FIREBASE_STAGE_IOS_BUNDLE_ID VEMBA_FIREBASE_STAGE_DESKTOP_CLIENT_ID VEMBA_FIREBASE_STAGE_DESKTOP_CLIENT_SECRET
  VEMBA_POSTHOG_PROD_KEY VEMBA_POSTHOG_STAGE_KEY VEMBA_POSTHOG_HOST)
set(VEMBA_BUILD_SETTING_LINES "")
foreach(name ${VEMBA_BUILD_SETTING_NAMES})
  set(value "${${name}}")
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(APPEND VEMBA_BUILD_SETTING_LINES "#define ${name}_VALUE \"${value}\"\n")
endforeach()
set(VEMBA_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${VEMBA_GENERATED_DIR}/vemba_build_settings.inc
  CONTENT "// Generated from cmake/settings.cmake; do not edit.\n${VEMBA_BUILD_SETTING_LINES}")
include_directories(${VEMBA_GENERATED_DIR})
