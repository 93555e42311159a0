#pragma once

#include <QWidget>

namespace vemba {

// Stands in for a frame image: the browsing mascot while the first picture loads, a broken-image
// icon when it cannot be shown.
class FramePlaceholder : public QWidget {
  Q_OBJECT
public:
  explicit FramePlaceholder(bool broken, QWidget* parent = nullptr);
  bool isBroken() const { return broken_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  bool broken_;
  QWidget* mark_ = nullptr;
};

}  // namespace vemba
