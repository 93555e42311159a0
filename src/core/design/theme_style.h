#pragma once

#include <QProxyStyle>

class QApplication;

namespace vemba {

struct AppPalette;

// The widget style under the theme's style sheet: it draws what a style sheet cannot, from the current
// palette — check boxes, switches (a QCheckBox or QAbstractButton with the property switch = true) — and
// gives menus translucent corners so their rounded frames look right, where the window system composites
// (without a compositor they are square and opaque). It paints push buttons' fills and label colours from
// the controls' palette (the sheet lays them out), so that a theme change restyles no button.
class ThemeStyle : public QProxyStyle {
  Q_OBJECT

public:
  ThemeStyle();

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal, bool enabled,
                    const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
  int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override;
  void polish(QWidget* widget) override;
  using QProxyStyle::polish;

private:
  void drawLabelText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal, bool enabled,
                     const QString& text, QPalette::ColorRole textRole) const;
};

// Installs ThemeStyle as the application style once.
void installThemeStyle(QApplication& app);

// Whether the standard controls take the dark rules of the switchable style sheet: ThemeStyle gives each
// widget those rules are for the property darkTheme as it polishes it.
bool darkControls();
// Sets it; with `restyle`, every polished widget the dark rules are for takes the new value and is polished
// again (its colours from the sheet), nothing else.
void setDarkControls(bool dark, bool restyle = true);
// The palette the standard controls were last styled with, which ThemeStyle paints push buttons from: a
// blend frame leaves it, as it leaves the sheet and the Qt palette.
const AppPalette& controlPalette();
void setControlPalette(const AppPalette& palette);

}  // namespace vemba
