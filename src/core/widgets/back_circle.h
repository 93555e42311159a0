#pragma once

#include <QAbstractButton>

#include <functional>

namespace vemba {

// The round back button: a card-coloured circle with a resting shadow and a back arrow.
class BackCircle : public QAbstractButton {
  Q_OBJECT
public:
  explicit BackCircle(std::function<void()> onTap, qreal size = 36, QWidget* parent = nullptr);

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  std::function<void()> onTap_;
  qreal size_;
  bool hovered_ = false;
};

}  // namespace vemba
