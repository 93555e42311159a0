/*
 * Opens a connect card's address through the router or the link opener, and logs failures.
 */
#include "features/conversations/presentation/widgets/chat_connect.h"

#include "core/async/fire_and_log.h"
#include "core/navigation/router.h"
#include "core/platform/url_opener_provider.h"

namespace vemba {

void openConnectCardUrl(QWidget* context, const Message& message, const QString& url) {
  if (!context) return;
  if (message.card && message.card->opensInApp()) {
    // With no router found, an in-app address is dropped, not passed to the link opener.
    if (Router* router = Router::of(context)) fireAndLog(router->push(url), QStringLiteral("connect card"));
    return;
  }
  fireAndLog(openUrlFrom(context, url), QStringLiteral("connect card"));
}

}  // namespace vemba
