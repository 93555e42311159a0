#pragma once

#include <QPointer>
#include <QWidget>

#include "core/design/box_shadow.h"

namespace vemba {

struct AppPalette;

// Paints a widget's shadows outside its layout box, so a shadowed card lines up with its neighbours:
// a sibling stacked just below the widget, as large as the widget plus the shadows' reach, that follows
// it when it moves, resizes, shows, hides or changes parent. The shadows come from the palette, so they
// follow the theme. Nothing is drawn while the widget has no parent (there is no room outside it).
class ShadowHalo : public QWidget {
  Q_OBJECT
public:
  // The halo is deleted with the target.
  static ShadowHalo* attach(QWidget* target, qreal cornerRadius, ShadowList AppPalette::*shadows);

  // How far the shadows reach beyond the target, the most of both themes.
  QMargins reach() const { return reach_; }
  QWidget* target() const { return target_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  ShadowHalo(QWidget* target, qreal cornerRadius, ShadowList AppPalette::*shadows);
  void follow();

  QPointer<QWidget> target_;
  qreal radius_;
  ShadowList AppPalette::*shadows_;
  QMargins reach_;
};

}  // namespace vemba
