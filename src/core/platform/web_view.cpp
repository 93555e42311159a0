#include "core/platform/web_view.h"

#include "core/platform/program_module.h"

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
  return programModule<WebViewModule>("libvemba_web.so", "web view", error);
}

}  // namespace vemba
