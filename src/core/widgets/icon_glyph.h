#pragma once

#include <QString>
#include <QWidget>

#include "core/widgets/color_role.h"

namespace vemba {

// A design icon in a palette colour, `size` square. Object name "icon-" + the icon's name.
class IconGlyph : public QWidget {
  Q_OBJECT
public:
  IconGlyph(QString name, ColorRole color, int size, QWidget* parent = nullptr);
  QSize sizeHint() const override { return size(); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString name_;
  ColorRole color_;
};

}  // namespace vemba
