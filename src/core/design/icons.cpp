#include "core/design/icons.h"

#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

namespace vemba {

namespace {

struct IconName {
  QString family;
  QString ligature;
};

IconName parse(const QString& name) {
  static const QString outlined = QStringLiteral("_outlined");
  static const QString rounded = QStringLiteral("_rounded");
  static const QString sharp = QStringLiteral("_sharp");
  if (name.endsWith(outlined)) return {Icons::outlinedFamily, name.chopped(outlined.size())};
  if (name.endsWith(rounded)) return {Icons::regularFamily, name.chopped(rounded.size())};
  if (name.endsWith(sharp)) return {Icons::regularFamily, name.chopped(sharp.size())};
  return {Icons::regularFamily, name};
}

}  // namespace

QFont Icons::fontFor(const QString& name, qreal size) {
  QFont font(parse(name).family);
  font.setPixelSize(std::max(1, qRound(size)));
  font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoFontMerging));
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

QString Icons::ligatureFor(const QString& name) { return parse(name).ligature; }

bool Icons::exists(const QString& name) {
  static QHash<QString, bool> known;
  if (auto it = known.constFind(name); it != known.constEnd()) return *it;
  QTextLayout layout(ligatureFor(name), fontFor(name, 24));
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  qsizetype glyphs = 0;
  bool inIconFont = true;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    glyphs += run.glyphIndexes().size();
    inIconFont = inIconFont && run.rawFont().familyName() == parse(name).family;
  }
  const bool found = glyphs == 1 && inIconFont;
  // Fonts may be registered later (tests, start-up order): only remember answers given with the font there.
  if (found || QFontDatabase::families().contains(parse(name).family)) known.insert(name, found);
  return found;
}

void drawIcon(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color) {
  if (rect.isEmpty() || !Icons::exists(name)) return;
  const qreal size = std::min(rect.width(), rect.height());
  painter.save();
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(Icons::fontFor(name, size));
  painter.setPen(color);
  const QRectF box(rect.center().x() - size / 2, rect.center().y() - size / 2, size, size);
  painter.drawText(box, Qt::AlignCenter, Icons::ligatureFor(name));
  painter.restore();
}

QPixmap iconPixmap(const QString& name, qreal size, const QColor& color, qreal devicePixelRatio) {
  const int side = std::max(1, qRound(size * devicePixelRatio));
  QPixmap pixmap(side, side);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  drawIcon(painter, QRectF(0, 0, size, size), name, color);
  return pixmap;
}

QIcon makeIcon(const QString& name, qreal size, const QColor& color) {
  QIcon icon;
  icon.addPixmap(iconPixmap(name, size, color, 1));
  icon.addPixmap(iconPixmap(name, size, color, 2));
  return icon;
}

}  // namespace vemba
