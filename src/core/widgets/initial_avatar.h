#pragma once

#include <QWidget>

#include <optional>

class QPainter;

#include "core/widgets/color_role.h"

namespace vemba {

// A round avatar showing the first character of a name.
class InitialAvatar : public QWidget {
  Q_OBJECT
public:
  InitialAvatar(QString name, qreal size, std::optional<ColorRole> fill = std::nullopt,
                std::optional<ColorRole> letterColor = std::nullopt, QWidget* parent = nullptr);

  // The name's first user-perceived character (a whole grapheme: a flag or an accented letter
  // stays intact) in upper case, or "?" when the name is blank.
  static QString initialOf(const QString& name);

  // Paints an avatar circle with the name's initial (shared with AvatarStack).
  static void paintAvatar(QPainter& painter, const QRectF& circle, const QString& name, const QColor& fill,
                          const QColor& letter);

  QString initial() const { return initialOf(name_); }
  void setName(const QString& name);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString name_;
  qreal size_;
  std::optional<ColorRole> fill_, letter_;
};

}  // namespace vemba
