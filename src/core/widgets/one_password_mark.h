#pragma once

#include <QSizeF>
#include <QWidget>

namespace vemba {

// The password manager's small badge: a blue disc with a white bar.
class OnePasswordMark : public QWidget {
  Q_OBJECT
public:
  explicit OnePasswordMark(qreal size, QWidget* parent = nullptr);

  static QSizeF barSize(qreal size) { return QSizeF(qBound<qreal>(2, size / 6, 4), size / 2); }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  qreal size_;
};

}  // namespace vemba
