#pragma once

#include <QWidget>

namespace vemba {

// The small "LIVE" pill with a pulsing clay dot.
class LiveBadge : public QWidget {
  Q_OBJECT
public:
  explicit LiveBadge(QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace vemba
