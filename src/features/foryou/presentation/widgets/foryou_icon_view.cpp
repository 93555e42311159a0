/*
 * Draws an icon from an emoji, a named glyph or fetched artwork, with a caller's widget standing
 * in when there is nothing to draw. The constructor settles emoji and named icons at once; served
 * artwork waits for the first show event, which starts a fetch whose bytes come back through
 * take(). paintEvent() picks its branch from shown_ alone, so named_, bitmap_ or svg_ must be
 * filled before that state is set. Colours are held as roles and looked up in the palette while
 * painting.
 */
#include "features/foryou/presentation/widgets/foryou_icon_view.h"

#include <QBuffer>
#include <QImageReader>

#include <QPainter>
#include <QStringDecoder>

#include <cmath>

#include "core/async/fire_and_log.h"
#include "core/container/container.h"
#include "core/design/app_palette.h"
#include "core/platform/svg_module.h"
#include "core/design/icons.h"
#include "core/design/text_style.h"
#include "features/foryou/data/pill_art_cache.h"

namespace vemba {

namespace {

// The colour is a pointer to a palette member, not a colour, so one static table serves both light
// and dark themes.
struct NamedEntry {
  const char* name;
  const char* material;
  QColor AppPalette::*color;
};

// Outlined glyphs where the font has them; the meaning is what counts.
const NamedEntry kNamedIcons[] = {
    {"travel", "flight_outlined", &AppPalette::violet},
    {"money", "account_balance_outlined", &AppPalette::lilac},
    {"bill", "receipt_long_outlined", &AppPalette::clay},
    {"person", "mail_outlined", &AppPalette::green},
    {"work", "work_outline", &AppPalette::blue},
    {"security", "shield_outlined", &AppPalette::danger},
    {"delivery", "local_shipping_outlined", &AppPalette::blue},
    {"health", "favorite_border", &AppPalette::coral},
    {"event", "event_outlined", &AppPalette::blue},
    {"your_post", "trending_up", &AppPalette::green},
    {"friend", "people_outline", &AppPalette::lilac},
    {"topic", "tag", &AppPalette::blue},
    {"bookmark", "bookmark_border", &AppPalette::clay},
    {"chat", "chat_bubble_outline", &AppPalette::green},
    {"group", "groups_outlined", &AppPalette::lilac},
    {"voice", "mic", &AppPalette::green},
    {"cart", "shopping_cart_outlined", &AppPalette::clay},
    {"check", "verified_user_outlined", &AppPalette::lilac},
    {"veg", "eco_outlined", &AppPalette::green},
    {"dairy", "egg_outlined", &AppPalette::blue},
    {"fruit", "spa_outlined", &AppPalette::clay},
    {"grains", "rice_bowl_outlined", &AppPalette::clay},
    {"spices", "local_fire_department_outlined", &AppPalette::coral},
    {"grocery", "shopping_basket_outlined", &AppPalette::muted},
    {"home", "home_outlined", &AppPalette::ink},
    {"apps", "apps_outlined", &AppPalette::ink},
};

// SourceIn keeps the picture's alpha and replaces its colour, which is why the format must carry
// alpha; a fully opaque picture turns into a solid block. The image comes in by value, so the
// caller's copy stays untinted.
QImage tinted(QImage image, const QColor& color) {
  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(image.rect(), color);
  return image;
}

}  // namespace

// A linear, case-sensitive search: "travel" gives flight_outlined in violet, "Travel" gives
// nothing. An absent name and an unknown one look the same to the caller.
std::optional<ForYouNamedIcon> forYouNamedIcon(const std::optional<QString>& name) {
  if (!name) return std::nullopt;
  for (const NamedEntry& entry : kNamedIcons) {
    if (*name == QLatin1String(entry.name)) return ForYouNamedIcon{QString::fromLatin1(entry.material), role(entry.color)};
  }
  return std::nullopt;
}

ForYouNamedIcon forYouRowIcon(const QString& name) {
  if (auto named = forYouNamedIcon(name)) return *named;
  return ForYouNamedIcon{QStringLiteral("mail_outlined"), role(&AppPalette::muted)};
}

// The cut at 512 bytes may split a multi-byte character; the decoder tolerates that, and the ASCII
// "<svg" is unaffected. A tag that starts after a longer prolog is not found.
bool looksLikeSvg(const QByteArray& bytes) {
  QStringDecoder decode(QStringDecoder::Utf8);
  const QString head = decode(bytes.left(512));
  return head.contains(QStringLiteral("<svg"));
}

// The widget is rounded up to whole pixels while drawing keeps the exact size: 17.5 gives an 18
// pixel widget. Reparenting hands the fallback to this view, which then deletes it with its other
// children.
ForYouIconView::ForYouIconView(std::optional<ForYouIcon> icon, qreal size, QWidget* fallback,
                               std::optional<ColorRole> color, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), size_(size), fallback_(fallback), color_(std::move(color)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(int(std::ceil(size_)), int(std::ceil(size_)));
  if (fallback_) {
    fallback_->setParent(this);
    fallback_->setGeometry(rect());
    fallback_->hide();
  }
  if (!icon_) {
    showFallback();
  } else if (icon_->form == ForYouIcon::Form::emoji) {
    shown_ = Shown::emoji;
  } else if (icon_->form == ForYouIcon::Form::name) {
    // Kept as a member because the glyph branch of paintEvent() dereferences it without a check.
    named_ = forYouNamedIcon(icon_->text);
    if (named_)
      shown_ = Shown::glyph;
    else
      showFallback();
  } else {
    showFallback();  // until the artwork is in
  }
}

// Defined here, where SvgPicture is a complete type; the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
ForYouIconView::~ForYouIconView() = default;

QSize ForYouIconView::sizeHint() const { return size(); }

// Without a fallback widget this state leaves the area blank, since paintEvent() returns early for
// it.
void ForYouIconView::showFallback() {
  shown_ = Shown::fallback;
  if (fallback_) fallback_->show();
  update();
}

// An icon that is never shown costs no fetch, and loadStarted_ keeps later hide and show cycles
// from fetching again.
void ForYouIconView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!loadStarted_ && icon_ && icon_->form == ForYouIcon::Form::url) load();
}

void ForYouIconView::load() {
  loadStarted_ = true;
  Container* container = Container::find(this);
  if (!container) return;
  auto cache = container->read(pillArtCacheProvider);
  const int generation = ++generation_;
  QPointer<ForYouIconView> self(this);
  // The lambda captures nothing on purpose: parameters are copied into the coroutine frame, while
  // captures would live in the closure, which is gone once load() returns. The shared pointer
  // keeps the cache alive across the await, and the QPointer turns null if the view is destroyed
  // meanwhile.
  auto fetch = [](QPointer<ForYouIconView> view, std::shared_ptr<PillArtCache> art, QString path, int gen) -> QCoro::Task<> {
    std::optional<QByteArray> bytes = co_await art->bytes(path);
    if (view) view->take(std::move(bytes), gen);
  };
  QCoro::Task<> task = fetch(self, cache, icon_->text, generation);
  fireAndLog(std::move(task), QStringLiteral("[foryou] icon"));
}

// Failed or unusable bytes leave shown_ as it was, so the fallback stays up, yet loaded() is still
// emitted. A result from an earlier generation is dropped without a signal.
void ForYouIconView::take(std::optional<QByteArray> bytes, int generation) {
  if (generation != generation_) return;
  const qreal dpr = devicePixelRatioF();
  const int pixels = int(std::lround(size_ * dpr));
  // The path's ending chooses the decoder, not the content: a ".svg" path whose bytes fail
  // looksLikeSvg() is not tried as a bitmap.
  const bool svg = icon_->text.toLower().endsWith(QStringLiteral(".svg"));
  if (bytes && svg && looksLikeSvg(*bytes)) {
    std::unique_ptr<SvgPicture> renderer = parseSvg(*bytes);
    if (renderer->isValid()) {
      svg_ = std::move(renderer);
      shown_ = Shown::svg;
    }
  } else if (bytes && !svg) {
    // Decoded at the shown size, with a bounded allocation: a small file may claim a huge picture.
    QByteArray data = *bytes;
    // QBuffer reads from data without owning it, so data must outlive both the buffer and the
    // reader.
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    // The limit is in megabytes; a decode that needs more fails and gives a null image.
    reader.setAllocationLimit(16);
    const QSize declared = reader.size();
    QImage image;
    // The declared size is checked before decoding. An unreadable size is invalid and also ends in
    // the fallback. With 40 target pixels, a 1000 by 500 picture is read at 40 by 20.
    if (declared.isValid() && declared.width() <= 4096 && declared.height() <= 4096) {
      reader.setScaledSize(declared.scaled(pixels, pixels, Qt::KeepAspectRatio));
      image = reader.read();
    }
    if (!image.isNull()) {
      bitmap_ = image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
      bitmap_.setDevicePixelRatio(dpr);
      shown_ = Shown::bitmap;
    }
  }
  if (shown_ == Shown::svg || shown_ == Shown::bitmap) {
    if (fallback_) fallback_->hide();
  }
  update();
  emit loaded();
}

void ForYouIconView::paintEvent(QPaintEvent*) {
  if (shown_ == Shown::fallback || shown_ == Shown::nothing) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const AppPalette& palette = AppPalette::of(this);
  const QRectF box(0, 0, size_, size_);
  switch (shown_) {
    case Shown::emoji: {
      QFont font(kEmojiFamily);
      // A size of 20 gives a 17 pixel font; the floor of 1 is there because Qt rejects a pixel
      // size of zero.
      font.setPixelSize(qMax(1, int(std::lround(size_ * 0.85))));
      p.setFont(font);
      p.setPen(palette.ink);
      p.drawText(box, Qt::AlignCenter, icon_->text);
      break;
    }
    case Shown::glyph:
      drawIcon(p, box, named_->material, color_ ? (*color_)(palette) : named_->color(palette));
      break;
    case Shown::bitmap: {
      // Tinting happens at paint time on a copy, so a theme change needs a repaint and no new
      // fetch.
      QImage image = icon_->tint ? tinted(bitmap_, color_ ? (*color_)(palette) : palette.ink) : bitmap_;
      // Back to logical units for centring: 40 by 20 pixels at ratio 2 is drawn as 20 by 10.
      const QSizeF drawn = QSizeF(image.size()) / image.devicePixelRatio();
      p.drawImage(QRectF(box.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), image);
      break;
    }
    case Shown::svg: {
      const qreal dpr = devicePixelRatioF();
      QImage image(int(std::lround(size_ * dpr)), int(std::lround(size_ * dpr)), QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      {
        // The inner scope ends this painter before the image is tinted or drawn, as an image must
        // not be painted on by two painters at once.
        QPainter sp(&image);
        svg_->render(&sp);
      }
      if (icon_->tint) image = tinted(image, color_ ? (*color_)(palette) : palette.ink);
      // Set after rendering and tinting, so both of those work in plain device pixels.
      image.setDevicePixelRatio(dpr);
      p.drawImage(box, image);
      break;
    }
    default:
      break;
  }
}

}  // namespace vemba

namespace vemba {

ForYouGlyph::ForYouGlyph(QString material, qreal size, ColorRole color, QWidget* parent)
    : QWidget(parent), material_(std::move(material)), size_(size), color_(std::move(color)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(int(std::ceil(size_)), int(std::ceil(size_)));
}

void ForYouGlyph::paintEvent(QPaintEvent*) {
  QPainter p(this);
  drawIcon(p, QRectF(0, 0, size_, size_), material_, color_(AppPalette::of(this)));
}

}  // namespace vemba
#include "moc_foryou_icon_view.cpp"
