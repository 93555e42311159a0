#include "support/screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QPainter>
#include <QWidget>

#include "core/design/app_palette.h"

namespace vemba::test {

void loadTestFonts() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  const QDir fonts(QStringLiteral(":/fonts"));
  for (const QString& file : fonts.entryList({QStringLiteral("*.woff"), QStringLiteral("*.ttf")}))
    QFontDatabase::addApplicationFont(fonts.filePath(file));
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
