#pragma once

#include <QList>

#include "core/platform/app_links.h"

namespace vemba {

// Links reach it from the command line (the initial one) and from later launches (deliver).
class AppLinksPlugin : public AppLinks {
public:
  explicit AppLinksPlugin(std::optional<QUrl> initialLink = std::nullopt) : initial_(std::move(initialLink)) {}

  std::optional<QUrl> initialLink() const override { return initial_; }
  void setLinkHandler(Handler handler) override;

  void deliver(const QUrl& link);

private:
  std::optional<QUrl> initial_;
  Handler handler_;
  QList<QUrl> pending_;
};

}  // namespace vemba
