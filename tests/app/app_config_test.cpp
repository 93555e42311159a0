/*
 * Checks how the build settings turn into a flavour, an environment name, an API address, a
 * Firebase project and, for a bad combination, an error text. Most tests make their own
 * BuildSettings with the helper below and pass them to the static functions, so they share no
 * state and can run in any order. The last test uses the settings compiled into the program
 * instead.
 */
#include <gtest/gtest.h>

#include "app/app_config.h"
#include "app/default_firebase_options.h"
#include "app/flavor.h"
#include "core/container/state_error.h"

namespace vemba {
namespace {

// Production and stage get different hosts and project ids, so a mixed-up choice shows in the
// result. The optimised flag keeps its default: the debug test relies on that, and the tests of
// release errors set it themselves.
BuildSettings settings(QString env, QString flavorName = {}, QString appFlavor = {}) {
  BuildSettings s;
  s.vembaEnv = std::move(env);
  s.flavorName = std::move(flavorName);
  s.appFlavor = std::move(appFlavor);
  s.prodApiHost = QStringLiteral("api.example.test");
  s.stageApiHost = QStringLiteral("stage.example.test");
  s.prodFirebase.projectId = QStringLiteral("p-prod");
  s.stageFirebase.projectId = QStringLiteral("p-stage");
  return s;
}

// The first three fields are raw input. envText is the environment expected after resolving, which
// can differ from env, and an empty error means the build is accepted.
struct ConfigCase {
  const char* env;
  const char* flavorName;
  const char* appFlavor;
  Flavor flavor;
  const char* envText;
  std::optional<QString> error;
};

TEST(AppConfigTest, ResolvesFlavourEnvironmentAndErrorFromTheBuildSettings) {
  // Taken from the code so that the table checks when this error is chosen; the next test checks
  // its wording.
  const QString local = *AppConfig::releaseConfigError(QStringLiteral("local"));
  // The flavour comes from flavorName, then appFlavor, then env, and the first one that isn't
  // blank decides. Case and outer spaces don't count, so " PROD " means prod. A name that isn't
  // known gives stage and does not fall through: "qa" wins over the "prod" after it. An env that
  // names the other flavour is an error, as in env "stage" with flavour "prod", while "local"
  // stays the environment under either flavour.
  const ConfigCase cases[] = {
      {"prod", "", "", Flavor::prod, "prod", std::nullopt},
      {" PROD ", "prod", "", Flavor::prod, "prod", std::nullopt},
      {"stage", "", "", Flavor::stage, "stage", std::nullopt},
      {"stage", "prod", "", Flavor::prod, "prod",
       QStringLiteral("This build of Vemba is the prod flavor but was made with VEMBA_ENV=stage. "
                      "Rebuild with --flavor stage, or without VEMBA_ENV.")},
      {"prod", " ", "Stage", Flavor::stage, "stage",
       QStringLiteral("This build of Vemba is the stage flavor but was made with VEMBA_ENV=prod. "
                      "Rebuild with --flavor prod, or without VEMBA_ENV.")},
      {"local", "", "", Flavor::stage, "local", local},
      {"local", "PROD", "", Flavor::prod, "local", local},
      {"", "", "", Flavor::stage, "stage", std::nullopt},
      {"", "", "pRoD", Flavor::prod, "prod", std::nullopt},
      {"", "qa", "prod", Flavor::stage, "stage", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("env=") + c.env + " flavor=" + c.flavorName + " app=" + c.appFlavor);
    BuildSettings s = settings(c.env, c.flavorName, c.appFlavor);
    // The error for a local environment applies to optimised builds; a debug build with the same
    // settings is accepted, as tested further down.
    s.optimised = true;
    EXPECT_EQ(Flavor::resolve(s), c.flavor);
    EXPECT_EQ(AppConfig::envFor(Flavor::resolve(s), s), QString::fromUtf8(c.envText));
    EXPECT_EQ(AppConfig::configError(s), c.error);
  }
}

TEST(AppConfigTest, LocalEnvironmentIsNotAMismatchButFailsTheReleaseCheck) {
  BuildSettings s = settings(QStringLiteral("local"));
  s.optimised = true;
  EXPECT_EQ(AppConfig::flavorMismatchError(Flavor::stage, s), std::nullopt);
  EXPECT_EQ(AppConfig::flavorMismatchError(Flavor::prod, s), std::nullopt);
  // Spaces and capitals are ignored here too, so " Local " gives the same text as "local".
  EXPECT_EQ(AppConfig::releaseConfigError(QStringLiteral(" Local ")),
            QStringLiteral("This build of Vemba was made with VEMBA_ENV=local, which points at a backend on the build "
                           "machine that a phone can't reach. Rebuild without it to use the stage API, or with "
                           "-DAPI_BASE_URL=https://<the Vemba API>."));
  // Asking for the address throws, so an optimised local build never gets an address that a phone
  // can't reach.
  EXPECT_THROW(AppConfig::apiBaseUrl(s), StateError);
  try {
    AppConfig::resolveBaseUrl(QStringLiteral("local"), s);
  } catch (const StateError& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), *AppConfig::releaseConfigError(QStringLiteral("local")));
  }
}

// A debug build runs against the back-end on this machine.
TEST(AppConfigTest, ADebugBuildReachesTheLocalBackEnd) {
  // An empty flavour resolves to stage here, so both flavours are covered and must give the same
  // local address, which has no /api at its end.
  for (const char* flavor : {"", "prod"}) {
    SCOPED_TRACE(flavor);
    const BuildSettings s = settings(QStringLiteral("local"), QString::fromUtf8(flavor));
    EXPECT_EQ(AppConfig::configError(s), std::nullopt);
    EXPECT_EQ(AppConfig::apiBaseUrl(s), QStringLiteral("http://127.0.0.1:8787"));
    EXPECT_EQ(AppConfig::envLabel(s), QStringLiteral("local"));
  }
}

TEST(AppConfigTest, BaseAddressesAndLabels) {
  const BuildSettings prod = settings(QStringLiteral("prod"));
  EXPECT_EQ(AppConfig::apiBaseUrl(prod), QStringLiteral("https://api.example.test/api"));
  EXPECT_EQ(AppConfig::envLabel(prod), QStringLiteral("prod"));
  const BuildSettings stage = settings(QStringLiteral("stage"));
  EXPECT_EQ(AppConfig::apiBaseUrl(stage), QStringLiteral("https://stage.example.test/api"));
  EXPECT_EQ(AppConfig::envLabel(stage), QStringLiteral("stage"));
  // An environment that isn't known falls back to the stage host, even though these settings are
  // for prod.
  EXPECT_EQ(AppConfig::resolveBaseUrl(QStringLiteral("qa"), prod), QStringLiteral("https://stage.example.test/api"));

  const std::pair<const char*, const char*> labels[] = {
      {"http://10.0.2.2:8787", "local"},
      {"http://localhost:8787", "local"},
      {"http://127.0.0.1:8787/api", "local"},
      {"http://0.0.0.0", "local"},
      {"https://preview.example.test/api", "preview.example.test"},
      {"not an address", "not an address"},
      {"", ""},
  };
  for (const auto& [address, label] : labels)
    EXPECT_EQ(AppConfig::labelFor(QString::fromUtf8(address), prod), QString::fromUtf8(label)) << address;
}

TEST(AppConfigTest, FirebaseOptionsFollowTheFlavour) {
  const BuildSettings s = settings(QStringLiteral("prod"));
  EXPECT_EQ(DefaultFirebaseOptions::forFlavor(Flavor::prod, s).projectId, QStringLiteral("p-prod"));
  // The flavour passed in decides, not the settings' environment: these settings say prod and
  // still give the stage project. currentPlatform works the flavour out from the settings.
  EXPECT_EQ(DefaultFirebaseOptions::forFlavor(Flavor::stage, s).projectId, QStringLiteral("p-stage"));
  EXPECT_EQ(DefaultFirebaseOptions::currentPlatform(s).projectId, QStringLiteral("p-prod"));
  EXPECT_EQ(DefaultFirebaseOptions::currentPlatform(settings(QStringLiteral("stage"))).projectId,
            QStringLiteral("p-stage"));
}

// Depends on how the test program itself is built: compiling it for another environment, or with a
// flavour name, makes this fail.
TEST(AppConfigTest, ShippedBuildIsProdWithoutError) {
  const BuildSettings& shipped = BuildSettings::compiled();
  EXPECT_EQ(shipped.vembaEnv, QStringLiteral("prod"));
  EXPECT_TRUE(shipped.flavorName.isEmpty());
  EXPECT_TRUE(shipped.appFlavor.isEmpty());
  EXPECT_EQ(Flavor::resolve(), Flavor::prod);
  EXPECT_EQ(AppConfig::configError(), std::nullopt);
  EXPECT_EQ(AppConfig::envLabel(), QStringLiteral("prod"));
  // The constants are plain enumerators, so they have to be wrapped in a Flavor before toString()
  // can be called.
  EXPECT_EQ(Flavor(Flavor::prod).toString(), QStringLiteral("Flavor.prod"));
  EXPECT_EQ(Flavor(Flavor::stage).toString(), QStringLiteral("Flavor.stage"));
}

}  // namespace
}  // namespace vemba
