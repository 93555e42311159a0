#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "core/analytics/analytics_provider.h"
#include "core/container/container.h"

namespace vemba {

// What the router tells analytics about screens: call pageShown with the route's name whenever a
// page is pushed, replaces another, or is uncovered by a pop. Views are reported only while the
// app is in the foreground; a page without a name reports nothing.
class ScreenViewObserver {
public:
  using Report = std::function<void(const QString& name)>;
  using Foreground = std::function<bool()>;

  ScreenViewObserver(Report report, Foreground foreground)
      : report_(std::move(report)), foreground_(std::move(foreground)) {}

  void pageShown(const QString& routeName) const {
    if (routeName.isEmpty() || !report_) return;
    if (foreground_ && !foreground_()) return;
    report_(routeName);
  }

  // A "$screen" event through the analytics of the container.
  static std::shared_ptr<ScreenViewObserver> forAnalytics(std::shared_ptr<Analytics> analytics, Foreground foreground);

private:
  Report report_;
  Foreground foreground_;
};

// The observer the router registers on its root navigator.
extern const Provider<std::shared_ptr<ScreenViewObserver>> screenViewObserverProvider;

}  // namespace vemba
