/*
 * Sends card and message links either to the in-app router or to the url opener; both are started
 * through fireAndLog, so neither function gives its caller a result.
 */
#include "features/markdown/presentation/message_links.h"

#include <QPointer>
#include <QWidget>

#include "core/async/fire_and_log.h"
#include "core/navigation/router.h"
#include "core/platform/url_opener_provider.h"
#include "core/utils/debug_log.h"

namespace vemba {

void openMessageLink(QWidget* context, const QString& address) {
  if (address.trimmed().isEmpty()) return;
  fireAndLog(openUrlFrom(context, address), QStringLiteral("open link"));
}

void openCardUrl(QWidget* context, const QString& url) {
  const QString trimmed = url.trimmed();
  if (trimmed.isEmpty()) return;
  // "/a/b" is routed in the app, while "//host/a" names a host and falls through to
  // openMessageLink.
  if (trimmed.startsWith(QLatin1Char('/')) && !trimmed.startsWith(QStringLiteral("//"))) {
    Router* router = Router::of(context);
    // Without a router the location counts as unknown too.
    if (!router || !router->knows(trimmed)) {
      debugLog(QStringLiteral("[conversations] card location not in the app: ") + trimmed);
      return;
    }
    fireAndLog(router->push(trimmed), QStringLiteral("card location"));
    return;
  }
  openMessageLink(context, trimmed);
}

}  // namespace vemba
