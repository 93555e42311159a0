/*
 * Joins two signals, a Show event of the watched widget and the application's lifecycle changes,
 * into one action: calling shareOnOpen() on the live location notifier. The Show path waits for
 * the window's first frame, while the lifecycle path acts at once. Both end in share(), which
 * checks again that the widget is visible. The callbacks hold this object through a QPointer, so
 * one that runs after its end does nothing.
 */
#include "features/location/presentation/share_location_on_open.h"

#include <QEvent>

#include "core/async/fire_and_log.h"
#include "core/network/connection_supervisor.h"
#include "core/ui/after_first_frame.h"
#include "features/location/presentation/live_location.h"

namespace vemba {

ShareLocationOnOpen::ShareLocationOnOpen(Container& container, QWidget* shown)
    : QObject(shown), container_(container), shown_(shown) {
  shown->installEventFilter(this);
  if (std::shared_ptr<AppLifecycle> lifecycle = container.read(appLifecycleProvider)) {
    // Seeded with the present state, so the first change already has one to be compared with.
    last_ = lifecycle->state();
    QPointer<ShareLocationOnOpen> self(this);
    lifecycle_ = lifecycle->changes().listen([self](const AppLifecycleState& state) {
      if (!self) return;
      const bool back = state == AppLifecycleState::resumed &&
                        (self->last_ == AppLifecycleState::hidden || self->last_ == AppLifecycleState::paused);
      self->last_ = state;
      if (back) self->share();
    });
  }
}

bool ShareLocationOnOpen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == shown_ && event->type() == QEvent::Show && !scheduled_) {
    // Stays true once a share has gone out, so later Show events do nothing; returns are left to
    // the lifecycle path.
    scheduled_ = true;
    QPointer<ShareLocationOnOpen> self(this);
    afterFirstFrame(*shown_->window(), [self] {
      if (!self) return;
      // Gone again before its frame (a start whose session is not known yet shows the pages, then the
      // login over them): the next time they show is their opening.
      if (!self->shown_ || !self->shown_->isVisible()) {
        self->scheduled_ = false;
        return;
      }
      self->share();
    });
  }
  return QObject::eventFilter(watched, event);
}

void ShareLocationOnOpen::share() {
  if (!shown_ || !shown_->isVisible()) return;
  fireAndLog(container_.read(liveLocationProvider.notifier())->shareOnOpen(), QStringLiteral("location share"));
}

}  // namespace vemba
#include "moc_share_location_on_open.cpp"
