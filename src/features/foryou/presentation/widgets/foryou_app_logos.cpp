/*
 * Finds the logo for a card's app and draws it alone, in the group before a card's category, or
 * inside the outlined category chip. Lookups go through one shared ForYouAppLogos, whose functions
 * are filled in from elsewhere and may be empty. makeForYouCategoryChip puts a ForYouChipLogos
 * before the label; that widget has chipLogos choose the picture and keeps a record of what was
 * chosen. A missing logo is drawn as a widget of no size, so the layouts need no special case for
 * it.
 */
#include "features/foryou/presentation/widgets/foryou_app_logos.h"
#include "core/design/asset_picture.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "core/design/app_palette.h"
#include "core/widgets/app_logo.h"
#include "core/widgets/palette_text.h"
#include "features/foryou/presentation/widgets/foryou_card_parts.h"
#include "features/foryou/presentation/widgets/foryou_icon_view.h"

namespace vemba {

ForYouAppLogos& ForYouAppLogos::registered() {
  // Created on first use, so registrations that run during static initialisation can fill it
  // whatever order the source files are initialised in.
  static ForYouAppLogos logos;
  return logos;
}

std::optional<QString> forYouLogoAsset(const std::optional<QString>& app) {
  if (!app) return std::nullopt;
  const ForYouAppLogos& logos = ForYouAppLogos::registered();
  // Calling an empty std::function throws, hence the test. The registered catalogue is asked
  // first, and the built-in picture below serves only when it has no answer.
  if (logos.byToolkit)
    if (auto asset = logos.byToolkit(*app)) return asset;
  if (*app == QStringLiteral("call_assistant")) return QStringLiteral("assets/connectors/call_assistant.png");
  return std::nullopt;
}

bool forYouHasLogo(const std::optional<QString>& app) { return forYouLogoAsset(app).has_value(); }

bool forYouIsVembas(const ForYouCard& card) {
  // A card without an app never equals "vemba" here, so it counts only through its kind.
  return card.app == std::optional<QString>(QStringLiteral("vemba")) || card.isKind("routine_setup");
}

bool forYouChipHasLogo(const ForYouCard& card) {
  return card.layout.icon.has_value() || forYouHasLogo(card.app) || forYouIsVembas(card);
}

// Without an asset the side becomes 0 and the widget takes no room. An asset whose picture cannot
// be loaded keeps its full side and paints nothing.
ForYouAppLogo::ForYouAppLogo(const std::optional<QString>& asset, qreal size, QWidget* parent)
    : QWidget(parent), size_(asset ? size : 0) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(sizeHint());
  if (asset) {
    // Decoded at the drawn size: a shown logo never keeps its full picture.
    const int side = int(std::round(size_ * devicePixelRatioF()));
    image_ = assetPicture(*asset, QSize(side, side));
  }
}

QSize ForYouAppLogo::sizeHint() const { return {int(std::ceil(size_)), int(std::ceil(size_))}; }

void ForYouAppLogo::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(0, 0, size_, size_), size_ * 0.24, size_ * 0.24);
  p.setClipPath(clip);
  // The largest centred square of the picture, so one that is not square is cropped, not squashed:
  // 120 by 80 gives an 80 square starting at x 20, y 0.
  const QRectF source((image_.width() - std::min(image_.width(), image_.height())) / 2.0,
                      (image_.height() - std::min(image_.width(), image_.height())) / 2.0,
                      std::min(image_.width(), image_.height()), std::min(image_.width(), image_.height()));
  p.drawImage(QRectF(0, 0, size_, size_), image_, source);
}

namespace {

constexpr qreal kChipLogo = 18;

// The returned widget has no parent yet, so the caller must place it. `shown` is left untouched
// when no logo applies, so the caller must set it to `nothing` beforehand.
QWidget* chipLogos(const ForYouCard& card, ForYouChipLogos::Shown* shown) {
  // The app's own logo goes first: a routine_setup card whose app has a logo shows that logo and
  // not the assistant's tile.
  if (!forYouHasLogo(card.app) && forYouIsVembas(card)) {
    *shown = ForYouChipLogos::Shown::vemba;
    return new AppLogo(kChipLogo);
  }
  if (!card.isCab()) {
    // Without a logo the widget below has no size, yet the caller still gets one to put in its
    // layout.
    if (forYouHasLogo(card.app)) *shown = ForYouChipLogos::Shown::app;
    return new ForYouAppLogo(forYouLogoAsset(card.app), kChipLogo);
  }
  *shown = ForYouChipLogos::Shown::cab;
  auto* row = new QWidget;
  row->setAttribute(Qt::WA_TranslucentBackground);
  auto* box = new QHBoxLayout(row);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  const qreal gap = 0.3 * kChipLogo;
  box->addWidget(new ForYouAppLogo(forYouLogoAsset(QStringLiteral("googlecalendar")), kChipLogo, row));
  // The gap of 0.3 × 18 is 5.4, rounded to 5 because layouts space in whole pixels. It stays even
  // if the logo beside it is missing and has no width.
  box->addSpacing(int(std::round(gap)));
  box->addWidget(new ForYouAppLogo(forYouLogoAsset(QStringLiteral("google_maps")), kChipLogo, row));
  box->addSpacing(int(std::round(gap)));
  auto* taxi = new ForYouGlyph(QStringLiteral("local_taxi_rounded"), kChipLogo, role(&AppPalette::ink), row);
  taxi->setObjectName(QStringLiteral("foryou-chip-taxi"));
  box->addWidget(taxi);
  return row;
}

}  // namespace

ForYouChipLogos::ForYouChipLogos(const ForYouCard& card, QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* box = new QHBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  Shown logos = Shown::nothing;
  // Built even when the layout has its own icon, because the icon view is handed it as the
  // fallback. `shown_` then says icon, whichever of the two ends up on screen.
  QWidget* drawn = chipLogos(card, &logos);
  if (card.layout.icon) {
    shown_ = Shown::icon;
    box->addWidget(new ForYouIconView(card.layout.icon, kChipLogo, drawn, role(&AppPalette::ink), this));
  } else {
    shown_ = logos;
    drawn->setParent(this);
    box->addWidget(drawn);
  }
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

namespace {

// An outlined stadium on the card colour.
class OutlinedChip : public QWidget {
public:
  explicit OutlinedChip(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }

protected:
  void paintEvent(QPaintEvent*) override {
    const AppPalette& palette = AppPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette.hairline, 1));
    p.setBrush(palette.card);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the height as the corner radius makes the ends full half circles: a chip 30 high has a
    // box of 29 and a radius of 14.5.
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  }
};

}  // namespace

QWidget* makeForYouCategoryChip(const ForYouCard& card, QWidget* parent) {
  auto* chip = new OutlinedChip(parent);
  chip->setObjectName(QStringLiteral("foryou-category-") + card.id);
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(14, 7, 14, 7);
  row->setSpacing(0);
  row->addWidget(new ForYouChipLogos(card, chip), 0, Qt::AlignVCenter);
  row->addSpacing(7);
  // The emoji stands in only when the card has no logo or icon to lead with.
  const QString label = forYouChipHasLogo(card) ? forYouChip(card)
                                                : categoryEmoji(card.category) + QStringLiteral(" ") + forYouChip(card);
  row->addWidget(new PaletteText(label, {dmSans(13), role(&AppPalette::ink), 0, 1}, chip), 1, Qt::AlignVCenter);
  // Maximum keeps the chip from growing past its content, even though the label inside has a
  // stretch.
  chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  return chip;
}

}  // namespace vemba
#include "moc_foryou_app_logos.cpp"
