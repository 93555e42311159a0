#include "core/design/icons.h"

#include <QCache>
#include <QDir>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QResource>
#include <QTextLayout>

#include <cmath>

#include "core/design/kept_pictures.h"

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

void Icons::loadFonts() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  const QDir dir(QStringLiteral(":/icon-fonts"));
  // Picked by hand rather than by a name filter: a filter compiles a regular expression, and home's first
  // frame draws icons but needs no expression otherwise.
  for (const QString& file : dir.entryList(QDir::Files, QDir::Name)) {
    if (!file.startsWith(QLatin1String("material-icons")) || !file.endsWith(QLatin1String(".ttf"))) continue;
    // The build embeds the fonts uncompressed: the font database reads them in place, without a copy.
    const QResource resource(dir.filePath(file));
    if (resource.compressionAlgorithm() == QResource::NoCompression)
      QFontDatabase::addApplicationFontFromData(
          QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size()));
    else
      QFontDatabase::addApplicationFont(dir.filePath(file));
  }
}

void Icons::loadFontsBeforeFirstFrame() {
  if (!KeptPictures::holdsAny()) loadFonts();
}

QFont Icons::fontFor(const QString& name, qreal size) {
  loadFonts();
  QFont font(parse(name).family);
  font.setPixelSize(std::max(1, qRound(size)));
  font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoFontMerging));
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

QString Icons::ligatureFor(const QString& name) { return parse(name).ligature; }

bool Icons::exists(const QString& name, qreal size) {
  loadFonts();
  static QHash<QString, bool> known;
  if (auto it = known.constFind(name); it != known.constEnd()) return *it;
  QTextLayout layout(ligatureFor(name), fontFor(name, size));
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

namespace {

// The glyph itself, drawn as text; everything on screen goes through the pixmap cache below.
void paintGlyph(QPainter& painter, const QRectF& box, const QString& name, const QColor& color) {
  painter.save();
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(Icons::fontFor(name, std::min(box.width(), box.height())));
  painter.setPen(color);
  painter.drawText(box, Qt::AlignCenter, Icons::ligatureFor(name));
  painter.restore();
}

QPixmap renderPixmap(const QString& name, qreal size, const QColor& color, qreal devicePixelRatio) {
  const int side = std::max(1, qRound(size * devicePixelRatio));
  QPixmap pixmap(side, side);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  if (Icons::exists(name, size)) {
    QPainter painter(&pixmap);
    paintGlyph(painter, QRectF(0, 0, size, size), name, color);
  }
  return pixmap;
}

QString iconKey(const QString& name, qreal size, const QColor& color, qreal devicePixelRatio) {
  return QStringLiteral("%1|%2|%3|%4").arg(name).arg(size).arg(color.rgba()).arg(devicePixelRatio);
}

QCache<QString, QPixmap>& iconPixmaps() {
  static QCache<QString, QPixmap> cache(256);
  return cache;
}

// A known icon's picture, drawn earlier in this run or an earlier one (only known icons are kept, so a
// kept one needs no look into its font: a first frame of kept icons loads no icon font); else null.
QPixmap keptIcon(const QString& key) {
  if (QPixmap* hit = iconPixmaps().object(key)) return *hit;
  const QImage kept = KeptPictures::find(QStringLiteral("icon|") + key);
  if (kept.isNull()) return {};
  QPixmap pixmap = QPixmap::fromImage(kept);
  iconPixmaps().insert(key, new QPixmap(pixmap));
  return pixmap;
}

}  // namespace

void drawIcon(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color) {
  const qreal size = std::min(rect.width(), rect.height());
  if (rect.isEmpty()) return;
  const QTransform t = painter.deviceTransform();
  const qreal scale = std::max<qreal>(1, std::hypot(t.m11(), t.m12()));
  QPixmap pixmap = keptIcon(iconKey(name, size, color, scale));
  if (pixmap.isNull()) {
    if (!Icons::exists(name, size)) return;
    pixmap = iconPixmap(name, size, color, scale);
  }
  painter.drawPixmap(QRectF(rect.center() - QPointF(size / 2, size / 2), QSizeF(size, size)), pixmap,
                     QRectF(QPointF(0, 0), pixmap.size()));
}

QPixmap iconPixmap(const QString& name, qreal size, const QColor& color, qreal devicePixelRatio) {
  const QString key = iconKey(name, size, color, devicePixelRatio);
  if (QPixmap kept = keptIcon(key); !kept.isNull()) return kept;
  // Only known icons are kept: a font registered later must still get its icons drawn.
  if (!Icons::exists(name, size)) return renderPixmap(name, size, color, devicePixelRatio);
  QPixmap pixmap = renderPixmap(name, size, color, devicePixelRatio);
  iconPixmaps().insert(key, new QPixmap(pixmap));
  KeptPictures::keep(QStringLiteral("icon|") + key, pixmap.toImage());
  return pixmap;
}

QIcon makeIcon(const QString& name, qreal size, const QColor& color) {
  QIcon icon;
  icon.addPixmap(iconPixmap(name, size, color, 1));
  icon.addPixmap(iconPixmap(name, size, color, 2));
  return icon;
}

}  // namespace vemba
