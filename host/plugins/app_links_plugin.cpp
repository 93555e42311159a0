#include "app_links_plugin.h"

namespace vemba {

void AppLinksPlugin::setLinkHandler(Handler handler) {
  handler_ = std::move(handler);
  // A handler may replace itself while being called: deliver one at a time, re-checking.
  while (handler_ && !pending_.isEmpty()) {
    const QUrl link = pending_.takeFirst();
    Handler current = handler_;
    current(link);
  }
}

void AppLinksPlugin::deliver(const QUrl& link) {
  if (!handler_ || !pending_.isEmpty()) {
    pending_.append(link);
    return;
  }
  Handler current = handler_;
  current(link);
}

}  // namespace vemba
