#pragma once

#include <QWidget>

#include "core/widgets/color_role.h"

namespace vemba {

// A design icon in a palette colour, `size` square. Object name "icon-" + the icon's name.
class IconGlyph : public QWidget {
  Q_OBJECT
public:
  IconGlyph(QString name, ColorRole color, int size, QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString name_;
  ColorRole color_;
};

// The "YOU" tile with the user's answer under a task card. Object name "task-reply-tile".
QWidget* taskReplyTile(const QString& answer);

}  // namespace vemba
