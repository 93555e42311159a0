#pragma once

#include <QUrl>

#include <memory>
#include <optional>

class QWidget;

namespace vemba {

class AppLinksPlugin;
class BundleInfo;
class PlatformRegistry;

struct HostServices {
  // The services the host itself feeds after start (links from later launches).
  std::shared_ptr<AppLinksPlugin> appLinks;
};

// Registers the platform services in their fixed order, each under its class name, followed by the
// two that the window itself provides (clipboard, app links). `preferencesPath` empty: the user's
// configuration folder.
HostServices registerPlugins(PlatformRegistry& registry, QWidget& window, const BundleInfo& info,
                             std::optional<QUrl> initialLink, const QString& preferencesPath = {});

}  // namespace vemba
