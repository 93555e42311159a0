#pragma once

#include <QWidget>

namespace vemba {

// The app's logo tile: the mark on white (black in a dark theme) with a hairline and a faint shadow.
class AppLogo : public QWidget {
  Q_OBJECT
public:
  explicit AppLogo(qreal size, QWidget* parent = nullptr);

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  qreal size_;
};

}  // namespace vemba
