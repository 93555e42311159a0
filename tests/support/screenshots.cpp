#include "support/screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QPainter>
#include <QWidget>

#include "core/design/app_palette.h"
#include "core/design/icons.h"

namespace vemba::test {

void loadTestFonts() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  const QDir fonts(QStringLiteral(":/fonts"));
  // The latin-ext subsets register under the same family and style as the latin files but lack the basic
  // letters; whichever Qt picks then draws nothing of plain text, so only the latin subsets are loaded.
  for (const QString& file : fonts.entryList({QStringLiteral("*.woff"), QStringLiteral("*.ttf")})) {
    if (file.contains(QStringLiteral("latin-ext"))) continue;
    QFontDatabase::addApplicationFont(fonts.filePath(file));
  }
  Icons::loadFonts();
}

QString screenshotDir() {
  const QString dir = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../screenshots"));
  QDir().mkpath(dir);
  return QDir::cleanPath(dir);
}

QImage saveScreenshot(QWidget* widget, const QString& name) {
  loadTestFonts();
  if (widget->size().isEmpty() || !widget->testAttribute(Qt::WA_Resized)) widget->resize(widget->sizeHint());
  widget->ensurePolished();
  if (!widget->isVisible()) {
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->show();
  }
  QCoreApplication::processEvents();
  constexpr qreal ratio = 2;
  QImage image(widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(AppPalette::of(widget).background);
  widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  image.save(QDir(screenshotDir()).filePath(name + QStringLiteral(".png")));
  return image;
}

}  // namespace vemba::test
