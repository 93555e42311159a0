/*
 * Draws one call as a single painted button, next to a tappable setup banner and a prompt bubble
 * built from child text widgets. The row fixes its title, time, line and tags in the constructor
 * and has no setter, so a changed call needs a new row. Layout requests and painting both go
 * through shapeAt, which turns a width into cut lines, tag boxes and a height and keeps the last
 * few results. The painter therefore has to advance by the same steps that shapeAt adds up, or the
 * content no longer fits the height. A click and the Enter keys end in the same clicked signal,
 * which runs the callback if there is one.
 */
#include "features/calls/presentation/call_row.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "core/design/app_palette.h"
#include "core/ui/accessibility.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/widget_paint.h"
#include "features/calls/domain/call_words.h"
#include "features/calls/presentation/call_views.h"

namespace vemba {

namespace {

const QString kBannerTitle = QStringLiteral("Let Vemba answer calls for you");
const QString kBannerLine = QStringLiteral(
    "Vemba introduces itself as your assistant, takes a message and tells you what matters. Set it up →");

// Return is the main key and Enter the keypad's. Space is not listed because QAbstractButton
// presses on it by itself.
bool activates(const QKeyEvent* event) { return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter; }

// The row's parts take no clicks: the row does.
template <class W>
W* passive(W* widget) {
  widget->setAttribute(Qt::WA_TransparentForMouseEvents);
  return widget;
}

}  // namespace

namespace {

constexpr qreal kBadge = 40;
constexpr qreal kPadX = 16;
constexpr qreal kPadY = 14;
constexpr qreal kTitleHeight = 21;
constexpr qreal kLineHeight = 13 * 1.4;

// The row's fonts, made once (a font is looked up afresh each time it is made).
const QFont& rowFont(int which) {
  // The indexes are fixed: 0 title, 1 time, 2 line. The array is built on the first call, not at
  // program start, since fonts need the application object to exist.
  static const QFont fonts[] = {dmSans(16, 500), dmSans(12), dmSans(13)};
  return fonts[which];
}
const QFont& titleFont() { return rowFont(0); }
const QFont& whenFont() { return rowFont(1); }
const QFont& lineFont() { return rowFont(2); }

}  // namespace

// The strings are worked out from the parameters once, with the time worded relative to the `now`
// passed in, so a row left on screen keeps its first wording.
CallRow::CallRow(const PhoneCall& call, const QDateTime& now, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent),
      call_(call),
      title_(callTitle(call)),
      when_(callWhen(call.startedAt, now)),
      line_(callLine(call)),
      live_(!call.finished()),
      initial_(callInitial(call)) {
  setObjectName(rowKey(call.id));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
    if (onTap) onTap();
  });
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  const CallPhase phase = call.phase();
  // A call that is done gets no status tag. Otherwise the status comes first, as active while the
  // call is unfinished and as a failure only in the failed phase.
  if (phase != CallPhase::done) tags_.append({callState(call), live_, phase == CallPhase::failed, {}});
  tags_.append({call.direction == CallDirection::inbound ? QStringLiteral("Answered by Vemba") : QStringLiteral("Called by Vemba"),
                false, false, {}});
  // A length that is unset or zero adds no tag.
  if (call.durationSeconds && *call.durationSeconds > 0) tags_.append({formatCallLength(*call.durationSeconds), false, false, {}});
  // Sizes are measured once here, because tagBoxes runs for each new width and the labels never
  // change.
  for (Tag& tag : tags_) tag.size = CallTag::measure(tag.label);

  QStringList spoken{title_, when_, line_};
  // The check compares whole strings, so a tag whose label equals the title, the time or the line
  // is not read out twice.
  for (const Tag& tag : tags_)
    if (!spoken.contains(tag.label)) spoken << tag.label;
  setAccessibleRole(this, QAccessible::Button, spoken.join(QStringLiteral(", ")));
}

QStringList CallRow::tags() const {
  QStringList labels;
  for (const Tag& tag : tags_) labels << tag.label;
  return labels;
}

// What remains beside the badge: at 360 wide, 360 - 32 - 40 - 12 = 276. The floor of 40 takes over
// below a width of 124 and keeps the text measurements positive.
qreal CallRow::textWidth(int width) const { return qMax<qreal>(40, width - 2 * kPadX - kBadge - 12); }

// Fills the first line with whole words and gives all the rest to the second, which is elided if
// too long. simplified() has turned line breaks and runs of blanks into single spaces, so looking
// for a space finds each word end. Empty text gives an empty list.
QStringList CallRow::lineAt(qreal width) const {
  const QFontMetricsF metrics(lineFont());
  QStringList lines;
  // Two lines never need more than a few hundred characters; a huge summary is not measured whole.
  QString rest = line_.left(600).simplified();
  while (!rest.isEmpty() && lines.size() < 2) {
    if (lines.size() == 1 || metrics.horizontalAdvance(rest) <= width) {
      lines << metrics.elidedText(rest, Qt::ElideRight, width);
      break;
    }
    // The longest run of words that fits; a word too long for the line is cut.
    int cut = int(rest.size());
    // Steps back one space at a time, leaving the space itself out of the line; with no space left
    // it drops one character at a time. "Asked about Friday" may so become "Asked about", and
    // "Friday" starts the next line after trimming.
    while (cut > 0 && metrics.horizontalAdvance(rest.left(cut)) > width) {
      const int space = int(rest.lastIndexOf(u' ', cut - 1));
      cut = space > 0 ? space : cut - 1;
    }
    // Even when a single character is wider than the line, one is taken, so the first line is
    // never empty.
    if (cut <= 0) cut = 1;
    lines << rest.left(cut);
    rest = rest.mid(cut).trimmed();
  }
  return lines;
}

QList<QRectF> CallRow::tagBoxes(qreal width) const {
  QList<QRectF> boxes;
  qreal x = 0;
  qreal y = 0;
  for (const Tag& tag : tags_) {
    const QSizeF size = tag.size;
    // The test for x > 0 lets a tag wider than the row stay at the row's start instead of leaving
    // an empty row above it. With width 276 and tags 60, 120 and 100 wide, the first two sit at 0
    // and 66; the third would end at 292, so it moves to x = 0 one row down.
    if (x > 0 && x + size.width() > width) {
      x = 0;
      y += size.height() + 6;
    }
    boxes << QRectF(QPointF(x, y), size);
    x += size.width() + 6;
  }
  return boxes;
}

// Returns the kept result for this width or computes it into the next slot in turn. The reference
// points into that slot, so it holds only until later calls for other widths reuse it. Nothing
// clears the slots: whatever they depend on besides the width is fixed in the constructor.
const CallRow::Shape& CallRow::shapeAt(int width) const {
  for (const Shape& shape : shapes_)
    if (shape.width == width) return shape;
  Shape& shape = shapes_[nextShape_];
  nextShape_ = (nextShape_ + 1) % 3;
  const qreal text = textWidth(width);
  shape.width = width;
  shape.lines = lineAt(text);
  shape.tags = tagBoxes(text);
  // The tags share one font and so one height, which makes the last box the lowest.
  const qreal tags = shape.tags.isEmpty() ? 0 : shape.tags.last().bottom();
  // An empty text still counts as one line. With two lines and tags 20 high the column is 21 + 3 +
  // 36.4 + 8 + 20 = 88.4, and with the padding 116.4, rounded up to 117.
  const qreal column = kTitleHeight + 3 + kLineHeight * qMax<qsizetype>(1, shape.lines.size()) + 8 + tags;
  shape.height = int(std::ceil(2 * kPadY + qMax(kBadge, column)));
  return shape;
}

int CallRow::heightForWidth(int width) const { return shapeAt(width).height; }

QSize CallRow::sizeHint() const { return QSize(360, heightForWidth(360)); }

void CallRow::keyPressEvent(QKeyEvent* event) {
  if (activates(event)) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void CallRow::enterEvent(QEnterEvent* event) {
  // Queues a repaint, which then reads underMouse() for the hover tint.
  update();
  QAbstractButton::enterEvent(event);
}

void CallRow::leaveEvent(QEvent* event) {
  update();
  QAbstractButton::leaveEvent(event);
}

void CallRow::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (underMouse()) p.fillRect(rect(), withAlpha(palette.ink, 0.03));
  CallBadge::paint(p, QRectF(kPadX, kPadY, kBadge, kBadge), live_, initial_, palette);
  const qreal left = kPadX + kBadge + 12;
  const qreal width = textWidth(this->width());

  // The time is measured first and never cut; the title is elided into what is left. With 276 for
  // text and a time 50 wide, the title gets 218.
  const qreal whenWidth = std::ceil(QFontMetricsF(whenFont()).horizontalAdvance(when_));
  p.setFont(whenFont());
  p.setPen(palette.muted);
  p.drawText(QRectF(left + width - whenWidth, kPadY, whenWidth, kTitleHeight), Qt::AlignRight | Qt::AlignVCenter, when_);
  const qreal titleWidth = qMax<qreal>(0, width - whenWidth - 8);
  p.setFont(titleFont());
  p.setPen(palette.ink);
  p.drawText(QRectF(left, kPadY, titleWidth, kTitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetricsF(titleFont()).elidedText(title_, Qt::ElideRight, titleWidth));

  qreal y = kPadY + kTitleHeight + 3;
  p.setFont(lineFont());
  p.setPen(palette.muted);
  const Shape& shape = shapeAt(this->width());
  const QStringList& lines = shape.lines;
  for (const QString& text : lines) {
    p.drawText(QRectF(left, y, width, kLineHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
    y += kLineHeight;
  }
  // Matches the one line that shapeAt reserves for empty text. Without it the tags would move up
  // and leave a gap below.
  if (lines.isEmpty()) y += kLineHeight;
  y += 8;
  const QList<QRectF>& boxes = shape.tags;
  // Box i belongs to tag i, as tagBoxes adds one box per tag in the same order.
  for (int i = 0; i < boxes.size(); ++i)
    CallTag::paint(p, boxes[i].translated(left, y), tags_[i].label, tags_[i].active, tags_[i].failure, palette);
}

CallsSetupBanner::CallsSetupBanner(std::function<void()> onTap, QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("calls-setup"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_TranslucentBackground);
  // The same radius as the corners drawn in paintEvent; change both together.
  setProperty("focusRingRadius", 22);
  connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
    if (onTap) onTap();
  });
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 14, 16, 14);
  column->setSpacing(4);
  column->addWidget(passive(new PaletteText(kBannerTitle, {dmSans(15, 500), role(&AppPalette::ink), 1.3, 0}, this)));
  column->addWidget(passive(new PaletteText(kBannerLine, {dmSans(13), role(&AppPalette::muted), 1.45, 0}, this)));
  setAccessibleRole(this, QAccessible::Button, kBannerTitle + QStringLiteral(". ") + kBannerLine);
}

QSize CallsSetupBanner::sizeHint() const { return QSize(360, heightForWidth(360)); }

// The height comes from the layout, since the two texts wrap according to the width.
int CallsSetupBanner::heightForWidth(int width) const { return layout()->heightForWidth(width); }

void CallsSetupBanner::keyPressEvent(QKeyEvent* event) {
  if (activates(event)) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void CallsSetupBanner::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintOutlinedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 22,
                   underMouse() ? palette.card.darker(103) : palette.card, palette.hairline);
}

CallQuestionBubble::CallQuestionBubble(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("call-mode-question"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(16, 12, 16, 12);
  auto* text = new PaletteText(QStringLiteral("Who would you like me to call, and what should I say?"),
                               {dmSans(15), role(&AppPalette::onSecondary), 1.45, 0}, this);
  text->setObjectName(QStringLiteral("call-mode-question-text"));
  box->addWidget(text);
  setAccessibleRole(this, QAccessible::StaticText, text->text());
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// Finds the text by its type, so it relies on the constructor's PaletteText being the only one
// below this widget.
QString CallQuestionBubble::text() const { return findChild<PaletteText*>()->text(); }

void CallQuestionBubble::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintOutlinedBox(p, QRectF(rect()), 20, palette.secondary, palette.secondary);
}

}  // namespace vemba
#include "moc_call_row.cpp"
