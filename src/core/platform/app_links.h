#pragma once

#include <QUrl>

#include <functional>
#include <optional>

#include "core/platform/platform_registry.h"

namespace vemba {

// `vemba:` links given to the app: the one it was started with and those that arrive while it runs
// (a second launch hands its link to the running window).
class AppLinks : public PlatformPlugin {
public:
  using Handler = std::function<void(const QUrl&)>;

  virtual std::optional<QUrl> initialLink() const = 0;
  // Every later link goes to `handler`, in arrival order. Links that arrived while no handler was set
  // are kept and handed to the next handler at once. An empty handler stops delivery.
  virtual void setLinkHandler(Handler handler) = 0;
};

}  // namespace vemba
