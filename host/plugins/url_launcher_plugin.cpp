/*
 * Opens links through a replaceable opener function and tells whether the desktop has an
 * application for them. open() and canOpen() both refuse invalid links and links without a scheme
 * before hasHandler() looks at the association files.
 */
#include "url_launcher_plugin.h"

#include <QDesktopServices>

namespace vemba {
namespace {

bool isWebLink(const QUrl& url) {
  // QUrl keeps schemes in lower case, so this also matches a link written with HTTP.
  return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

}  // namespace

UrlLauncherPlugin::UrlLauncherPlugin(SchemeHandlers handlers, Opener opener)
    : handlers_(std::move(handlers)), opener_(std::move(opener)) {
  // Filled in here so that open() can call it unchecked: calling an empty std::function throws.
  if (!opener_) opener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool UrlLauncherPlugin::hasHandler(const QUrl& url) const {
  if (url.isLocalFile()) return true;
  if (handlers_.hasSchemeHandler(url.scheme())) return true;
  // A browser may be registered only for HTML pages, so that counts as a handler for web links
  // too.
  return isWebLink(url) && handlers_.hasHandlerFor(QStringLiteral("text/html"));
}

QCoro::Task<bool> UrlLauncherPlugin::open(QUrl url, LaunchMode mode) {
  if (!url.isValid() || url.scheme().isEmpty()) co_return false;
  if (mode == LaunchMode::externalNonBrowserApplication) {
    // Desktops have no apps that claim web addresses, so only a browser would take a web link.
    if (isWebLink(url) || !hasHandler(url)) co_return false;
  }
  // Other modes come here without a handler check, and the opener's result is the answer.
  co_return opener_(url);
}

QCoro::Task<bool> UrlLauncherPlugin::canOpen(QUrl url) {
  if (!url.isValid() || url.scheme().isEmpty()) co_return false;
  co_return hasHandler(url);
}

}  // namespace vemba
