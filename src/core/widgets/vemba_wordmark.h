#pragma once

#include <QWidget>

namespace vemba {

// The mark and the name, `size` high, in ink.
class VembaWordmark : public QWidget {
  Q_OBJECT
public:
  explicit VembaWordmark(qreal size, QWidget* parent = nullptr);
  static inline const QString picture = QStringLiteral(":/brand/wordmark.svg");

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  qreal size_;
};

}  // namespace vemba
