#pragma once

#include <QStringList>
#include <QWidget>

namespace vemba {

// A few overlapping initial avatars, later names on top.
class AvatarStack : public QWidget {
  Q_OBJECT
public:
  explicit AvatarStack(QStringList names, qreal size = 20, qreal overlap = 6, int atMost = 3,
                       QWidget* parent = nullptr);

  // The names shown (the first `atMost`).
  QStringList shownNames() const { return names_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QStringList names_;
  qreal size_;
  qreal overlap_;
};

}  // namespace vemba
