/*
 * Builds small panels and rows: a percentage meter, a location bar, a checkbox row, and two lines
 * assembled from child widgets. The painted ones read the palette at each paint. In the meter and
 * the checkbox row, heightForWidth() adds up the same offsets that paintEvent() draws at, so the
 * two must change together. In the location bar, child buttons that paint nothing take the clicks,
 * and their geometry, set by the layout, tells the bar's painter where to draw.
 */
#include "core/widgets/vault_components.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/platform/svg_module.h"
#include "core/widgets/color_fade.h"
#include "core/widgets/one_password_mark.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/widget_paint.h"

namespace vemba {
namespace {

QColor alphaOf(QColor c, qreal a) {
  c.setAlphaF(a);
  return c;
}

// A transparent tap area over part of a painted bar.
class TapArea : public QAbstractButton {
public:
  TapArea(const QString& key, std::function<void()> onTap, QWidget* parent) : QAbstractButton(parent) {
    setObjectName(key);
    setCursor(Qt::PointingHandCursor);
    // A button is as tall as its hint by default, and this one has none: it would take no clicks.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    if (onTap) connect(this, &QAbstractButton::clicked, this, [onTap] { onTap(); });
  }

protected:
  // QAbstractButton leaves painting to its subclasses; this one stays empty because the bar
  // underneath draws what is seen here.
  void paintEvent(QPaintEvent*) override {}
};

// Joined around the site's name both when measuring and when painting, so the height is worked out
// from the text that is drawn.
const QString kSiteLead = QStringLiteral("Used only on ");
const QString kSiteTail = QStringLiteral(", when it signs you out. You'll be told each time.");

}  // namespace

UnderstandingMeter::UnderstandingMeter(int value, QString caption, QString label, QWidget* parent)
    : QWidget(parent), value_(std::clamp(value, 0, 100)), caption_(std::move(caption)), label_(std::move(label)) {}

QSize UnderstandingMeter::sizeHint() const { return {340, heightForWidth(340)}; }

// Estimates how many lines the caption wraps to between the 16 pixel side paddings, then adds up
// the painted rows. An empty caption still counts as one line. One line takes 15.4, rounded up to
// 16, for a total of 98; two lines take 31, for a total of 113.
int UnderstandingMeter::heightForWidth(int width) const {
  const QFontMetricsF caption(dmSans(11));
  const QRectF c = caption.boundingRect(QRectF(0, 0, width - 32, 1000), Qt::TextWordWrap, caption_);
  const int lines = std::max(1, int(std::ceil(c.height() / caption.height())));
  return 16 + 28 + 10 + 4 + 8 + int(std::ceil(lines * 11 * 1.4)) + 16;
}

void UnderstandingMeter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette& palette = AppPalette::of(this);
  p.setPen(Qt::NoPen);
  p.setBrush(alphaOf(palette.lilac, 0.35));
  p.drawRoundedRect(QRectF(rect()), 22, 22);
  const QRectF inner = QRectF(rect()).adjusted(16, 16, -16, -16);
  // The label and the value share the baseline.
  const QFont valueFont = dmSans(20, 500);
  const qreal baseline = inner.top() + QFontMetricsF(valueFont).ascent();
  p.setFont(valueFont);
  p.setPen(palette.ink);
  const QString value = valueText();
  const qreal valueWidth = QFontMetricsF(valueFont).horizontalAdvance(value);
  p.drawText(QPointF(inner.right() - valueWidth, baseline), value);
  p.setFont(dmSans(13));
  p.setPen(palette.muted);
  p.drawText(QPointF(inner.left(), baseline),
             QFontMetrics(dmSans(13)).elidedText(label_, Qt::ElideRight, int(inner.width() - valueWidth - 8)));
  const QRectF bar(inner.left(), inner.top() + 28 + 10, inner.width(), 4);
  p.setBrush(palette.secondary);
  p.drawRoundedRect(bar, 2, 2);
  if (value_ > 0) {
    p.save();
    // The fill is a plain rectangle clipped to the rounded bar, so its left end follows the
    // rounding while its leading edge stays straight until it nears the far end. The clip must be
    // undone by restore(), or the caption below would be cut away.
    QPainterPath clip;
    clip.addRoundedRect(bar, 2, 2);
    p.setClipPath(clip);
    p.fillRect(QRectF(bar.left(), bar.top(), fillWidth(bar.width()), bar.height()), palette.ink);
    p.restore();
  }
  QFont captionFont = dmSans(11);
  p.setFont(captionFont);
  p.setPen(palette.muted);
  p.drawText(QRectF(inner.left(), bar.bottom() + 8, inner.width(), inner.bottom() - bar.bottom() - 8),
             Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, caption_);
}

DeliveringToBar::DeliveringToBar(bool live, bool locating, std::optional<PlaceLabel> place, std::function<void()> onTap,
                                 std::function<void()> onLive, QWidget* parent)
    : QWidget(parent), live_(live), locating_(locating), place_(std::move(place)) {
  setFixedHeight(34);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 4, 4, 4);
  row->setSpacing(0);
  placeButton_ = new TapArea(QStringLiteral("delivering-to-place"), std::move(onTap), this);
  // placeText() reads place_, already filled in the initialiser list. The accessible name keeps
  // the whole text even where the painted one is elided.
  placeButton_->setAccessibleName(QStringLiteral("Delivering to ") + placeText());
  row->addWidget(placeButton_, 1);
  liveButton_ = new TapArea(QStringLiteral("delivering-to-live"), std::move(onLive), this);
  liveButton_->setFixedSize(30, 30);
  liveButton_->setCheckable(true);
  liveButton_->setChecked(live_);
  // A toggle whose state is the live flag; inert while a fix is in progress.
  liveButton_->setEnabled(!locating_);
  liveButton_->setAccessibleName(live_ ? QStringLiteral("Following your location")
                                       : QStringLiteral("Use my live location"));
  row->addWidget(liveButton_);
}

QString DeliveringToBar::placeText() const {
  if (!place_) return QStringLiteral("Add a place");
  QString text = place_->emoji + u' ' + place_->label;
  // An absent area and an empty one read the same: the separator appears only with text after it.
  if (place_->area && !place_->area->isEmpty()) text += QStringLiteral(" \u00b7 ") + *place_->area;
  return text;
}

void DeliveringToBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette& palette = AppPalette::of(this);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(alphaOf(palette.ink, 0.25), 1));
  p.setBrush(alphaOf(palette.ink, 0.08));
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  const QRect place = placeButton_->geometry();
  qreal x = place.left();
  const qreal cy = place.center().y() + 0.5;
  drawIcon(p, QRectF(x, cy - 8, 16, 16), QStringLiteral("place_outlined"), alphaOf(palette.ink, 0.75));
  x += 16 + 6;
  if (isWide()) {
    QFont caps = dmSans(9, 500, 0.225);
    p.setFont(caps);
    p.setPen(alphaOf(palette.ink, 0.75));
    const QString label = QStringLiteral("DELIVERING TO");
    const qreal w = QFontMetricsF(caps).horizontalAdvance(label);
    const QFontMetricsF cm(caps);
    // Puts the middle of the text on cy: an ascent of 9 and a descent of 3 place the baseline 3
    // below it, so the text spans 6 either way.
    p.drawText(QPointF(x, cy + (cm.ascent() - cm.descent()) / 2), label);
    x += w + 6;
  }
  const qreal arrow = 18;
  // Held at 0 when the bar is too narrow for its fixed parts, so the elision below gets no
  // negative width.
  const qreal textWidth = std::max<qreal>(0, place.right() - arrow - 4 - x);
  p.setFont(dmSans(12));
  const QFontMetrics fm(dmSans(12));
  const QString main = place_ ? place_->emoji + u' ' + place_->label : QStringLiteral("Add a place");
  const QString area =
      place_ && place_->area && !place_->area->isEmpty() ? QStringLiteral(" \u00b7 ") + *place_->area : QString();
  // Place and area are elided as one string, then split at the length of the place part to colour
  // them differently. With a place part of 7 characters and 10 shown, the first 7 are drawn in ink
  // and the last 3 muted; cut to 5 in all, the whole text is ink.
  const QString shown = fm.elidedText(main + area, Qt::ElideRight, int(textWidth));
  const int mainLen = std::min<int>(int(main.size()), int(shown.size()));
  p.setPen(ColorFade::fade(palette.ink, 0.9));
  const qreal baseline = cy + (fm.ascent() - fm.descent()) / 2.0;
  p.drawText(QPointF(x, baseline), shown.left(mainLen));
  if (shown.size() > mainLen) {
    p.setPen(palette.muted);
    p.drawText(QPointF(x + fm.horizontalAdvance(shown.left(mainLen)), baseline), shown.mid(mainLen));
  }
  drawIcon(p, QRectF(place.right() - arrow, cy - arrow / 2, arrow, arrow),
           QStringLiteral("keyboard_arrow_down_rounded"), palette.muted);
  const QRectF live = liveButton_->geometry();
  p.setPen(Qt::NoPen);
  p.setBrush(live_ ? palette.ink : QColor(Qt::transparent));
  p.drawEllipse(live);
  if (locating_) {
    p.setPen(QPen(palette.muted, 1.5));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. This arc
    // starts at twelve and runs 270 degrees clockwise, leaving the upper left quarter open.
    p.drawArc(QRectF(live.center().x() - 6.5, live.center().y() - 6.5, 13, 13), 90 * 16, -270 * 16);
  } else {
    drawIcon(p, QRectF(live.center().x() - 8, live.center().y() - 8, 16, 16), QStringLiteral("my_location"),
             live_ ? palette.background : alphaOf(palette.ink, 0.75));
  }
}

KeepInVault::KeepInVault(QString site, bool checked, std::function<void(bool)> onChanged, QWidget* parent)
    : QWidget(parent), site_(std::move(site)), checked_(checked), onChanged_(std::move(onChanged)) {
  // Without a callback the row is only for display: the cursor stays as it was and
  // mouseReleaseEvent() ignores clicks.
  if (onChanged_) setCursor(Qt::PointingHandCursor);
}

QSize KeepInVault::sizeHint() const { return {340, heightForWidth(340)}; }

// Adds 6 above, 20 for the title, a gap of 2, the wrapped note and 6 below: a note 32 high gives
// 66. The note is measured at width - 40 but painted from x = 36 to the right edge, 4 pixels
// wider, so the estimate errs on the tall side.
int KeepInVault::heightForWidth(int width) const {
  const QFontMetricsF small(dmSans(12));
  const QRectF note =
      small.boundingRect(QRectF(0, 0, width - 40, 1000), Qt::TextWordWrap, kSiteLead + site_ + kSiteTail);
  return 6 + 20 + 2 + int(std::ceil(note.height())) + 6;
}

void KeepInVault::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette& palette = AppPalette::of(this);
  // The checkbox.
  const QRectF box(4, 6, 18, 18);
  p.setPen(QPen(checked_ ? palette.primary : palette.muted, 2));
  p.setBrush(checked_ ? palette.primary : QColor(Qt::transparent));
  // The 2 pixel outline is centred on its path, so the inset of 1 keeps it within the 18 pixel
  // box.
  p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 3, 3);
  if (checked_) drawIcon(p, box.adjusted(1, 1, -1, -1), QStringLiteral("check"), palette.onPrimary);
  const qreal left = 36;
  qreal x = left;
  const qreal top = 6;
  p.setFont(dmSans(13.5, 500));
  p.setPen(palette.ink);
  const QString title = QStringLiteral("Keep in Vemba Vault");
  p.drawText(QPointF(x, top + 14), title);
  x += QFontMetricsF(dmSans(13.5, 500)).horizontalAdvance(title) + 6;
  // The mark: a blue circle with a white bar.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1A, 0x8C, 0xFF));
  p.drawEllipse(QRectF(x, top + 3, 13, 13));
  p.setBrush(Qt::white);
  const qreal barW = std::clamp(13.0 / 6, 2.0, 4.0);
  p.drawRoundedRect(QRectF(x + 6.5 - barW / 2, top + 3 + 3.25, barW, 6.5), 2, 2);
  x += 13 + 4;
  p.setFont(dmSans(12));
  p.setPen(palette.muted);
  p.drawText(QPointF(x, top + 14), QStringLiteral("secured by 1Password"));
  p.drawText(QRectF(left, top + 22, width() - left, height() - top - 22), Qt::TextWordWrap | Qt::AlignTop,
             kSiteLead + site_ + kSiteTail);
}

// Toggles on a left-button release inside the row; a drag that ends outside it changes nothing.
// The callback comes last, when checked_ already holds the new state it is given.
void KeepInVault::mouseReleaseEvent(QMouseEvent* e) {
  if (!onChanged_ || e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint())) return;
  checked_ = !checked_;
  update();
  onChanged_(checked_);
}

VaultLine::VaultLine(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  // This stretch and the equal one at the end keep the mark and the text together in the middle.
  row->addStretch(1);
  row->addWidget(new OnePasswordMark(13, this));
  row->addWidget(new PaletteText(QStringLiteral("Passwords kept in Vemba Vault \u00b7 secured by 1Password"),
                                 {dmSans(12), role(&AppPalette::muted), 0, 0}, this));
  row->addStretch(1);
}

MailSignature::MailSignature(QString text, bool withMascot, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("mail-signature"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 12, 0, 0);
  row->setSpacing(0);
  if (withMascot) {
    // The light theme's ink in both themes.
    class Mascot : public QWidget {
    public:
      explicit Mascot(QWidget* parent) : QWidget(parent) { setFixedSize(20, 20); }

    protected:
      void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x14, 0x11, 0x0E));
        p.drawEllipse(rect());
        // Opened at each paint and freed when it ends; if the picture isn't valid, the plain disc
        // remains.
        const std::unique_ptr<SvgPicture> art = openSvg(QStringLiteral(":/brand/mascot_cutout.svg"));
        if (art->isValid()) {
          // Fitted into 14 by 14 with its proportions kept, then centred: a 100 by 50 picture
          // becomes 14 by 7, drawn at (3, 6.5).
          QSizeF size = QSizeF(art->defaultSize()).scaled(QSizeF(14, 14), Qt::KeepAspectRatio);
          art->render(&p, QRectF((20 - size.width()) / 2, (20 - size.height()) / 2, size.width(), size.height()));
        }
      }
    };
    row->addWidget(new Mascot(this), 0, Qt::AlignTop);
    row->addSpacing(6);
  }
  row->addWidget(new PaletteText(std::move(text), {dmSans(13), role(&AppPalette::muted), 1.4, 0}, this), 1);
}

}  // namespace vemba
#include "moc_vault_components.cpp"
