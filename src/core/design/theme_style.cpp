#include "core/design/theme_style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "core/design/app_palette.h"
#include "core/design/app_theme.h"
#include "core/design/box_shadow.h"
#include "core/platform/window_compositing.h"

namespace vemba {

namespace {

bool isSwitch(const QWidget* widget) { return widget && widget->property("switch").toBool(); }

// The last few looks drawn, by what they depend on. Controls of one kind look alike, and a blend frame gives
// them all the same new colours: a look is drawn once per frame and copied to the others.
template <typename Key>
class LookCache {
public:
  template <typename Draw>
  const QPixmap& get(const Key& key, Draw&& draw) {
    for (auto& [k, pixmap] : entries_)
      if (k == key) return pixmap;
    if (entries_.size() >= kSize) entries_.erase(entries_.begin());
    entries_.emplace_back(key, draw());
    return entries_.back().second;
  }

private:
  static constexpr size_t kSize = 16;
  std::vector<std::pair<Key, QPixmap>> entries_;
};

QPixmap blankPixmap(const QSize& size, qreal dpr) {
  QPixmap pixmap((QSizeF(size) * dpr).toSize());
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// A kept picture of a rounded box drawn at `size`: its rounded ends (`cap` wide) and its top and bottom
// rows (`edge` high) copied from the picture, the rest, one opaque colour, filled.
void drawCapped(QPainter& painter, const QPixmap& picture, qreal dpr, QSize size, int cap, int edge,
                const QColor& middle) {
  const int w = size.width();
  const int h = size.height();
  const auto copy = [&](const QRect& part) {
    painter.drawPixmap(part, picture, QRect(part.topLeft() * dpr, part.size() * dpr));
  };
  copy(QRect(0, 0, cap, h));
  copy(QRect(w - cap, 0, cap, h));
  if (edge > 0) {
    copy(QRect(cap, 0, w - 2 * cap, edge));
    copy(QRect(cap, h - edge, w - 2 * cap, edge));
  }
  painter.fillRect(QRect(cap, edge, w - 2 * cap, h - 2 * edge), middle);
}

void drawSwitch(QPainter* p, const QRectF& box, bool on, bool enabled, const AppPalette& palette) {
  const QRectF track = box.adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal r = track.height() / 2;
  p->setPen(QPen(palette.hairline, 1));
  p->setBrush(on ? palette.primary : palette.secondary);
  p->drawRoundedRect(track, r, r);
  const qreal thumb = on ? track.height() - 6 : track.height() - 10;
  const qreal cx = on ? track.right() - r : track.left() + r;
  p->setPen(Qt::NoPen);
  p->setBrush(on ? palette.onPrimary : palette.muted);
  p->drawEllipse(QPointF(cx, track.center().y()), thumb / 2, thumb / 2);
  if (!enabled) {
    p->setBrush(withAlpha(palette.background, 0.45));
    p->drawRoundedRect(track, r, r);
  }
}

void drawCheck(QPainter* p, const QRectF& box, Qt::CheckState state, bool enabled, const AppPalette& palette) {
  const qreal side = std::min(box.width(), box.height()) - 2;
  const QRectF r(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
  if (state == Qt::Unchecked) {
    p->setPen(QPen(enabled ? palette.muted : palette.hairline, 1.6));
    p->setBrush(Qt::NoBrush);
    p->drawRoundedRect(r.adjusted(0.8, 0.8, -0.8, -0.8), 5, 5);
    return;
  }
  p->setPen(Qt::NoPen);
  p->setBrush(enabled ? palette.primary : withAlpha(palette.primary, 0.45));
  p->drawRoundedRect(r, 5, 5);
  QPen pen(palette.onPrimary, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p->setPen(pen);
  if (state == Qt::PartiallyChecked) {
    p->drawLine(QPointF(r.left() + side * 0.28, r.center().y()), QPointF(r.right() - side * 0.28, r.center().y()));
    return;
  }
  QPainterPath mark;
  mark.moveTo(r.left() + side * 0.26, r.top() + side * 0.52);
  mark.lineTo(r.left() + side * 0.43, r.top() + side * 0.69);
  mark.lineTo(r.left() + side * 0.75, r.top() + side * 0.34);
  p->setBrush(Qt::NoBrush);
  p->drawPath(mark);
}

struct FieldLook {
  QSize size;
  qreal dpr = 1;
  QRgb line = 0;
  QRgb card = 0;
  qreal width = 1;
  bool multiLine = false;

  bool operator==(const FieldLook&) const = default;
};

// Paints a text field's rounded fill and outline before the field paints its text: 1 px in the line colour,
// 1.4 px in the focus colour while focused, the danger colour with the property error = true, the hairline
// when disabled. Fields that style themselves (a style sheet of their own, no frame) are left alone.
class FieldOutline : public QObject {
public:
  static FieldOutline& instance() {
    static FieldOutline outline;
    return outline;
  }

  static bool paints(const QWidget* widget) {
    if (!widget->styleSheet().isEmpty()) return false;
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) return edit->hasFrame();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->hasFrame();
    if (const auto* area = qobject_cast<const QFrame*>(widget))
      return (qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget)) &&
             area->frameShape() != QFrame::NoFrame;
    return false;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      auto* widget = static_cast<QWidget*>(watched);
      if (paints(widget)) paint(widget);
    } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
      static_cast<QWidget*>(watched)->update();
    }
    return false;
  }

private:
  static void paint(QWidget* widget) {
    const AppPalette& p = AppPalette::of(widget);
    const bool focused = widget->hasFocus();
    const bool error = widget->property("error").toBool();
    QColor line = p.line;
    if (!widget->isEnabled())
      line = p.hairline;
    else if (error)
      line = p.danger;
    else if (focused)
      line = p.focusRing;
    const qreal width = focused && widget->isEnabled() ? 1.4 : 1.0;
    const bool multiLine = !qobject_cast<QLineEdit*>(widget) && !qobject_cast<QComboBox*>(widget);
    const qreal corner = multiLine ? 20.0 : 24.0;
    const FieldLook look{.size = widget->size(),
                         .dpr = widget->devicePixelRatioF(),
                         .line = line.rgba(),
                         .card = p.card.rgba(),
                         .width = width,
                         .multiLine = multiLine};
    if (look.size.isEmpty()) return;
    static LookCache<FieldLook> looks;
    const QPixmap& outline = looks.get(look, [&] {
      QPixmap pixmap = blankPixmap(look.size, look.dpr);
      const QRectF box = QRectF(QPointF(), QSizeF(look.size)).adjusted(width / 2, width / 2, -width / 2, -width / 2);
      const qreal radius = std::min(corner, box.height() / 2);
      QPainter shape(&pixmap);
      shape.setRenderHint(QPainter::Antialiasing);
      shape.setPen(QPen(line, width));
      shape.setBrush(p.card);
      shape.drawRoundedRect(box, radius, radius);
      return pixmap;
    });
    QPainter painter(widget);
    const int w = look.size.width();
    const int h = look.size.height();
    // Inside its rounded ends and the rows its line crosses the field is one opaque colour: filled rather
    // than blended from the picture, which is most of a blend frame's pixels.
    const int cap = int(std::ceil(corner)) + 2;
    const int edge = 3;
    const bool whole = look.dpr != std::floor(look.dpr) || p.card.alpha() != 255 || w <= 2 * cap || h <= 2 * edge;
    if (whole) {
      painter.drawPixmap(0, 0, outline);
      return;
    }
    drawCapped(painter, outline, look.dpr, look.size, cap, edge, p.card);
  }
};

}  // namespace

namespace {

AppPalette& controlColors() {
  static AppPalette palette = AppPalette::light();
  return palette;
}

// A push button's state as it paints itself (initStyleOption is protected).
struct ButtonOption : QPushButton {
  static QStyle::State of(const QPushButton* button) {
    QStyleOptionButton option;
    (button->*(&ButtonOption::initStyleOption))(&option);
    return option.state;
  }
};

// Push buttons the style sheet lays out and ThemeStyle colours: all but those with a sheet of their own,
// which set their colours there.
const QPushButton* themedButton(const QObject* object) {
  const auto* button = qobject_cast<const QPushButton*>(object);
  return button && button->styleSheet().isEmpty() ? button : nullptr;
}

// A push button's fill (transparent: none) and label colour; `border` is the width of the sheet's border,
// inside which the fill ends. Filled by default, property variant = "outlined" or "text"; a disabled state
// outranks pressed, pressed outranks the pointer over it, and a destructive text button stays in the danger
// colour when disabled.
struct ButtonLook {
  QColor fill;
  QColor label;
  int border = 0;
};

// The foreground laid over the fill.
QColor overlay(const QColor& fill, const QColor& fg, qreal amount) {
  return lerpColor(fill, QColor(fg.red(), fg.green(), fg.blue(), fill.alpha()), amount);
}

ButtonLook buttonLook(const QPushButton* button, QStyle::State state, const AppPalette& p) {
  const bool enabled = state & QStyle::State_Enabled;
  const bool pressed = enabled && (state & QStyle::State_Sunken);
  const bool hovered = enabled && (state & QStyle::State_MouseOver);
  const QString variant = button->property("variant").toString();
  ButtonLook look;
  if (variant == u"outlined") {
    look.fill = pressed ? overlay(p.card, p.ink, 0.08) : hovered ? overlay(p.card, p.ink, 0.04) : p.card;
    look.label = enabled ? p.ink : p.muted;
    look.border = 1;
  } else if (variant == u"text") {
    look.fill = pressed ? withAlpha(p.ink, 0.10) : hovered ? withAlpha(p.ink, 0.06) : QColor(Qt::transparent);
    look.label = button->property("destructive").toString() == u"true" ? p.danger : enabled ? p.ink : p.muted;
  } else {
    look.fill = !enabled  ? withAlpha(p.primary, 0.45)
                : pressed ? overlay(p.primary, p.onPrimary, 0.14)
                : hovered ? overlay(p.primary, p.onPrimary, 0.08)
                          : p.primary;
    look.label = p.onPrimary;
  }
  // Eight bits a channel, as colours written into a style sheet are.
  look.fill = QColor::fromRgba(look.fill.rgba());
  look.label = QColor::fromRgba(look.label.rgba());
  return look;
}

struct FillLook {
  QSize size;
  qreal dpr = 1;
  QRgb fill = 0;
  int border = 0;

  bool operator==(const FillLook&) const = default;
};

// Paints a themed push button's fill before the button paints its border and label: a rounded box of the
// sheet's corner radius, square where two corners do not fit (as the sheet draws a radius).
class ButtonFill : public QObject {
public:
  static ButtonFill& instance() {
    static ButtonFill fill;
    return fill;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      if (const QPushButton* button = themedButton(watched)) paint(const_cast<QPushButton*>(button));
    return false;
  }

private:
  static void paint(QPushButton* button) {
    const ButtonLook look = buttonLook(button, ButtonOption::of(button), controlPalette());
    if (look.fill.alpha() == 0) return;
    QPainter painter(button);
    const QRectF box(button->rect());
    constexpr qreal radius = ThemeMetrics::buttonRadius;
    if (2 * radius > box.width() || 2 * radius > box.height()) {
      painter.fillRect(button->rect(), look.fill);
      return;
    }
    const qreal inset = look.border / 2.0;
    const auto drawShape = [&](QPainter& p) {
      QPainterPath shape;
      shape.addRoundedRect(box.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
      p.setRenderHint(QPainter::Antialiasing);
      p.fillPath(shape, look.fill);
    };
    // Copied only where its pixels land on whole device pixels (a grab at another ratio scales the painter).
    const QTransform device = painter.deviceTransform();
    const qreal dpr = device.m11();
    if (device.type() > QTransform::TxScale || dpr != device.m22() || dpr <= 0 || dpr != std::floor(dpr) ||
        device.dx() != std::floor(device.dx()) || device.dy() != std::floor(device.dy())) {
      drawShape(painter);
      return;
    }
    const FillLook key{.size = button->size(), .dpr = dpr, .fill = look.fill.rgba(), .border = look.border};
    // Buttons of one size and colour look alike: the antialiased box is drawn once, its rounded ends copied
    // and the rest, one opaque colour, filled.
    static LookCache<FillLook> looks;
    const QPixmap& drawn = looks.get(key, [&] {
      QPixmap pixmap = blankPixmap(key.size, key.dpr);
      QPainter shape(&pixmap);
      drawShape(shape);
      return pixmap;
    });
    const int w = key.size.width();
    const int cap = int(std::ceil(radius)) + 2;
    const int edge = look.border > 0 ? 2 : 0;
    if (look.fill.alpha() != 255 || w <= 2 * cap) {
      painter.drawPixmap(0, 0, drawn);
      return;
    }
    drawCapped(painter, drawn, key.dpr, key.size, cap, edge, look.fill);
  }
};

}  // namespace

namespace {

struct IndicatorLook {
  QSize size;
  qreal dpr = 1;
  bool isSwitch = false;
  Qt::CheckState state = Qt::Unchecked;
  bool enabled = true;
  std::array<QRgb, 6> colors{};

  bool operator==(const IndicatorLook&) const = default;
};

void drawIndicator(QPainter* p, const QRectF& box, const IndicatorLook& look, const AppPalette& palette) {
  p->setRenderHint(QPainter::Antialiasing);
  if (look.isSwitch)
    drawSwitch(p, box, look.state != Qt::Unchecked, look.enabled, palette);
  else
    drawCheck(p, box, look.state, look.enabled, palette);
}

// A check box or switch paints the palette only in its indicator, and then a blend frame repaints only that.
const AppPalette& indicatorPalette(const QWidget* widget, const QPainter* painter, const QRect& rect) {
  if (qobject_cast<const QAbstractButton*>(widget) && painter->device() == widget &&
      painter->transform().type() <= QTransform::TxTranslate)
    return paletteForArea(widget, painter->transform().mapRect(rect));
  return AppPalette::of(widget);
}

}  // namespace

namespace {

// A single line of plain text as QPainter::drawText lays it out: no mnemonic, tab, line break or space at
// either end, left to right, not wrapped or justified.
bool plainLine(const QPainter* painter, int flags, const QString& text) {
  constexpr int kOtherFlags = Qt::TextSingleLine | Qt::TextShowMnemonic | Qt::TextHideMnemonic |
                              Qt::TextIncludeTrailingSpaces | Qt::TextExpandTabs | Qt::TextForceLeftToRight;
  const Qt::LayoutDirection direction = flags & Qt::TextForceLeftToRight ? Qt::LeftToRight : painter->layoutDirection();
  if (text.isEmpty() || text.front().isSpace() || text.back().isSpace() || (flags & Qt::AlignJustify) ||
      (flags & ~(Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask | kOtherFlags)) || direction != Qt::LeftToRight ||
      painter->pen().style() == Qt::NoPen)
    return false;
  const QFont& font = painter->font();
  if (font.underline() || font.overline() || font.strikeOut()) return false;
  // Combining marks are left out too: measured, drawText places some of those differently.
  return std::none_of(text.begin(), text.end(), [](QChar c) {
    return c == u'&' || c == u'\n' || c == u'\r' || c == u'\t' || c == QChar(0x9c) || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator || c.isMark();
  });
}

struct TextKey {
  QString text;
  QFont font;
  int dpiX = 0;
  int dpiY = 0;

  bool operator==(const TextKey&) const = default;
};

size_t qHash(const TextKey& key, size_t seed = 0) { return qHashMulti(seed, key.text, key.font, key.dpiX, key.dpiY); }

struct LaidText {
  QTextLayout layout;
  qreal width = 0;
  qreal height = 0;
};

// Item texts (labels, buttons' and check boxes' labels) laid out once: drawText shapes and lays its text out on
// every paint, and a theme change repaints every one of them. Dropped when fonts are registered.
class LaidTexts : public QObject {
public:
  static LaidTexts& instance() {
    static LaidTexts* texts = new LaidTexts();  // lives as long as the process
    return *texts;
  }

  std::shared_ptr<const LaidText> get(const QString& text, const QFont& font, const QPaintDevice* device) {
    TextKey key{text, font, device ? device->logicalDpiX() : 0, device ? device->logicalDpiY() : 0};
    if (const auto it = texts_.constFind(key); it != texts_.constEnd()) return *it;
    if (texts_.size() >= kSize) texts_.clear();
    auto laid = std::make_shared<LaidText>();
    laid->layout.setText(text);
    laid->layout.setFont(font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    laid->layout.setTextOption(option);
    laid->layout.setCacheEnabled(true);
    laid->layout.beginLayout();
    QTextLine line = laid->layout.createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    laid->height = line.ascent() + line.descent();
    laid->width = line.naturalTextWidth();
    laid->layout.endLayout();
    texts_.insert(std::move(key), laid);
    return laid;
  }

private:
  LaidTexts() {
    if (qGuiApp) connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this, [this] { texts_.clear(); });
  }

  static constexpr qsizetype kSize = 512;
  QHash<TextKey, std::shared_ptr<LaidText>> texts_;
};

// Draws a plain line where and as QPainter::drawText(rect, flags, text) would, from its kept layout.
void drawLaidText(QPainter* painter, const QRectF& r, int flags, const QString& text) {
  const std::shared_ptr<const LaidText> kept = LaidTexts::instance().get(text, painter->font(), painter->device());
  const LaidText& laid = *kept;
  qreal yoff = 0;
  qreal xoff = 0;
  if (flags & Qt::AlignBottom)
    yoff = r.height() - laid.height;
  else if (flags & Qt::AlignVCenter)
    yoff = (r.height() - laid.height) / 2;
  if (flags & Qt::AlignRight)
    xoff = r.width() - laid.width;
  else if (flags & Qt::AlignHCenter)
    xoff = (r.width() - laid.width) / 2;
  const bool clip = !r.contains(QRectF(r.x() + xoff, r.y() + yoff, laid.width, laid.height));
  if (clip) {
    painter->save();
    painter->setClipRect(r, Qt::IntersectClip);
  }
  const QTextLine line = laid.layout.lineAt(0);
  const qreal advance = line.horizontalAdvance();
  xoff = 0;
  if (flags & Qt::AlignRight)
    xoff = r.width() - advance;
  else if (flags & Qt::AlignHCenter)
    xoff = (r.width() - advance) / 2;
  line.draw(painter, QPointF(r.x() + xoff, r.y() + yoff));
  if (clip) painter->restore();
}

}  // namespace

ThemeStyle::ThemeStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void ThemeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
  if (element == PE_IndicatorCheckBox && option) {
    const AppPalette& palette = indicatorPalette(widget, painter, option->rect);
    const IndicatorLook look{
        .size = option->rect.size(),
        .dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0,
        .isSwitch = isSwitch(widget),
        .state = option->state & State_NoChange ? Qt::PartiallyChecked
                 : option->state & State_On     ? Qt::Checked
                                                : Qt::Unchecked,
        .enabled = bool(option->state & State_Enabled),
        .colors = {palette.muted.rgba(), palette.hairline.rgba(), palette.primary.rgba(), palette.onPrimary.rgba(),
                   palette.secondary.rgba(), palette.background.rgba()},
    };
    painter->save();
    if (painter->transform().type() <= QTransform::TxTranslate && !look.size.isEmpty()) {
      static LookCache<IndicatorLook> looks;
      const QPixmap& drawn = looks.get(look, [&] {
        QPixmap pixmap = blankPixmap(look.size, look.dpr);
        QPainter shape(&pixmap);
        drawIndicator(&shape, QRectF(QPointF(), QSizeF(look.size)), look, palette);
        return pixmap;
      });
      painter->drawPixmap(option->rect.topLeft(), drawn);
    } else {
      drawIndicator(painter, option->rect, look, palette);
    }
    painter->restore();
    return;
  }
  if (element == PE_FrameFocusRect) return;  // focus shows through the field borders instead
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ThemeStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal, bool enabled,
                              const QString& text, QPalette::ColorRole textRole) const {
  // A themed push button's label in its colour; a disabled one is etched in its fill made lighter, as the
  // palette a sheet's background gives.
  if (const QPaintDevice* device = painter->device(); device && device->devType() == QInternal::Widget &&
                                                      textRole == QPalette::ButtonText) {
    if (const QPushButton* button = themedButton(static_cast<const QWidget*>(device))) {
      const ButtonLook look =
          buttonLook(button, enabled ? QStyle::State_Enabled : QStyle::State_None, controlPalette());
      QPalette colors = pal;
      colors.setColor(QPalette::ButtonText, look.label);
      colors.setColor(QPalette::Light, look.fill.lighter(115));
      drawLabelText(painter, rect, flags, colors, enabled, text, textRole);
      return;
    }
  }
  // A blend frame repaints only a check box's indicator: laying out a label that falls outside what is being
  // painted would be the most of that frame's cost. Only a check box's or radio button's label, which runs
  // away from its indicator, is left out; a few pixels of room take the glyphs' overhang.
  const QPaintDevice* device = painter->device();
  const QPaintEngine* engine = painter->paintEngine();
  if (engine && device && device->devType() == QInternal::Widget &&
      (qobject_cast<const QCheckBox*>(static_cast<const QWidget*>(device)) ||
       qobject_cast<const QRadioButton*>(static_cast<const QWidget*>(device)))) {
    const QRegion clip = engine->systemClip();
    const QRect label = painter->deviceTransform().mapRect(QRectF(rect.adjusted(-4, -4, 4, 4))).toAlignedRect();
    if (!clip.isEmpty() && !clip.intersects(label)) return;
  }
  drawLabelText(painter, rect, flags, pal, enabled, text, textRole);
}

void ThemeStyle::drawLabelText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal, bool enabled,
                               const QString& text, QPalette::ColorRole textRole) const {
  // As the base style draws an enabled item's text, the layout kept.
  if (!enabled || !plainLine(painter, flags, text)) {
    QProxyStyle::drawItemText(painter, rect, flags, pal, enabled, text, textRole);
    return;
  }
  const QPen saved = painter->pen();
  if (textRole != QPalette::NoRole) painter->setPen(QPen(pal.brush(textRole), saved.widthF()));
  drawLaidText(painter, QRectF(rect), flags, text);
  painter->setPen(saved);
}

int ThemeStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  switch (metric) {
    case PM_IndicatorWidth: return isSwitch(widget) ? 40 : 20;
    case PM_IndicatorHeight: return isSwitch(widget) ? 24 : 20;
    case PM_CheckBoxLabelSpacing: return 10;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

int ThemeStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returnData) const {
  if (hint == SH_Menu_Mask || hint == SH_ComboBox_Popup) return 0;
  // Hidden text is shown as bullets, whatever the base style draws.
  if (hint == SH_LineEdit_PasswordCharacter) return 0x2022;
  return QProxyStyle::styleHint(hint, option, widget, returnData);
}

namespace {

bool gDarkControls = false;
constexpr const char* kDarkTheme = "darkTheme";

// The widgets the sheet's dark rules were for when they were last polished (as the sheet matches a widget's
// properties only then): a theme change checks only those.
QHash<const QWidget*, QPointer<QWidget>>& restyleTargets() {
  static QHash<const QWidget*, QPointer<QWidget>> targets;
  return targets;
}

}  // namespace

void ThemeStyle::polish(QWidget* widget) {
  QProxyStyle::polish(widget);
  // Read by the sheet as the widget's rules are matched, right after this.
  if (themeRestyles(widget)) {
    restyleTargets().insert(widget, widget);
    if (widget->property(kDarkTheme).toBool() != gDarkControls) widget->setProperty(kDarkTheme, gDarkControls);
  }
  if (qobject_cast<QPushButton*>(widget)) {
    widget->installEventFilter(&ButtonFill::instance());
    widget->setAttribute(Qt::WA_Hover);  // its fill changes under the pointer
  }
  if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) || qobject_cast<QTextEdit*>(widget) ||
      qobject_cast<QPlainTextEdit*>(widget))
    widget->installEventFilter(&FieldOutline::instance());
  // A page's scroll area is no stop of its own for Tab, which would land on nothing a user can see or use:
  // Tab goes to the controls inside it, and the area scrolls to each.
  if (auto* area = qobject_cast<QScrollArea*>(widget); area && area->focusPolicy() == Qt::StrongFocus)
    area->setFocusPolicy(Qt::ClickFocus);
  if (qobject_cast<QMenu*>(widget)) {
    // Rounded corners need the pixels around them to be see-through: without a compositor those come out
    // black, and the menu is square and opaque instead.
    const bool rounded = translucentWindowsShow();
    widget->setAttribute(Qt::WA_TranslucentBackground, rounded);
    widget->setProperty("squareCorners", !rounded);
    widget->setWindowFlag(Qt::FramelessWindowHint);
    widget->setWindowFlag(Qt::NoDropShadowWindowHint);
  }
}

bool darkControls() { return gDarkControls; }

const AppPalette& controlPalette() { return controlColors(); }

void setControlPalette(const AppPalette& palette) { controlColors() = palette; }

void setDarkControls(bool dark, bool restyle) {
  if (dark == gDarkControls) return;
  gDarkControls = dark;
  if (!restyle) return;
  std::vector<QPointer<QWidget>> targets;
  auto& known = restyleTargets();
  for (auto it = known.begin(); it != known.end();) {
    if (it->isNull()) {
      it = known.erase(it);
    } else {
      targets.push_back(*it);
      ++it;
    }
  }
  for (QWidget* widget : targets) {
    if (!widget) continue;
    if (!widget->testAttribute(Qt::WA_WState_Polished) || widget->property(kDarkTheme).toBool() == dark ||
        !themeRestyles(widget))
      continue;
    widget->setProperty(kDarkTheme, dark);
    // Polishing again matches the widget's rules afresh; its size stays, as only colours differ.
    widget->style()->polish(widget);
    widget->update();
  }
}

void installThemeStyle(QApplication& app) {
  // app.style() answers the style-sheet wrapper once a sheet is set, so remember the install instead.
  static QApplication* installedOn = nullptr;
  if (installedOn == &app) return;
  installedOn = &app;
  app.setStyle(new ThemeStyle());
}

}  // namespace vemba
#include "moc_theme_style.cpp"
