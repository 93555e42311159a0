#pragma once

#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>

#include "core/container/container.h"
#include "core/platform/platform_registry.h"

namespace vemba {

enum class LaunchMode {
  // The system decides (on the desktop: the application registered for the scheme).
  platformDefault,
  // Always outside the app: the system browser for web links.
  externalApplication,
  // Outside the app and never a web browser: fails when only a browser would take the link.
  externalNonBrowserApplication,
};

// Opens links in other applications.
class UrlLauncher : public PlatformPlugin {
public:
  // True when the link was handed to an application.
  virtual QCoro::Task<bool> open(QUrl url, LaunchMode mode) = 0;
  // True when some installed application takes links of this kind.
  virtual QCoro::Task<bool> canOpen(QUrl url) = 0;
};

// The system's link opener (the host registers it); none where no host did.
extern const Provider<std::shared_ptr<UrlLauncher>> urlLauncherProvider;

}  // namespace vemba
