/*
 * Wraps a child widget and invalidates meetingInvitesProvider while the child is on show:
 * periodically, when the view is shown again and when the app resumes. The timer and the lifecycle
 * listener are set up once, on the first show, and both check the shown and resumed flags before
 * asking.
 */
#include "features/foryou/presentation/meeting_invites_refresher.h"

#include <QPointer>
#include <QVBoxLayout>

#include "core/container/container.h"
#include "core/network/connection_supervisor.h"
#include "features/foryou/presentation/foryou_notifier.h"

namespace vemba {

MeetingInvitesRefresher::MeetingInvitesRefresher(const std::function<QWidget*(QWidget* within)>& makeChild,
                                                 QWidget* parent)
    : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(makeChild(this));
}

MeetingInvitesRefresher::~MeetingInvitesRefresher() { timer_.cancel(); }

void MeetingInvitesRefresher::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  shown_ = true;
  if (!started_) {
    started_ = true;
    QPointer<MeetingInvitesRefresher> self(this);
    timer_ = Clock::current().startPeriodic(kEvery, [self] {
      // The timer keeps running while the view is hidden, so the flags are checked at each tick.
      if (self && self->shown_ && self->resumed_) self->ask();
    });
    if (Container* c = Container::find(this)) {
      try {
        if (auto lifecycle = c->read(appLifecycleProvider))
          changes_ = lifecycle->changes().listen([self](const AppLifecycleState& state) {
            if (!self) return;
            // Only a change into resumed asks; a repeated resumed state does not.
            const bool was = self->resumed_;
            self->resumed_ = state == AppLifecycleState::resumed;
            if (!was && self->resumed_ && self->shown_) self->ask();
          });
      } catch (const std::exception&) {
        // Without lifecycle events the timer alone keeps the count fresh.
      }
      // A count already read is read again once this view shows; otherwise its first reader reads it.
      if (c->exists(meetingInvitesProvider)) ask();
    }
    return;
  }
  // Later shows refresh at once instead of waiting for the next tick.
  if (resumed_) ask();
}

void MeetingInvitesRefresher::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  shown_ = false;
}

void MeetingInvitesRefresher::ask() {
  // Without a container around the widget this does nothing.
  if (Container* c = Container::find(this)) c->invalidate(meetingInvitesProvider);
}

}  // namespace vemba
