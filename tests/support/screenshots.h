#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace vemba::test {

// Loads DM Sans and the two icon fonts from the embedded resources (once).
void loadTestFonts();

// The folder pictures go to: <build dir>/screenshots.
QString screenshotDir();

// Renders the widget offscreen at device pixel ratio 2 onto the theme's background (so translucent
// views show as they would on a page) and writes <build dir>/screenshots/<name>.png. Returns the image.
// The widget is laid out at its size hint first when it has no size yet.
QImage saveScreenshot(QWidget* widget, const QString& name);

}  // namespace vemba::test
