/*
 * Draws app logos in two widgets: one for connected apps, one for catalogue entries. The connected
 * one waits for its first show, then pick() tries the catalogue picture and after that the served
 * logo, whose bytes are decoded in a coroutine and painted when ready. If the bytes are not there
 * yet, a subscription starts the decoding once they arrive. Painting reads just asset_ and
 * picture_: both set means a catalogue picture, picture_ alone a downloaded logo, and no picture
 * the letter. The catalogue widget loads its picture when constructed and paints from a cached
 * tile.
 */
#include "features/apps/presentation/widgets/app_logo_views.h"
#include "core/design/asset_picture.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "core/async/fire_and_log.h"
#include "core/container/container.h"
#include "core/platform/svg_module.h"
#include "core/design/app_palette.h"
#include "core/widgets/vemba_mark.h"
#include "core/widgets/widget_paint.h"
#include "features/apps/domain/logo_rules.h"
#include "features/apps/presentation/app_logos.h"

namespace vemba {

namespace {

// Lengths are in logical pixels: padding insets a downloaded logo, letter is the font's pixel
// size, and assetRadius rounds the corners of a catalogue picture.
struct LogoMeasures {
  qreal padding;
  qreal letter;
  int weight;
  qreal assetRadius;
};

// Everything scales with the size. A circle of 52 gives padding 12.48, letter 20.8 and radius
// 12.48; a badge of 28 gives padding 5.04, letter 11.76 and radius 7.84.
LogoMeasures measuresOf(AppLogoView::Shape shape, int size) {
  if (shape == AppLogoView::Shape::circle) return {0.24 * size, 0.4 * size, 600, 0.24 * size};
  return {0.18 * size, 0.42 * size, 700, 0.28 * size};
}

// The asset at the shown size in device pixels, not at the file's size.
QImage assetAt(const QString& path, int size, qreal ratio) {
  // A logo of 26 at ratio 1.5 is requested as 39 device pixels; setting the ratio below makes it
  // measure 26 logical pixels again. A null image stays null, so callers can test for a failed
  // load.
  const int side = qRound(size * ratio);
  QImage image = assetPicture(path, QSize(side, side));
  image.setDevicePixelRatio(ratio);
  return image;
}

// Stretches the image over the whole box without keeping its proportions. The save and restore
// pair keeps the clip from cutting off whatever the caller paints next.
void drawRoundedPicture(QPainter& painter, const QRectF& box, qreal radius, const QImage& image) {
  QPainterPath clip;
  clip.addRoundedRect(box, radius, radius);
  painter.save();
  painter.setClipPath(clip);
  painter.drawImage(box, image);
  painter.restore();
}

}  // namespace

AppLogoView::AppLogoView(Container& container, ConnectedApp app, int size, Shape shape, QWidget* parent)
    : QWidget(parent), container_(&container), app_(std::move(app)), size_(size), shape_(shape) {
  setFixedSize(size, size);
  // Clicks pass through to the widget underneath, so a logo inside a tappable row does not swallow
  // them.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(app_.name.trimmed().isEmpty() ? QStringLiteral("App") : app_.name.trimmed());
}

QString AppLogoView::letter() const { return logoLetter(app_.name); }

// Other fields may change without touching the picture; just a new slug or logo address drops it
// and chooses again. Before the first show nothing is picked here, since showEvent() will do that
// with the app stored by then.
void AppLogoView::setApp(const ConnectedApp& app) {
  if (app == app_) return;
  const bool sameLogo = app.slug == app_.slug && app.logo == app_.logo;
  app_ = app;
  setAccessibleName(app_.name.trimmed().isEmpty() ? QStringLiteral("App") : app_.name.trimmed());
  if (!sameLogo) {
    picture_ = QImage();
    // Forgetting the decoded address lets the arrival listener accept it again, for example when
    // the logo goes from one address to another and back.
    decodedFor_.clear();
    if (started_) pick();
  }
  update();
}

// Loading is put off until the widget is first shown, and started_ keeps later shows from
// repeating it.
void AppLogoView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (started_) return;
  started_ = true;
  pick();
}

void AppLogoView::pick() {
  asset_.reset();
  if (auto entry = catalogEntryForToolkit(app_.slug)) {
    if (auto path = entry->logoAsset()) {
      // A picture missing from the resources leaves the served logo, then the letter.
      picture_ = assetAt(*path, size_, devicePixelRatioF());
      if (!picture_.isNull()) {
        asset_ = path;
        return;
      }
    }
  }
  // With no address to load, picture_ is still null here and the letter is painted.
  if (app_.logo.isEmpty()) return;
  std::shared_ptr<AppLogos> logos = container_->read(appLogoProvider);
  const QString address = app_.logo;
  // One subscription serves the widget even after setApp(), because the listener compares with the
  // current app_.logo and not with an address captured here. It is set up before the lookup below,
  // so bytes that are not there yet are noticed when they come.
  if (!arrivals_.isActive()) {
    QPointer<AppLogoView> self(this);
    arrivals_ = logos->arrivals().listen([self](const QString& arrived) {
      if (self && arrived == self->app_.logo && self->decodedFor_ != arrived) self->decode(arrived);
    });
  }
  if (logos->logo(address)) decode(address);
}

void AppLogoView::decode(const QString& address) {
  const std::optional<LogoBytes> bytes = container_->read(appLogoProvider)->logo(address);
  if (!bytes) return;
  // Marked before the decoding ends, so a repeated arrival of the same address does not start a
  // second decode.
  decodedFor_ = address;
  const LogoMeasures m = measuresOf(shape_, size_);
  const qreal ratio = devicePixelRatioF();
  // Decodes to the padded area in device pixels: a circle of 52 at ratio 2 leaves 52 - 2 * 12.48 =
  // 27.04, which becomes 54 pixels.
  const int inner = qRound((size_ - 2 * m.padding) * ratio);
  QPointer<AppLogoView> self(this);
  // The coroutine takes everything as parameters and captures nothing: the lambda object is gone
  // once decode() returns, while the coroutine may still be suspended and would read dead
  // captures.
  auto show = [](QPointer<AppLogoView> self, QString address, qreal ratio, QCoro::Task<QImage> decoded) -> QCoro::Task<> {
    QImage image = co_await std::move(decoded);
    // During the wait the widget may have been destroyed or given another logo; a late result is
    // then dropped.
    if (!self || self->app_.logo != address) co_return;
    image.setDevicePixelRatio(ratio);
    self->picture_ = image;
    self->update();
  };
  QCoro::Task<QImage> decoded = AppLogos::decodeAside(*bytes, QSize(inner, inner));
  QCoro::Task<> shown = show(self, address, ratio, std::move(decoded));
  fireAndLog(std::move(shown), QStringLiteral("[apps] logo decode"));
}

void AppLogoView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const AppPalette& p = AppPalette::of(this);
  const LogoMeasures m = measuresOf(shape_, size_);
  const QRectF box(0, 0, size_, size_);
  // A catalogue picture fills the whole box, so it gets neither padding nor background nor
  // outline.
  if (asset_ && !picture_.isNull()) {
    drawRoundedPicture(painter, box, m.assetRadius, picture_);
    return;
  }
  const bool downloaded = !picture_.isNull();
  painter.setBrush(downloaded ? p.card : p.sunken);
  if (shape_ == Shape::circle) {
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(box);
  } else {
    painter.setPen(QPen(p.hairline, 1));
    // Same share of the size as the badge's assetRadius. The half-pixel inset below keeps the
    // one-pixel outline inside the widget's edge.
    const qreal r = 0.28 * size_;
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
  }
  const QRectF inner = box.adjusted(m.padding, m.padding, -m.padding, -m.padding);
  if (downloaded) {
    // Turns device pixels into logical ones, then fits them into the padded area. A 54 by 27 image
    // at ratio 2 is 27 by 13.5, and in a circle of 52 it grows to 27.04 by 13.52, centred.
    QSizeF shown = QSizeF(picture_.size()) / picture_.devicePixelRatio();
    shown.scale(inner.size(), Qt::KeepAspectRatio);
    const QRectF at(inner.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
    painter.drawImage(at, picture_);
    return;
  }
  QFont font = dmSans(1, m.weight);
  // Qt wants a pixel size above zero, hence the floor of 1 for tiny logos.
  font.setPixelSize(std::max(1, qRound(m.letter)));
  painter.setFont(font);
  painter.setPen(p.ink);
  painter.drawText(box, Qt::AlignCenter, letter());
}

CatalogLogo::CatalogLogo(CatalogApp entry, int size, QWidget* parent)
    : QWidget(parent), entry_(std::move(entry)), size_(size) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(entry_.name);
  if (auto path = entry_.logoAsset()) picture_ = assetAt(*path, size, devicePixelRatioF());
}

void CatalogLogo::paintEvent(QPaintEvent*) {
  const AppPalette& p = AppPalette::of(this);
  const qreal ratio = devicePixelRatioF();
  // The key holds what can change between paints: both theme colours and the screen's pixel ratio.
  // The entry and the size are fixed at construction, so they need no place in it.
  const QString key = p.sunken.name(QColor::HexArgb) + p.ink.name(QColor::HexArgb) + QString::number(ratio);
  if (key != cachedFor_ || cached_.isNull()) {
    cached_ = drawn(ratio);
    cachedFor_ = key;
  }
  QPainter painter(this);
  painter.drawImage(QRectF(0, 0, size_, size_), cached_);
}

QImage CatalogLogo::drawn(qreal ratio) const {
  QImage image(QSize(qRound(size_ * ratio), qRound(size_ * ratio)), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const AppPalette& p = AppPalette::of(this);
  const QRectF box(0, 0, size_, size_);
  const qreal radius = 0.24 * size_;
  if (entry_.kind == CatalogKind::builtIn) {
    // The mark serves as a stencil: SourceIn keeps its transparency and replaces its colours with
    // black. At size 40 it is 32 wide and sits 4 from each edge.
    const std::unique_ptr<SvgPicture> mark = openSvg(VembaMark::picture);
    const qreal side = 0.8 * size_;
    QImage markImage(QSize(qRound(side * ratio), qRound(side * ratio)), QImage::Format_ARGB32_Premultiplied);
    markImage.fill(Qt::transparent);
    {
      // This painter lives in its own block so that it has finished with markImage before the
      // image is drawn below.
      QPainter inner(&markImage);
      mark->render(&inner);
      inner.setCompositionMode(QPainter::CompositionMode_SourceIn);
      inner.fillRect(markImage.rect(), Qt::black);
    }
    painter.drawImage(QRectF((size_ - side) / 2, (size_ - side) / 2, side, side), markImage);
    return image;
  }
  if (!picture_.isNull()) {
    drawRoundedPicture(painter, box, radius, picture_);
    return image;
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(p.sunken);
  painter.drawRoundedRect(box, radius, radius);
  QFont font = dmSans(1, 600);
  font.setPixelSize(std::max(1, qRound(0.45 * size_)));
  painter.setFont(font);
  painter.setPen(p.ink);
  painter.drawText(box, Qt::AlignCenter, entry_.glyph);
  return image;
}

}  // namespace vemba
#include "moc_app_logo_views.cpp"
