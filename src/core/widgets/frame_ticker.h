#pragma once

#include <QDateTime>
#include <QObject>

#include <functional>

#include "core/async/clock.h"

namespace vemba {

// Calls back about sixty times a second with the time since start(), read from the current
// Clock so that tests drive animations with virtual time.
class FrameTicker : public QObject {
  Q_OBJECT
public:
  explicit FrameTicker(std::function<void(qint64 elapsedMs)> onFrame, QObject* parent = nullptr);
  ~FrameTicker() override;

  void start();
  void stop();
  bool isActive() const { return timer_.isActive(); }
  qint64 elapsedMs() const;

private:
  std::function<void(qint64)> onFrame_;
  TimerHandle timer_;
  QDateTime started_;
};

}  // namespace vemba
