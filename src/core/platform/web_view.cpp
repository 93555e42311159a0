#include "core/platform/web_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>

namespace vemba {

bool LockedWebView::fits(const QString& html) {
  // "data:text/html;charset=UTF-8," and every byte but the unreserved ones written as "%XX".
  qsizetype length = 29;
  for (const char c : html.toUtf8()) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~';
    length += plain ? 1 : 3;
    if (length > kMostAddressBytes) return false;
  }
  return true;
}

WebViewModule* webViewModule(QString* error) {
  static QString failure;
  static WebViewModule* const module = [] {
    // The loader keeps the module loaded for the rest of the process: the views' code lives in it.
    QPluginLoader loader(QDir(QCoreApplication::applicationDirPath())
                             .absoluteFilePath(QStringLiteral(VEMBA_MODULE_DIR "/libvemba_web.so")));
    auto* root = qobject_cast<WebViewModule*>(loader.instance());
    if (!root) failure = QStringLiteral("the web view module did not load: ") + loader.errorString();
    return root;
  }();
  if (!module && error) *error = failure;
  return module;
}

}  // namespace vemba
