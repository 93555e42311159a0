/*
 * Provides the pieces a message is put together from: text, bubbles, media tiles, chips and small
 * status lines. Sizes flow from the outside in: FractionBox decides how wide its child may be,
 * then asks the child for its height at that width. SelectableText answers from a second document
 * that it keeps beside the label's own, and the same document serves hit testing, line starts and
 * copying. That document, the kept heights and the cut position must change together. The smaller
 * widgets paint themselves, so the numbers in their size hints and paint methods have to agree.
 */
#include "features/conversations/presentation/widgets/message_parts.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/design/theme_notifier.h"
#include "core/utils/time_labels.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/section_caps.h"
#include "core/widgets/widget_paint.h"
#include "features/conversations/domain/conversation_labels.h"
#include "features/conversations/presentation/widgets/message_links.h"
#include "features/dictation/presentation/widgets/typing_dots.h"

namespace vemba {

// No layout counts as height 0. A layout whose items do not trade height for width would answer -1
// for a width, so its size hint is used instead.
int layoutHeightFor(const QLayout* layout, int width) {
  if (!layout) return 0;
  auto* mutableLayout = const_cast<QLayout*>(layout);
  return layout->hasHeightForWidth() ? mutableLayout->totalHeightForWidth(width)
                                     : mutableLayout->totalSizeHint().height();
}

// ---- FractionBox

FractionBox::FractionBox(QWidget* child, qreal fraction, int maxWidth, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), child_(child), fraction_(fraction), maxWidth_(maxWidth), alignment_(alignment) {
  child_->setParent(this);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // It draws nothing of its own: grown, it repaints only what its child changes.
  setAttribute(Qt::WA_StaticContents);
}

// A row of 500 at a fraction of 0.8 leaves room for 400. A child that wants 120 gets 120, one that
// wants 700 gets 400, and with a maxWidth of 320 it gets 320. An expanding child takes all the
// room whatever it wants. The room is held at 0 or more because std::clamp needs its upper bound
// not to be below its lower one.
int FractionBox::childWidthFor(int width) const {
  int room = static_cast<int>(std::floor(width * fraction_));
  if (maxWidth_ > 0) room = std::min(room, maxWidth_);
  if (child_->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag) return std::max(0, room);
  return std::clamp(child_->sizeHint().width(), 0, std::max(0, room));
}

// Measures at the child's width, not the row's, through the same childWidthFor that resizeEvent
// uses; were the two to differ, wrapped text would be cut off or leave a gap. A hidden child takes
// no height.
int FractionBox::heightForWidth(int width) const {
  if (child_->isHidden()) return 0;
  const int w = childWidthFor(width);
  return child_->hasHeightForWidth() ? child_->heightForWidth(w) : child_->sizeHint().height();
}

QSize FractionBox::sizeHint() const {
  if (child_->isHidden()) return QSize(0, 0);
  return child_->sizeHint();
}

// Lets the row shrink below the child's unwrapped width, which long text needs in order to wrap.
QSize FractionBox::minimumSizeHint() const { return QSize(0, 0); }

void FractionBox::resizeEvent(QResizeEvent*) {
  const int w = childWidthFor(width());
  int x = 0;
  // In a row of 500 a child of 120 stands at 380 when aligned right and at 190 when centred. Other
  // alignments leave it at 0.
  if (alignment_ & Qt::AlignRight)
    x = width() - w;
  else if (alignment_ & Qt::AlignHCenter)
    x = (width() - w) / 2;
  child_->setGeometry(x, 0, w, height());
}

bool FractionBox::event(QEvent* event) {
  // A child that changed its size asks the row to measure again.
  if (event->type() == QEvent::LayoutRequest) {
    // There is no layout here, so the child's updateGeometry arrives as this event. The request is
    // passed on to the parent, and the child is placed again at once, since the row's own size may
    // stay the same and bring no resize. resizeEvent does not read its argument, so null will do.
    updateGeometry();
    resizeEvent(nullptr);
  }
  return QWidget::event(event);
}

// ---- SelectableText

SelectableText::SelectableText(QString text, Qt::TextFormat format, TextStyle style, ColorRole color, QWidget* parent)
    : QLabel(parent), color_(std::move(color)) {
  setTextFormat(format);
  setWordWrap(true);
  setFont(style.font());
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse |
                          Qt::LinksAccessibleByKeyboard);
  // The label then reports a clicked link through linkActivated instead of opening it itself.
  setOpenExternalLinks(false);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  recolor();
  onThemeChange(this, [this] { recolor(); });
  setContent(text);
}

SelectableText::~SelectableText() { delete measure_; }

void SelectableText::recolor() {
  // Without a colour role the label keeps the palette it has.
  if (!color_) return;
  QPalette p = palette();
  p.setColor(QPalette::WindowText, color_(AppPalette::of(this)));
  p.setColor(QPalette::Text, color_(AppPalette::of(this)));
  setPalette(p);
}

void SelectableText::setContent(const QString& text) {
  // The second test lets the first call through even for an empty text, which already equals the
  // label's, and lets changeEvent force a new measurement by setting natural_ to -1.
  if (text == this->text() && natural_ >= 0) return;
  setText(text);
  if (!measure_) {
    // Made without a parent, because paintEvent looks up the label's own document among the
    // children. The destructor deletes it.
    measure_ = new QTextDocument;
    measure_->setDocumentMargin(0);
    QTextOption option = measure_->defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);  // as the label wraps
    measure_->setDefaultTextOption(option);
  }
  measure_->setDefaultFont(font());
  if (textFormat() == Qt::RichText)
    measure_->setHtml(text);
  else
    measure_->setPlainText(text);
  // Earlier measuring may have left the document wrapped at some width. Without a width it breaks
  // only where the text itself does, so idealWidth is that of the longest line: 100.3 becomes 101,
  // plus 2 is 103.
  measure_->setTextWidth(-1);
  natural_ = static_cast<int>(std::ceil(measure_->idealWidth())) + 2;
  // A cut position counts characters of the old text, so it ends here. A font change comes this
  // way too, so a cut has to be set again after either.
  shownUntil_ = -1;
  heights_.clear();
  // Nothing wraps at the natural width, so the height just measured is also the one sizeHint will
  // ask for.
  heights_.keep(natural_, measure_->size().height());
  updateGeometry();
}

int SelectableText::heightForWidth(int width) const {
  // The measuring document knows nothing of margins or an indent, so a label that has them is
  // measured by QLabel.
  if (!measure_ || margin() != 0 || indent() > 0 || !contentsMargins().isNull()) return QLabel::heightForWidth(width);
  return static_cast<int>(std::ceil(exactHeightForWidth(width)));
}

void SelectableText::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  // natural_ is still -1 when the constructor sets the font, so nothing is measured before there
  // is content.
  if (event->type() != QEvent::FontChange || natural_ < 0) return;
  natural_ = -1;  // measured in the old face
  setContent(text());
}

void SelectableText::paintEvent(QPaintEvent* event) {
  // A label lays its text out at the first paint after a change; the layout then asks for the paint
  // under way once more.
  auto* shown = findChild<QTextDocument*>();
  // Blocks the layout's signals for the length of the paint, so its update requests do not reach
  // the label. QSignalBlocker accepts null when no document is found.
  const QSignalBlocker quiet(shown ? shown->documentLayout() : nullptr);
  QLabel::paintEvent(event);
}

qreal SelectableText::exactHeightForWidth(int width) const {
  // Heights are kept by width alone, so whatever else changes the height must clear them, as
  // setContent and setShownUntil do.
  if (const qreal* kept = heights_.find(width)) return *kept;
  if (!measure_) return 0;
  measure_->setTextWidth(std::max(0, width));
  qreal height = measure_->size().height();
  if (shownUntil_ >= 0) {
    // Up to where the first line not shown begins.
    const QTextBlock block = measure_->findBlock(shownUntil_);
    if (QTextLayout* layout = block.isValid() ? block.layout() : nullptr) {
      // A line stands below the room a fixed line height leaves over its text: the first line's.
      const QTextLine line = layout->lineForTextPosition(shownUntil_ - block.position());
      // With lines at 4, 28 and 52 in a block at 0, a cut at the third line gives 0 + 52 - 4 = 48,
      // the height of two lines of 24. If the block or line is not found, the full height stands.
      if (line.isValid()) height = layout->position().y() + line.y() - layout->lineAt(0).y();
    }
  }
  return heights_.keep(width, height);
}

// Asks for the unwrapped width. FractionBox narrows it when the room is smaller and then asks for
// the height at the narrower width. Before any measurement natural_ is -1, hence the lower bound
// of 1.
QSize SelectableText::sizeHint() const {
  const int w = std::max(1, natural_);
  return QSize(w, heightForWidth(w));
}

QSize SelectableText::minimumSizeHint() const { return QSize(0, 0); }

int SelectableText::positionAt(const QPoint& point) const {
  if (!measure_) return 0;
  // As the label lays its document: in the contents less the margin, wrapped at that width, centred
  // or bottomed vertically by the alignment.
  const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  // exactHeightForWidth may have left the document at another width, and a hit is right only for
  // the lines as shown.
  if (measure_->textWidth() != area.width()) measure_->setTextWidth(area.width());
  qreal top = area.top();
  // In an area of 60 a text of 40 leaves 20 to spare: it starts 10 lower when centred and 20 lower
  // at the bottom. A text taller than the area starts at its top.
  const qreal spare = area.height() - measure_->size().height();
  if (alignment() & Qt::AlignVCenter)
    top += std::max(spare / 2, 0.0);
  else if (alignment() & Qt::AlignBottom)
    top += std::max(spare, 0.0);
  // The point is moved into the document's coordinates first. The clamp keeps a hit below the cut
  // from landing in text that is not shown.
  const int hit = measure_->documentLayout()->hitTest(QPointF(point) - QPointF(area.left(), top), Qt::FuzzyHit);
  return std::clamp(hit, 0, textLength());
}

int SelectableText::textLength() const {
  if (!measure_) return 0;
  // A document counts its closing paragraph mark as a character: "Hello" has 6, so the length is
  // 5, and an empty text has 0.
  const int all = measure_->characterCount() - 1;
  return shownUntil_ >= 0 ? std::min(shownUntil_, all) : all;
}

QString SelectableText::plainText() const { return measure_ ? measure_->toPlainText() : QString(); }

QList<int> SelectableText::lineStarts(int width) const {
  QList<int> starts;
  // Several paragraphs give an empty list. For one paragraph the results are document positions,
  // the kind setShownUntil takes.
  if (!measure_ || measure_->blockCount() != 1) return starts;
  if (measure_->textWidth() != width) measure_->setTextWidth(width);
  const QTextBlock block = measure_->firstBlock();
  const QTextLayout* layout = block.layout();
  if (!layout) return starts;
  starts.reserve(layout->lineCount());
  for (int i = 0; i < layout->lineCount(); ++i) starts.append(block.position() + layout->lineAt(i).textStart());
  return starts;
}

// The text itself stays whole; the cut acts through exactHeightForWidth and textLength. The kept
// heights belong to the old cut and have to go before the parent asks again.
void SelectableText::setShownUntil(int position) {
  if (shownUntil_ == position) return;
  shownUntil_ = position;
  heights_.clear();
  updateGeometry();
}

qreal SelectableText::leadingMargin() const { return measure_ ? measure_->firstBlock().blockFormat().topMargin() : 0; }

QTextDocumentFragment SelectableText::selectedFragment() const {
  if (!measure_ || !hasSelectedText()) return {};
  // The measuring document holds the same text, so the label's positions hold in it.
  const int start = selectionStart();
  QTextCursor cursor(measure_);
  cursor.setPosition(std::clamp(start, 0, textLength()));
  // With a selection of 10 characters from 5 and a cut at 12, the end is 12 and not 15.
  // QTextCursor ignores a position outside the document, so an unclamped end could leave the
  // selection empty.
  cursor.setPosition(std::clamp(start + static_cast<int>(selectedText().size()), 0, textLength()),
                     QTextCursor::KeepAnchor);
  return QTextDocumentFragment(cursor);
}

void SelectableText::contextMenuEvent(QContextMenuEvent* event) {
  auto* menu = new QMenu(this);
  // popup returns at once, so the menu has to outlive this call and deletes itself when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* copy = menu->addAction(QStringLiteral("Copy"), this, [this] {
    QGuiApplication::clipboard()->setText(hasSelectedText() ? selectedText() : plainText());
  });
  copy->setShortcut(QKeySequence::Copy);
  QAction* all = menu->addAction(QStringLiteral("Select all"), this, [this] { setSelection(0, textLength()); });
  all->setShortcut(QKeySequence::SelectAll);
  menu->popup(event->globalPos());
  event->accept();
}

// ---- BubbleBox

BubbleBox::BubbleBox(QWidget* child, ColorRole fill, qreal radius, QMargins padding, QWidget* parent)
    : QWidget(parent), fill_(std::move(fill)), radius_(radius) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(padding);
  layout->setSpacing(0);
  layout->addWidget(child);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void BubbleBox::setDimmed(bool dimmed) {
  if (!dimmed) {
    // Removing the effect also deletes it, so the pointer is cleared with it; opacity() and the
    // next dimming both rely on that.
    setGraphicsEffect(nullptr);
    effect_ = nullptr;
    return;
  }
  if (!effect_) {
    effect_ = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect_);
  }
  effect_->setOpacity(0.7);
}

qreal BubbleBox::opacity() const { return effect_ ? effect_->opacity() : 1.0; }

void BubbleBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), radius_, radius_);
  painter.fillPath(path, fill_(AppPalette::of(this)));
}

// ---- SentAt

SentAt::SentAt(const QDateTime& time, QWidget* parent) : QWidget(parent), text_(clockLabel(time)) {}

QSize SentAt::sizeHint() const {
  const QFontMetrics metrics(dmSans(11));
  return QSize(metrics.horizontalAdvance(text_) + 2, metrics.height());
}

void SentAt::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(dmSans(11));
  painter.setPen(ColorFade::fade(AppPalette::of(this).muted, 0.7));
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

// ---- VoiceNoteDots

VoiceNoteDots::VoiceNoteDots(QColor color, QWidget* parent) : QWidget(parent), color_(color) {
  setAccessibleName(QStringLiteral("Voice note"));
  auto* dots = new TypingDots(color, this);
  // The dots start after the 18 pixel microphone and a gap of 6, centred in the height of 22. The
  // size hint counts the same 24, then three dots and two gaps.
  dots->move(24, (22 - TypingDots::kDot) / 2);
  setFixedHeight(22);
}

QSize VoiceNoteDots::sizeHint() const { return QSize(24 + 3 * TypingDots::kDot + 2 * TypingDots::kGap, 22); }

void VoiceNoteDots::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawIcon(painter, QRectF(0, 2, 18, 18), QStringLiteral("mic"), color_);
}

// ---- RetryLine

RetryLine::RetryLine(std::function<void()> onTap, QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("message-retry"));
  setText(QStringLiteral("Not sent. Tap to retry"));
  setCursor(Qt::PointingHandCursor);
  connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
    // An empty callback leaves the line clickable without effect.
    if (onTap) onTap();
  });
}

QSize RetryLine::sizeHint() const {
  const QFontMetrics metrics(dmSans(13, 500));
  // 22 is the 16 pixel icon and a gap of 6, the same offset at which paintEvent starts the text.
  return QSize(22 + metrics.horizontalAdvance(text()) + 4, 28);
}

void RetryLine::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter painter(this);
  const QColor color = underMouse() ? ColorFade::fade(palette.danger, 0.8) : palette.danger;
  drawIcon(painter, QRectF(0, (height() - 16) / 2.0, 16, 16), QStringLiteral("refresh"), color);
  painter.setPen(color);
  painter.setFont(dmSans(13, 500));
  painter.drawText(rect().adjusted(22, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---- MediaTiles

MediaTiles::MediaTiles(QList<MediaRef> media, int tile, QWidget* parent)
    : QWidget(parent), media_(std::move(media)), tile_(tile) {
  QStringList names;
  for (const MediaRef& m : media_) names.append(m.name);
  setToolTip(names.join(QStringLiteral(", ")));
}

void MediaTiles::setDimmed(bool dimmed) {
  dimmed_ = dimmed;
  update();
}

QSize MediaTiles::sizeHint() const {
  const int n = static_cast<int>(media_.size());
  // Three tiles of 96 take 288 + 2 * 6 = 300. The bound keeps an empty list at 0 instead of -6.
  // paintEvent steps by the same tile_ + 6 in a single row.
  return QSize(n * tile_ + std::max(0, n - 1) * 6, tile_);
}

void MediaTiles::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (dimmed_) painter.setOpacity(0.7);
  int x = 0;
  for (const MediaRef& m : media_) {
    const QRectF tile(x, 0, tile_, tile_);
    QPainterPath path;
    path.addRoundedRect(tile, 14, 14);
    painter.fillPath(path, palette.sunken);
    const bool picture = m.mime.startsWith(QStringLiteral("image/"));
    drawIcon(painter, QRectF(tile.center().x() - 14, tile.top() + tile_ * 0.22, 28, 28),
             picture ? QStringLiteral("image") : QStringLiteral("description"), palette.muted);
    painter.setPen(palette.muted);
    painter.setFont(dmSans(11));
    // Elided in the middle, so the end of the name, where a file extension stands, stays readable.
    const QString name = QFontMetrics(painter.font()).elidedText(m.name, Qt::ElideMiddle, tile_ - 12);
    // In a tile of 96 the name stands between 68 and 88, below the icon.
    painter.drawText(QRectF(tile.left() + 6, tile.bottom() - 28, tile_ - 12, 20), Qt::AlignCenter, name);
    x += tile_ + 6;
  }
}

// ---- LinkChip

LinkChip::LinkChip(QUrl url, QWidget* parent) : QAbstractButton(parent), url_(std::move(url)), label_(linkLabel(url_)) {
  const QString full = url_.toString();
  setText(label_);
  setToolTip(full);
  setAccessibleName(full);
  setAccessibleDescription(QStringLiteral("Link"));
  setCursor(Qt::PointingHandCursor);
  // The click hands on the fully encoded form, while the tooltip keeps the readable one.
  connect(this, &QAbstractButton::clicked, this, [this] { openMessageLink(this, url_.toString(QUrl::FullyEncoded)); });
}

QSize LinkChip::sizeHint() const {
  const QFontMetrics metrics(dmSans(13, 500));
  // A label of 150 gives 198; beyond 172 the limit applies and paintEvent elides the text.
  return QSize(std::min(kMaxWidth, 12 + 16 + 6 + metrics.horizontalAdvance(label_) + 14), 32);
}

void LinkChip::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (underMouse()) {
    QPainterPath fill;
    fill.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(fill, ColorFade::fade(palette.peach, 0.5));
  }
  painter.setPen(QPen(palette.line, 1));
  painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  drawIcon(painter, QRectF(12, (height() - 16) / 2.0, 16, 16), QStringLiteral("link"), palette.ink);
  painter.setPen(palette.ink);
  painter.setFont(dmSans(13, 500));
  const QRectF textBox(34, 0, width() - 34 - 14, height());
  painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                   painter.fontMetrics().elidedText(label_, Qt::ElideRight, static_cast<int>(textBox.width())));
}

// ---- GroupNameRow

GroupNameRow::GroupNameRow(QString name, QString status, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), status_(std::move(status)) {}

QSize GroupNameRow::sizeHint() const { return QSize(200, 18); }

void GroupNameRow::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter painter(this);
  const QFont statusFont = dmSans(11);
  // The status is measured first because it is drawn whole and the name gets what is left: in a
  // width of 200, a status of 50 leaves 200 - 52 - 8 = 140.
  const int statusWidth = QFontMetrics(statusFont).horizontalAdvance(status_) + 2;
  painter.setFont(statusFont);
  painter.setPen(palette.muted);
  painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, status_);
  const QFont nameFont = dmSans(11, 600, 11 * 0.12);
  painter.setFont(nameFont);
  painter.setPen(palette.ink);
  const int room = std::max(0, width() - statusWidth - 8);
  painter.drawText(QRect(0, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(nameFont).elidedText(name_.toUpper(), Qt::ElideRight, room));
}

// ---- IconGlyph

IconGlyph::IconGlyph(QString name, ColorRole color, int size, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), color_(std::move(color)) {
  setFixedSize(size, size);
  // Reads the member, since the argument has been moved from by now.
  setObjectName(QStringLiteral("icon-") + name_);
}

void IconGlyph::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The role is resolved at each paint, so the icon takes the palette in force at that moment.
  drawIcon(painter, QRectF(rect()), name_, color_(AppPalette::of(this)));
}

// Returns a tile without a parent, so the caller has to add it to a layout or otherwise own it.
// The text and the tile both declare height for width, so that a long answer can wrap and the tile
// grow with it.
QWidget* taskReplyTile(const QString& answer) {
  auto* column = new QWidget();
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(new SectionCaps(QStringLiteral("You")));
  auto* said = new PaletteText(answer, PaletteText::Style{dmSans(14), role(&AppPalette::ink), 1.4, 0});
  QSizePolicy wraps(QSizePolicy::Expanding, QSizePolicy::Preferred);
  wraps.setHeightForWidth(true);
  said->setSizePolicy(wraps);
  layout->addWidget(said);
  auto* tile = new BubbleBox(column, role(&AppPalette::sunken), 16, QMargins(14, 10, 14, 10));
  tile->setObjectName(QStringLiteral("task-reply-tile"));
  tile->setSizePolicy(wraps);
  return tile;
}

}  // namespace vemba
