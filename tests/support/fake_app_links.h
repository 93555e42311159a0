#pragma once

#include <QList>

#include "core/platform/app_links.h"

namespace vemba {

// App links for tests: `arrive` delivers a link, keeping it until a handler is set.
class FakeAppLinks : public AppLinks {
public:
  std::optional<QUrl> initial;

  std::optional<QUrl> initialLink() const override { return initial; }
  void setLinkHandler(Handler handler) override {
    handler_ = std::move(handler);
    while (handler_ && !pending_.isEmpty()) handler_(pending_.takeFirst());
  }
  void arrive(const QUrl& link) {
    if (handler_)
      handler_(link);
    else
      pending_.append(link);
  }

private:
  Handler handler_;
  QList<QUrl> pending_;
};

}  // namespace vemba
