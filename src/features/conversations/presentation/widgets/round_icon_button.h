#pragma once

#include <QAbstractButton>

#include "core/widgets/color_role.h"

namespace vemba {

// A round button holding one icon: the filled add button of a page header, the refresh button.
class RoundIconButton : public QAbstractButton {
  Q_OBJECT
public:
  struct Look {
    ColorRole fill;
    ColorRole icon;
    bool outlined = false;  // a hairline around the fill
  };
  RoundIconButton(QString icon, QString label, Look look, qreal size = 36, qreal iconSize = 20,
                  QWidget* parent = nullptr);

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  QString icon_;
  Look look_;
  qreal size_;
  qreal iconSize_;
  bool hovered_ = false;
};

}  // namespace vemba
