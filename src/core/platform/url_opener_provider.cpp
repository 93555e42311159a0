/*
 * Opens a link with whatever opener the widget's container provides; both providers start with an
 * empty function, which openUrlFrom treats the same as having no container.
 */
#include "core/platform/url_opener_provider.h"

#include <QWidget>

#include "core/utils/debug_log.h"

namespace vemba {

QCoro::Task<bool> openUrlFrom(QWidget* context, QString address) {
  Container* container = Container::find(context);
  UrlOpener opener = container ? container->read(urlOpenerProvider) : UrlOpener();
  if (!opener) {
    debugLog(QStringLiteral("[links] no link opener here"));
    co_return false;
  }
  // Kept in a named local because temporaries inside a co_await expression are not safe with this
  // compiler.
  QCoro::Task<bool> opening = opener(context, std::move(address));
  co_return co_await std::move(opening);
}

const Provider<UrlOpener> urlOpenerProvider =
    Provider<UrlOpener>("urlOpenerProvider", [](Ref&) { return UrlOpener(); });

const Provider<UrlOpener> gmailOpenerProvider =
    Provider<UrlOpener>("gmailOpenerProvider", [](Ref&) { return UrlOpener(); });

}  // namespace vemba
