#pragma once

#include <QAbstractButton>

#include <functional>

#include "core/widgets/color_role.h"

namespace vemba {

// A borderless button of one line of text in a palette colour; muted when disabled.
class TextButton : public QAbstractButton {
  Q_OBJECT
public:
  TextButton(const QString& text, ColorRole color, qreal fontSize, std::function<void()> onPressed,
             QWidget* parent = nullptr);
  // An icon (by name) before the text, in the text's colour.
  void setLeadingIcon(const QString& name);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  ColorRole color_;
  qreal fontSize_;
  QString icon_;
  bool hovered_ = false;
};

}  // namespace vemba
