/*
 * Runs a periodic 16 ms timer and passes on the time since start(), measured from the clock rather
 * than by counting ticks. Starting while active keeps the original start time.
 */
#include "core/widgets/frame_ticker.h"

#include <QPointer>

namespace vemba {

FrameTicker::FrameTicker(std::function<void(qint64)> onFrame, QObject* parent)
    : QObject(parent), onFrame_(std::move(onFrame)) {}

FrameTicker::~FrameTicker() { timer_.cancel(); }

void FrameTicker::start() {
  if (timer_.isActive()) return;
  started_ = Clock::current().now();
  // The callback checks this guarded pointer, so it does nothing once the ticker is gone.
  QPointer<FrameTicker> self(this);
  timer_ = Clock::current().startPeriodic(Duration(16), [self] {
    if (self) self->onFrame_(self->elapsedMs());
  });
}

void FrameTicker::stop() { timer_.cancel(); }

qint64 FrameTicker::elapsedMs() const {
  return started_.isValid() ? started_.msecsTo(Clock::current().now()) : 0;
}

}  // namespace vemba
