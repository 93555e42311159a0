#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <chrono>

#include "core/ui/scoped_timer.h"

namespace vemba {

// A pill with a timer icon counting down to a moment ("Pay within 4:05"), or the expired text once it
// passed. The last minute turns it urgent: danger colour, and every change is announced. Object name
// "payment-countdown". Time comes from Clock::current(); the one-second tick runs only while time is left.
class HoldCountdown : public QWidget {
  Q_OBJECT
public:
  HoldCountdown(QDateTime until, QString label, QString expiredLabel, QWidget* parent = nullptr);

  // Starts over towards the new moment.
  void setUntil(QDateTime until);

  // "4:05", "59:59", "1:02:03"; a negative duration counts as none.
  static QString format(std::chrono::seconds left);

  QString text() const { return text_; }
  bool expired() const { return expired_; }
  bool urgent() const { return urgent_; }
  bool ticking() const { return timer_.isActive(); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void refresh();

  QDateTime until_;
  QString label_;
  QString expiredLabel_;
  QString text_;
  bool expired_ = false;
  bool urgent_ = false;
  ScopedTimer timer_;
};

}  // namespace vemba
