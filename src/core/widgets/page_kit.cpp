/*
 * Builds the common parts of a page: a modal sheet, a tappable row, a text field, and helpers for
 * gaps, insets and titles. Colours are read from AppPalette::of while painting, so a repaint is
 * enough to pick up a changed palette. showVembaSheet creates the caller's content, wraps it in
 * the sheet frame and awaits ModalRoute; the close button finds that route again through
 * ModalRoute::of and dismisses it. The row and the sheet repeat some layout distances in their
 * paint or size code, and both places must change together. The field chooses its editor once, in
 * its constructor, and its other methods go by the type of that editor.
 */
#include "core/widgets/page_kit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QtMath>

#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/ui/accessibility.h"
#include "core/ui/modal_route.h"
#include "core/widgets/color_fade.h"
#include "core/widgets/section_caps.h"
#include "core/widgets/widget_paint.h"

namespace vemba {
namespace {

// The sheet's close button: a rounded close icon in `muted`, tooltip "Close".
class SheetClose : public QWidget {
public:
  explicit SheetClose(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sheet-close"));
    setToolTip(QStringLiteral("Close"));
    setAccessibleRole(this, QAccessible::Button, QStringLiteral("Close"));
    // Tab can reach the button, but a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    drawIcon(p, QRectF(8, 8, 24, 24), QStringLiteral("close_rounded"), AppPalette::of(this).muted);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // A press that is dragged off the button and released outside it does nothing, so a click can
    // still be called off.
    if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint())) return;
    // Closes the sheet when it can be closed; nothing otherwise.
    if (ModalRoute* route = ModalRoute::of(this)) route->dismiss();
  }
  void keyPressEvent(QKeyEvent* e) override {
    const bool press = e->modifiers() == Qt::NoModifier &&
                       (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space);
    // The base class ignores keys it does not use, which lets them travel on to the parent
    // widgets.
    if (!press) return QWidget::keyPressEvent(e);
    e->accept();
    if (ModalRoute* route = ModalRoute::of(this)) route->dismiss();
  }
};

}  // namespace

// Stacks a header of fixed height over a scroll area and moves the content into the padded widget
// inside that area. From then on the content belongs to the sheet and is deleted with it. The
// content pointer must not be null, since it is used here without a check.
VembaSheet::VembaSheet(QWidget* content, bool handle, QWidget* parent)
    : QWidget(parent), content_(content), handle_(handle) {
  setObjectName(QStringLiteral("vemba-sheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QWidget(this);
  header->setObjectName(QStringLiteral("sheet-header"));
  header->setFixedHeight(headerHeight);
  auto* close = new SheetClose(header);
  column->addWidget(header);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  // The inner widget follows the viewport's width, so content that can wrap does so instead of
  // running off sideways, where no scroll bar would reach it.
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  auto* inner = new QWidget(scroll_);
  inner->setAutoFillBackground(false);
  auto* padded = new QVBoxLayout(inner);
  // heightForWidth counts these margins by hand, as 40 across and 20 below, so a change here must
  // be made there too.
  padded->setContentsMargins(20, 0, 20, 20);
  content->setParent(inner);
  padded->addWidget(content);
  scroll_->setWidget(inner);
  // The stretch of 1 gives the scroll area all the height the header leaves.
  column->addWidget(scroll_, 1);
  // 2 from the top, 12 from the right.
  auto placeClose = [header, close] { close->move(header->width() - 12 - close->width(), 2); };
  // A first position, held until the header gets its real width and the filter below places the
  // button.
  close->move(0, 2);
  // The header has no layout, so this filter puts the button in its corner again whenever the
  // header is resized. For a header 480 wide and the button's 40, x is 480 - 12 - 40 = 428.
  struct Placer : QObject {
    std::function<void()> f;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Resize) f();
      // False lets the header handle the event as usual.
      return false;
    }
  };
  auto* placer = new Placer;
  placer->f = placeClose;
  // Owned by the header, as the button is, so the filter goes when the widgets its callback points
  // to go.
  placer->setParent(header);
  header->installEventFilter(placer);
}

// Prefers a width of 480 and takes the height that the content needs at that width.
QSize VembaSheet::sizeHint() const { return {480, heightForWidth(480)}; }

// Adds up the header, the content at its padded width and the bottom margin. At 480 the content
// gets 440; if it needs 300 there, the sheet asks for 52 + 300 + 20 = 372.
int VembaSheet::heightForWidth(int width) const {
  const int inner = width - 40;
  // heightForWidth gives -1 for a widget whose height does not depend on its width, so such
  // content is measured by its size hint.
  const int body = content_->hasHeightForWidth() ? content_->heightForWidth(inner) : content_->sizeHint().height();
  return headerHeight + body + 20;
}

void VembaSheet::paintEvent(QPaintEvent*) {
  if (!handle_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(AppPalette::of(this).hairline);
  // Centred across the sheet and lying within the header's strip: at a width of 480 the bar runs
  // from x 222 to 258, and from y 10 to 14.
  p.drawRoundedRect(QRectF((width() - 36) / 2.0, 10, 36, 4), 2, 2);
}

QCoro::Task<std::optional<QVariant>> showVembaSheet(const QWidget* context, std::function<QWidget*()> content,
                                                    bool handle) {
  // The content is created here, once per call and before the wait begins. What the route returns
  // is handed on unchanged, so an empty result reaches the caller as it is.
  co_return co_await ModalRoute::show(context, new VembaSheet(content(), handle), ModalRoute::Kind::sheet);
}

// The context plays no part in the result: the side and top insets are fixed and just the bottom
// one varies.
QMargins pagePadding(const QWidget*, int bottomRoom) { return QMargins(20, 12, 20, bottomRoom); }

QWidget* verticalGap(int height, QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setFixedHeight(height);
  return w;
}

void resizeGap(QLayout* layout, QSpacerItem* gap, int width, int height) {
  if (gap->sizeHint() == QSize(width, height)) return;
  // changeSize falls back to Minimum for policies it is not given, so the present ones are read
  // first and passed back in.
  const QSizePolicy policy = gap->sizePolicy();
  gap->changeSize(width, height, policy.horizontalPolicy(), policy.verticalPolicy());
  // A layout keeps its computed sizes and does not notice a spacer changing, so it has to be told.
  layout->invalidate();
}

TextStyle pageTitleStyle(const QWidget* context, qreal size, std::optional<qreal> letterSpacing, int weight) {
  TextStyle style;
  style.size = size;
  style.weight = weight;
  style.height = 1.15;
  // A spacing of 0 passed by the caller counts as given and is kept; the size decides just when
  // there is no value.
  style.letterSpacing = letterSpacing.value_or(size >= 34 ? -0.8 : -0.6);
  style.color = AppPalette::of(context).ink;
  return style;
}

// The layout holds the leading and trailing views alone. Title and subtitle are painted by
// paintEvent into the stretch between them, so the margins and gaps set here have to match the
// sums there.
LinkRow::LinkRow(QString title, QString subtitle, std::function<void()> onTap, QWidget* leading, QWidget* trailing,
                 QWidget* parent)
    : QWidget(parent),
      title_(std::move(title)),
      subtitle_(std::move(subtitle)),
      onTap_(std::move(onTap)),
      leading_(leading),
      trailing_(trailing) {
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  // Tab reaches it and Enter or Space taps it, as a click does.
  setFocusPolicy(Qt::StrongFocus);
  // The texts are painted rather than held in labels, so a screen reader gets them from this name,
  // such as "Title, subtitle".
  setAccessibleRole(this, QAccessible::Button, subtitle_.isEmpty() ? title_ : title_ + QStringLiteral(", ") + subtitle_);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 14, 16, 14);
  row->setSpacing(0);
  if (leading_) {
    leading_->setParent(this);
    row->addWidget(leading_);
    row->addSpacing(12);
  }
  row->addStretch(1);
  row->addSpacing(8);
  if (trailing_) {
    trailing_->setParent(this);
    row->addWidget(trailing_);
  } else {
    // Keeps room for the 18-pixel chevron that paintEvent draws when there is no trailing view.
    row->addSpacing(18);
  }
  setMinimumHeight(28 + (subtitle_.isEmpty() ? 20 : 38));
}

void LinkRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette& palette = AppPalette::of(this);
  if (hovered_) p.fillRect(rect(), ColorFade::fade(palette.peach, 0.35));
  // Repeats the constructor's distances. With a leading view 40 wide the text starts at 16 + 40 +
  // 12 = 68; in a row 400 wide with a chevron it ends at 400 - 16 - 8 - 18 = 358, which leaves 290
  // for the text.
  const int left = 16 + (leading_ ? leading_->width() + 12 : 0);
  const int right = width() - 16 - 8 - (trailing_ ? trailing_->width() : 18);
  // In a very narrow row the right edge can fall left of the left one; the width then stays at 0
  // instead of going negative.
  const int textWidth = std::max(0, right - left);
  const QFont titleFont = dmSans(15, 500);
  const QFont subFont = dmSans(13);
  const int titleH = QFontMetrics(titleFont).height();
  const int subH = subtitle_.isEmpty() ? 0 : QFontMetrics(subFont).height();
  // Centres both lines as one block. In a row 66 high, a title of 20 and a subtitle of 16 start at
  // y 15.
  int y = (height() - titleH - subH) / 2;
  p.setFont(titleFont);
  p.setPen(palette.ink);
  p.drawText(QRect(left, y, textWidth, titleH), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetrics(titleFont).elidedText(title_, Qt::ElideRight, textWidth));
  if (!subtitle_.isEmpty()) {
    p.setFont(subFont);
    p.setPen(palette.muted);
    p.drawText(QRect(left, y + titleH, textWidth, subH), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(subFont).elidedText(subtitle_, Qt::ElideRight, textWidth));
  }
  if (!trailing_)
    drawIcon(p, QRectF(width() - 16 - 18, (height() - 18) / 2.0, 18, 18), QStringLiteral("chevron_right_rounded"),
             ColorFade::fade(palette.muted, 0.7));
}

void LinkRow::mouseReleaseEvent(QMouseEvent* e) {
  // The tap fires on release and needs the pointer still over the row; an empty onTap_ makes the
  // row do nothing.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
}
void LinkRow::keyPressEvent(QKeyEvent* e) {
  const bool press = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space;
  if (press && e->modifiers() == Qt::NoModifier && onTap_) {
    onTap_();
    // The event stays accepted, so the same key press does not also reach a parent widget.
    return;
  }
  QWidget::keyPressEvent(e);
}

void LinkRow::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}
void LinkRow::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

// Builds the label, the box and the editor from options that stay fixed afterwards. A maxLines
// below 2 gives a QLineEdit, whatever minLines says; otherwise it is a QPlainTextEdit, which
// either grows with its text or keeps to fixed height limits.
VembaField::VembaField(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (options_.label) column->addWidget(new SectionCaps(*options_.label, QMargins(4, 0, 0, 6), 0.15, this));
  box_ = new QWidget(this);
  box_->setObjectName(QStringLiteral("field-box"));
  auto* inner = new QVBoxLayout(box_);
  inner->setContentsMargins(16, 12, 16, 12);
  const QFont font = dmSans(15);
  if (isPill()) {
    auto* edit = new QLineEdit(box_);
    edit->setFrame(false);
    edit->setPlaceholderText(options_.hint);
    edit->setFont(font);
    edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    edit->setStyleSheet(QStringLiteral("background: transparent; border: none; padding: 0;"));
    // textChanged also fires for changes made by code, so setText reaches onChanged just as typing
    // does.
    if (options_.onChanged)
      connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { options_.onChanged(t); });
    if (options_.onSubmitted)
      connect(edit, &QLineEdit::returnPressed, this, [this, edit] { options_.onSubmitted(edit->text()); });
    editor_ = edit;
  } else {
    auto* edit = new QPlainTextEdit(box_);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setPlaceholderText(options_.hint);
    edit->setFont(font);
    // Tab moves on to the next control, as from a one-line field: a tab typed here would trap the keyboard.
    edit->setTabChangesFocus(true);
    // padding 0: the app-wide sheet pads every text field, which would add to the box's own margins.
    edit->setStyleSheet(QStringLiteral("background: transparent; border: none; padding: 0;"));
    if (options_.grows) {
      edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      // The height is set by fitLines alone; the layout may stretch the edit in width but not in
      // height.
      edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      connect(edit, &QPlainTextEdit::textChanged, this, [this] { fitLines(); });
      // Wrapped lines are known only once the text is laid out at the field's width (see eventFilter).
      connect(edit->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
              [this] { fitLines(); });
      edit->installEventFilter(this);
    } else {
      const int line = QFontMetrics(font).lineSpacing();
      // With a line spacing of 20, minLines 2 and maxLines 5 allow heights from 48 to 108. The
      // upper limit takes the larger of the two options, so it cannot fall below the lower one.
      edit->setMinimumHeight(line * std::max(1, options_.minLines) + 8);
      edit->setMaximumHeight(line * std::max(options_.minLines, options_.maxLines) + 8);
    }
    if (options_.onChanged)
      connect(edit, &QPlainTextEdit::textChanged, this, [this, edit] { options_.onChanged(edit->toPlainText()); });
    editor_ = edit;
  }
  // The key becomes the editor's object name, so the editor can be looked up by it.
  if (!options_.key.isEmpty()) editor_->setObjectName(options_.key);
  inner->addWidget(editor_);
  column->addWidget(box_);
  // Gives a growing field its first height; for the other kinds it returns at once.
  fitLines();
}

// Reacts to changes of width alone. fitLines changes the edit's height itself, and answering that
// resize too would queue another count for nothing.
bool VembaField::eventFilter(QObject* watched, QEvent* event) {
  // A new width wraps the text anew once the edit has handled its resize: counted after it.
  if (watched == editor_ && event->type() == QEvent::Resize &&
      static_cast<QResizeEvent*>(event)->oldSize().width() != static_cast<QResizeEvent*>(event)->size().width())
    QMetaObject::invokeMethod(this, &VembaField::fitLines, Qt::QueuedConnection);
  return QWidget::eventFilter(watched, event);
}

// Counts the laid-out lines of all blocks, holds the count between the limits and fixes the edit's
// height to match. With limits 2 and 5, seven lines, a tallest line of 19.2 and a document margin
// of 4, the height is 5 * 20 + 2 * 4 + 2 = 110.
void VembaField::fitLines() {
  auto* edit = qobject_cast<QPlainTextEdit*>(editor_);
  if (!edit || !options_.grows) return;
  QTextDocument* document = edit->document();
  auto* layout = qobject_cast<QPlainTextDocumentLayout*>(document->documentLayout());
  // At least one line, and an upper limit no lower than the lower one: std::clamp below needs its
  // bounds in that order.
  const int least = std::max(1, options_.minLines);
  const int most = std::max(least, options_.maxLines);
  int lines = 0;
  // The tallest line shown, as the edit lays it out: a glyph of a fallback font can be taller than the
  // font's own spacing.
  qreal lineHeight = QFontMetricsF(document->defaultFont()).lineSpacing();
  for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
    // The edit lays out only what it has shown: a block it has not reached is laid out to be counted.
    if (layout && b.layout() && b.layout()->lineCount() == 0) layout->blockBoundingRect(b);
    const int count = b.layout() ? b.layout()->lineCount() : 0;
    // Lines past the limit do not affect the line height, so one tall glyph far down the text does
    // not stretch the box.
    for (int i = 0; i < count && lines + i < most; ++i)
      lineHeight = std::max(lineHeight, b.layout()->lineAt(i).height());
    // A block without any laid-out line still takes up one line.
    lines += std::max(1, count);
  }
  edit->setVerticalScrollBarPolicy(lines > most ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  // Whole lines, the document's margins above and below them, and a spare pixel pair: the edit scrolls
  // when its lines fill it exactly.
  const int height = std::clamp(lines, least, most) * qCeil(lineHeight) + 2 * qCeil(document->documentMargin()) + 2;
  // Setting a height can lead to another layout and back into this method, so it is set just when
  // it differs, which lets the calls settle.
  if (edit->minimumHeight() != height || edit->maximumHeight() != height) edit->setFixedHeight(height);
  // Once the text is longer than the box, the line being typed could end up out of view after the
  // height is set.
  if (lines > most) edit->ensureCursorVisible();
}

QString VembaField::text() const {
  if (auto* e = qobject_cast<QLineEdit*>(editor_)) return e->text();
  // The constructor creates one of two editor types, so whatever is not a QLineEdit can be cast
  // without a check.
  return static_cast<QPlainTextEdit*>(editor_)->toPlainText();
}

void VembaField::setText(const QString& text) {
  if (auto* e = qobject_cast<QLineEdit*>(editor_))
    e->setText(text);
  else
    static_cast<QPlainTextEdit*>(editor_)->setPlainText(text);
}

void VembaField::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(AppPalette::of(this).secondary);
  const QRectF r = box_->geometry();
  // The pill's radius of 999 stands for fully round and is cut to half the box's height, so a box
  // 44 high gets 22.
  const qreal radius = std::min(boxRadius(), r.height() / 2);
  p.drawRoundedRect(r, radius, radius);
}

void VembaField::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Runs at each show, so a field that is hidden and shown again takes the focus again.
  if (options_.autofocus) editor_->setFocus();
}

}  // namespace vemba
#include "moc_page_kit.cpp"
