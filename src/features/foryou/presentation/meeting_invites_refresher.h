#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "core/async/broadcast.h"
#include "core/async/clock.h"
#include "core/platform/app_lifecycle.h"

namespace vemba {

// Shows its child unchanged and keeps the meeting-invite count fresh while it is on screen: read
// again every 300 seconds while shown and resumed, when it is shown again and when the app resumes.
class MeetingInvitesRefresher : public QWidget {
public:
  static constexpr Duration kEvery{300000};

  // The child is made in the refresher (`makeChild` is given it as the parent): moved in once made, it
  // and what it holds would be styled again.
  explicit MeetingInvitesRefresher(const std::function<QWidget*(QWidget* within)>& makeChild, QWidget* parent = nullptr);
  ~MeetingInvitesRefresher() override;

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  void ask();
  bool resumed_ = true;
  bool shown_ = false;
  bool started_ = false;
  TimerHandle timer_;
  Broadcast<AppLifecycleState>::Subscription changes_;
};

}  // namespace vemba
