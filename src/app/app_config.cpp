/*
 * Derives the API environment, base address and display label from the build settings. envFor()
 * gives the environment's name, resolveBaseUrl() turns that into an address, and labelFor() turns
 * an address back into a short name. configError() returns a problem as text, while
 * resolveBaseUrl() throws on "local" in an optimised build.
 */
#include "app/app_config.h"

#include <QUrl>

#include "core/container/state_error.h"

namespace vemba {
namespace {

// The back-end on the build machine; only a debug build with VEMBA_ENV=local points here.
const QString kLocalBaseUrl = QStringLiteral("http://127.0.0.1:8787");

QString normalized(const QString& text) { return text.trimmed().toLower(); }

QString httpsApi(const QString& host) { return QStringLiteral("https://") + host + QStringLiteral("/api"); }

}  // namespace

std::optional<QString> AppConfig::configError(const BuildSettings& settings) {
  const Flavor flavor = Flavor::resolve(settings);
  // The mismatch is checked in debug builds too; only the release check below depends on
  // optimisation.
  if (auto mismatch = flavorMismatchError(flavor, settings)) return mismatch;
  if (!settings.optimised) return std::nullopt;
  return releaseConfigError(envFor(flavor, settings));
}

std::optional<QString> AppConfig::flavorMismatchError(Flavor flavor, const BuildSettings& settings) {
  const QString env = normalized(settings.vembaEnv);
  // Only the two flavour names can clash. An empty, "local" or unknown value passes here.
  if (env != u"stage" && env != u"prod") return std::nullopt;
  if (env == flavor.name()) return std::nullopt;
  return QStringLiteral("This build of Vemba is the ") + flavor.name() +
         QStringLiteral(" flavor but was made with VEMBA_ENV=") + env + QStringLiteral(". Rebuild with --flavor ") +
         env + QStringLiteral(", or without VEMBA_ENV.");
}

std::optional<QString> AppConfig::releaseConfigError(const QString& env) {
  if (normalized(env) != u"local") return std::nullopt;
  return QStringLiteral(
      "This build of Vemba was made with VEMBA_ENV=local, which points at a backend on the build machine that a "
      "phone can't reach. Rebuild without it to use the stage API, or with -DAPI_BASE_URL=https://<the Vemba API>.");
}

QString AppConfig::envFor(Flavor flavor, const BuildSettings& settings) {
  if (normalized(settings.vembaEnv) == u"local") return QStringLiteral("local");
  return flavor.name();
}

QString AppConfig::resolveBaseUrl(const QString& env, const BuildSettings& settings) {
  if (settings.optimised)
    if (auto error = releaseConfigError(env)) throw StateError(*error);
  const QString e = normalized(env);
  if (e == u"local") return kLocalBaseUrl;
  if (e == u"prod") return httpsApi(settings.prodApiHost);
  // Any name other than "local" and "prod" ends up at stage, so a mistyped one does not reach
  // production.
  return httpsApi(settings.stageApiHost);
}

QString AppConfig::apiBaseUrl(const BuildSettings& settings) {
  return resolveBaseUrl(envFor(Flavor::resolve(settings), settings), settings);
}

QString AppConfig::labelFor(const QString& baseUrl, const BuildSettings& settings) {
  if (baseUrl == httpsApi(settings.prodApiHost)) return QStringLiteral("prod");
  if (baseUrl == httpsApi(settings.stageApiHost)) return QStringLiteral("stage");
  const QUrl url(baseUrl, QUrl::StrictMode);
  // Text that strict parsing rejects counts as having no host and is returned unchanged at the
  // end.
  const QString host = url.isValid() ? url.host() : QString();
  static const QStringList localHosts{QStringLiteral("localhost"), QStringLiteral("127.0.0.1"),
                                      QStringLiteral("10.0.2.2"), QStringLiteral("0.0.0.0")};
  if (localHosts.contains(host)) return QStringLiteral("local");
  if (!host.isEmpty()) return host;
  return baseUrl;
}

QString AppConfig::envLabel(const BuildSettings& settings) { return labelFor(apiBaseUrl(settings), settings); }

}  // namespace vemba
