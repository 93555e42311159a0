#pragma once

#include <functional>

#include "core/platform/url_launcher.h"
#include "scheme_handlers.h"

namespace vemba {

// Opens links with the desktop's registered applications (xdg-open through QDesktopServices).
class UrlLauncherPlugin : public UrlLauncher {
public:
  using Opener = std::function<bool(const QUrl&)>;

  // Empty `opener`: QDesktopServices::openUrl.
  explicit UrlLauncherPlugin(SchemeHandlers handlers = SchemeHandlers::system(), Opener opener = {});

  QCoro::Task<bool> open(QUrl url, LaunchMode mode) override;
  QCoro::Task<bool> canOpen(QUrl url) override;

private:
  bool hasHandler(const QUrl& url) const;

  SchemeHandlers handlers_;
  Opener opener_;
};

}  // namespace vemba
