#include "features/markdown/presentation/selectable_text.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTextList>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/design/app_palette.h"
#include "core/design/theme_notifier.h"

namespace vemba {

namespace {

// A wrapped text wants all the room it can get: as wide as this, until it is laid out wide enough not to wrap.
constexpr int kWide = 1 << 20;

// The region's rectangles in bands of rows that touch, each band as the rectangle around it; many bands
// (a scattered region) as one.
QList<QRect> paintBands(const QRegion& region) {
  QList<QRect> bands;
  for (const QRect& r : region) {
    if (!bands.isEmpty() && r.top() <= bands.back().bottom() + 1) {
      bands.back() |= r;
    } else {
      bands.append(r);
    }
  }
  if (bands.size() > 4) return {region.boundingRect()};
  return bands;
}

// Read by assistive technology as a label is: static text, with the text itself to move through by
// character and word and the selection the user made.
class AccessibleText : public QAccessibleWidget, public QAccessibleTextInterface {
public:
  using QAccessibleWidget::text;  // the name and description, beside the text interface's ranges
  explicit AccessibleText(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  SelectableText* label() const { return static_cast<SelectableText*>(widget()); }

  // A message scrolled out of its list is not showing, as its row is not.
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (widget()->isVisible() && widget()->visibleRegion().isEmpty()) s.offscreen = true;
    return s;
  }

  // The text as read: the shown text with each list item's marker ("1.", "•") before it, as it is
  // painted, and where each block starts in the document and in that text.
  struct Start {
    int position;  // in the document
    int marker;  // in the text: where the block's line begins (its marker, if it has one)
    int text;  // in the text: where the block's own text begins
  };
  struct Reading {
    QString text;
    QList<Start> starts;
    bool inMarker(int offset) const {
      return std::any_of(starts.begin(), starts.end(), [&](const Start& s) { return offset >= s.marker && offset < s.text; });
    }
    // The block an offset of the text falls in (its marker included).
    qsizetype blockAt(int offset) const {
      qsizetype at = 0;
      for (qsizetype i = 0; i < starts.size() && starts[i].marker <= offset; ++i) at = i;
      return at;
    }
  };
  Reading reading() const {
    Reading r;
    const QTextDocument* doc = label()->document();
    const int end = label()->textLength();
    for (QTextBlock block = doc->begin(); block.isValid() && (block == doc->begin() || block.position() < end);
         block = block.next()) {
      if (block != doc->begin()) r.text += u'\n';
      const int marker = int(r.text.size());
      if (QTextList* list = block.textList()) {
        const QString item = list->itemText(block);
        r.text += (item.isEmpty() ? QStringLiteral("\u2022") : item) + u' ';
      }
      r.starts.append({block.position(), marker, int(r.text.size())});
      r.text += block.text().left(std::max(0, end - block.position()));
    }
    return r;
  }
  static int toText(const Reading& r, int position) {
    qsizetype at = 0;
    for (qsizetype i = 0; i < r.starts.size() && r.starts[i].position <= position; ++i) at = i;
    if (r.starts.isEmpty()) return 0;
    return std::min(int(r.text.size()), r.starts[at].text + position - r.starts[at].position);
  }
  // A marker's offsets stand for the start of its item.
  static int toDocument(const Reading& r, int offset) {
    if (r.starts.isEmpty()) return 0;
    const Start& s = r.starts[r.blockAt(offset)];
    return s.position + std::max(0, offset - s.text);
  }

  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (index != 0 || !label()->hasSelectedText()) return;
    const Reading r = reading();
    const int from = label()->selectionStart();
    *start = toText(r, from);
    *end = toText(r, from + int(label()->selectedText().size()));
  }
  int selectionCount() const override { return label()->hasSelectedText() ? 1 : 0; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int index) override {
    if (index == 0) label()->setSelection(label()->cursorPosition(), 0);
  }
  void setSelection(int index, int start, int end) override {
    if (index != 0) return;
    const Reading r = reading();
    const int from = toDocument(r, std::min(start, end));
    label()->setSelection(from, toDocument(r, std::max(start, end)) - from);
  }
  int cursorPosition() const override { return toText(reading(), label()->cursorPosition()); }
  void setCursorPosition(int position) override { label()->setSelection(toDocument(reading(), position), 0); }
  QString text(int start, int end) const override {
    const QString all = reading().text;
    start = std::clamp(start, 0, int(all.size()));
    end = end < 0 ? int(all.size()) : std::clamp(end, start, int(all.size()));
    return all.mid(start, end - start);
  }
  int characterCount() const override { return int(reading().text.size()); }
  // Where a character is painted, on screen: a list marker's share of the marker's box, else the
  // character's box on its line.
  QRect characterRect(int offset) const override {
    const Reading r = reading();
    if (offset < 0 || offset >= r.text.size() || r.starts.isEmpty()) return {};
    const Start& s = r.starts[r.blockAt(offset)];
    QRectF box;
    if (offset < s.text) {
      const QRectF marker = label()->markerBox(s.position);
      const qreal share = marker.width() / (s.text - s.marker);
      box = QRectF(marker.left() + share * (offset - s.marker), marker.top(), share, marker.height());
    } else {
      box = label()->characterBox(toDocument(r, offset));
    }
    if (box.isNull()) return {};
    return box.translated(label()->mapToGlobal(QPoint(0, 0))).toAlignedRect();
  }
  // The character under a point of the screen; -1 off the text.
  int offsetAtPoint(const QPoint& point) const override {
    const QPoint at = label()->mapFromGlobal(point);
    if (!label()->rect().contains(at)) return -1;
    int position = label()->positionAt(at);
    // The nearest gap between characters: the character is the one after it, or the one before.
    if (position > 0 && !label()->characterBox(position).contains(at) && label()->characterBox(position - 1).contains(at))
      --position;
    return toText(reading(), position);
  }
  void scrollToSubstring(int, int) override {}
  // Emphasis and links as the attributes AT-SPI knows, over the run of equal formatting around `offset`.
  QString attributes(int offset, int* start, int* end) const override {
    const Reading r = reading();
    const int length = int(r.text.size());
    *start = *end = std::clamp(offset, 0, length);
    if (length == 0) return {};
    auto describe = [this, &r](int at) {
      if (r.inMarker(at)) return QString();  // a list's number is plain
      const QTextCharFormat f = label()->formatAt(toDocument(r, at));
      QStringList parts;
      if (f.fontWeight() >= QFont::DemiBold) parts << QStringLiteral("font-weight:bold");
      if (f.fontItalic()) parts << QStringLiteral("font-style:italic");
      if (f.isAnchor()) parts << QStringLiteral("link:true");
      return parts.join(u';');
    };
    const QString here = describe(*start);
    while (*start > 0 && describe(*start - 1) == here) --*start;
    while (*end < length && describe(*end) == here) ++*end;
    return here;
  }
};

QAccessibleInterface* accessibleText(const QString& key, QObject* object) {
  if (key == QLatin1String(SelectableText::staticMetaObject.className()) && object && object->isWidgetType())
    return new AccessibleText(static_cast<QWidget*>(object));
  return nullptr;
}

QTextDocument* emptyDocument(QObject* parent) {
  auto* doc = new QTextDocument(parent);
  doc->setDocumentMargin(0);
  QTextOption option = doc->defaultTextOption();
  option.setWrapMode(QTextOption::WordWrap);  // as a label wraps
  doc->setDefaultTextOption(option);
  return doc;
}

// Characters of a line that are measured unwrapped before the text is placed; a longer line is taken to
// wrap (about 1,500 px of text at 16 px).
constexpr int kUnwrappedAtMost = 200;

// The characters of the document's longest line between its paragraph and line breaks.
int longestLine(const QTextDocument* doc) {
  int longest = 0;
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    if (block.length() - 1 <= longest) continue;
    int run = 0;
    for (const QChar c : block.text()) {
      run = c == QChar::LineSeparator ? 0 : run + 1;
      longest = std::max(longest, run);
    }
  }
  return longest;
}

// Whether a line of the laid-out document ends because the next word did not fit (not at a break).
bool wrapsAnywhere(const QTextDocument* doc) {
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() < 2) continue;
    const QString text = block.text();
    for (int i = 0; i + 1 < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      const int end = line.textStart() + line.textLength();
      if (end <= 0 || end > text.size() || text.at(end - 1) != QChar::LineSeparator) return true;
    }
  }
  return false;
}

// Where two documents stop reading the same (text and formats), as a position in both.
int sharedStart(const QTextDocument* a, const QTextDocument* b) {
  QTextBlock x = a->begin(), y = b->begin();
  for (; x.isValid() && y.isValid(); x = x.next(), y = y.next()) {
    if (x.blockFormat() != y.blockFormat() || x.charFormat() != y.charFormat()) return x.position();
    QTextBlock::iterator i = x.begin(), j = y.begin();
    for (; !i.atEnd() && !j.atEnd(); ++i, ++j) {
      const QTextFragment f = i.fragment(), g = j.fragment();
      if (f.position() != g.position() || f.charFormat() != g.charFormat()) return std::min(f.position(), g.position());
      const QString s = f.text(), t = g.text();
      if (s == t) continue;
      int k = 0;
      while (k < s.size() && k < t.size() && s.at(k) == t.at(k)) ++k;
      return f.position() + k;
    }
    if (!i.atEnd() || !j.atEnd() || x.length() != y.length()) return x.position() + std::min(x.length(), y.length()) - 1;
  }
  return std::min(a->characterCount(), b->characterCount()) - 1;
}

// Whether the text before `position` fixes the direction its paragraphs read in (else text further on may).
bool directionSettled(const QTextDocument* doc, int position) {
  const QTextBlock block = doc->findBlock(position);
  for (const QChar c : block.text().left(position - block.position())) {
    const QChar::Direction d = c.direction();
    if (d == QChar::DirL || d == QChar::DirR || d == QChar::DirAL) return true;
  }
  return false;
}

// Whether lines of a paragraph holding only these characters stand the same laid out from any of its line
// starts: nothing that sets or turns the paragraph's direction, no tab, no forced break.
bool keepsItsLines(QStringView text) {
  for (const QChar c : text) {
    switch (c.direction()) {
      case QChar::DirL:
      case QChar::DirEN:
      case QChar::DirES:
      case QChar::DirET:
      case QChar::DirCS:
      case QChar::DirON:
      case QChar::DirNSM: break;
      case QChar::DirWS:
        if (c == QChar::LineSeparator) return false;
        break;
      default: return false;
    }
  }
  return true;
}

// A line start the lines above stay at whatever follows: a word after a space.
bool keptLineStart(const QString& text, int at) {
  return at > 0 && at < text.size() && text.at(at).isLetter() && text.at(at - 1).isSpace();
}

// Whether the glyphs of these characters stay inside the box of the line they stand on in the app's faces
// (Latin letters, digits, punctuation; no marks stacked on a letter): a line painted below the ones above
// then leaves them as they are.
bool inkWithinLine(QStringView text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x20 && u < 0x7f) || (u >= 0xa0 && u < 0x180) || (u >= 0x2010 && u < 0x2060);
  });
}

// The texts painted last keep their shaped glyphs (a frame repaints a strip of a text under the list's
// fade, or a growing text, and Qt shapes a whole paragraph to draw one line of it); the others let them go.
constexpr qsizetype kHeldTexts = 32;

QList<QPointer<SelectableText>>& glyphHolders() {
  static QList<QPointer<SelectableText>> held;
  return held;
}

}  // namespace

std::unique_ptr<QTextDocument> paragraphLike(const QTextDocument& like, const QString& text) {
  auto doc = std::make_unique<QTextDocument>();
  doc->setUndoRedoEnabled(false);
  doc->setDocumentMargin(like.documentMargin());
  doc->setDefaultFont(like.defaultFont());
  doc->setDefaultTextOption(like.defaultTextOption());
  doc->setIndentWidth(like.indentWidth());
  const QTextBlock block = like.firstBlock();
  QTextCursor cursor(doc.get());
  // In an edit block nothing is laid out meanwhile.
  cursor.beginEditBlock();
  cursor.setBlockFormat(block.blockFormat());
  cursor.setBlockCharFormat(block.charFormat());
  cursor.insertText(text, block.begin().fragment().charFormat());
  cursor.endEditBlock();
  return doc;
}

SelectableText::SelectableText(QString text, Qt::TextFormat format, TextStyle style, ColorRole color, QWidget* parent)
    : QWidget(parent), format_(format == Qt::RichText ? Qt::RichText : Qt::PlainText), color_(std::move(color)) {
  init(style);
  doc_ = emptyDocument(this);
  setContent(text);
}

SelectableText::SelectableText(std::unique_ptr<QTextDocument> document, int width, TextStyle style, QWidget* parent)
    : QWidget(parent), format_(Qt::RichText) {
  init(style);
  setContent(std::move(document));
  expectWidth(width);
}

void SelectableText::init(const TextStyle& style) {
  static const bool accessible = [] {
    QAccessible::installFactory(accessibleText);
    return true;
  }();
  (void)accessible;
  setFont(style.font());
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse |
                          Qt::LinksAccessibleByKeyboard);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setAttribute(Qt::WA_StaticContents);  // see resizeEvent
  recolor();
  onThemeChange(this, [this] { recolor(); });
}

SelectableText::~SelectableText() {
  if (holding_) glyphHolders().removeOne(this);
}

void SelectableText::recolor() {
  if (!color_) return;
  QPalette p = palette();
  p.setColor(QPalette::WindowText, color_(AppPalette::of(this)));
  p.setColor(QPalette::Text, color_(AppPalette::of(this)));
  setPalette(p);
}

void SelectableText::setTextInteractionFlags(Qt::TextInteractionFlags flags) {
  flags_ = flags;
  if (flags & (Qt::LinksAccessibleByKeyboard | Qt::TextSelectableByKeyboard))
    setFocusPolicy(Qt::StrongFocus);
  else if (flags & (Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse))
    setFocusPolicy(Qt::ClickFocus);
  else
    setFocusPolicy(Qt::NoFocus);
  if (flags & Qt::TextSelectableByMouse)
    setCursor(Qt::IBeamCursor);
  else
    unsetCursor();
  setMouseTracking(flags & Qt::LinksAccessibleByMouse);
}

int SelectableText::firstChangedY(const QTextDocument* next) const {
  const bool tables = !next->rootFrame()->childFrames().isEmpty();
  // The same checks as below, before the documents are compared.
  const qreal laidOut = segmented() ? segmentWidth_ : doc_->textWidth();
  if (tables || doc_->isEmpty() || laidOut != width() || paintedTop_ != textTop()) return -1;
  return firstChangedY(sharedStart(doc_, next), tables);
}

int SelectableText::firstChangedY(int same, bool nextHasTables, bool fromItsLine) const {
  // Only text laid out where it is shown, and without tables (a new row can widen the columns above).
  const qreal laidOut = segmented() ? segmentWidth_ : doc_->textWidth();
  if (doc_->isEmpty() || laidOut != width() || !doc_->rootFrame()->childFrames().isEmpty() || nextHasTables ||
      paintedTop_ != textTop())
    return -1;
  if (same <= 0 || !directionSettled(doc_, same)) return -1;
  qreal top = 0, above = -1;
  if (!lineTops(same, &top, &above)) return -1;
  if (fromItsLine) return static_cast<int>(std::floor(textTop() + top)) - 1;
  // A word made shorter may go back to the line above.
  if (above < 0) return -1;
  return static_cast<int>(std::floor(textTop() + above)) - 1;
}

bool SelectableText::lineTops(int position, qreal* top, qreal* above) const {
  *above = -1;
  if (!segmented()) {
    const QTextBlock block = doc_->findBlock(position);
    const QTextLayout* layout = block.isValid() ? block.layout() : nullptr;
    if (!layout || layout->lineCount() == 0) return false;
    const QTextLine line = layout->lineForTextPosition(position - block.position());
    const int index = line.isValid() ? line.lineNumber() : layout->lineCount() - 1;
    *top = layout->position().y() + layout->lineAt(index).y();
    if (index > 0) *above = layout->position().y() + layout->lineAt(index - 1).y();
    return true;
  }
  std::size_t i = segments_.size() - 1;
  while (i > 0 && segments_[i].start > position) --i;
  const Segment& piece = segments_[i];
  const QTextLayout* layout = piece.doc->firstBlock().layout();
  if (layout->lineCount() == 0) return false;
  const QTextLine line = layout->lineForTextPosition(position - piece.start);
  const int index = line.isValid() ? line.lineNumber() : layout->lineCount() - 1;
  *top = piece.offset + layout->position().y() + layout->lineAt(index).y();
  if (index > 0) {
    *above = piece.offset + layout->position().y() + layout->lineAt(index - 1).y();
  } else if (i > 0) {
    const Segment& before = segments_[i - 1];
    const QTextLayout* up = before.doc->firstBlock().layout();
    const int shown = up->lineForTextPosition(before.shownEnd).lineNumber();
    *above = before.offset + up->position().y() + up->lineAt(shown - 1).y();
  }
  return true;
}


bool SelectableText::appendKeepingLines(const QString& more, bool* linesKept) {
  const int w = width();
  // (A focused text paints its cursor from its own layout: it is laid out whole anyway.)
  if (!growing_ || shownUntil_ >= 0 || w <= 0 || hasFocus() || !keepsItsLines(more)) return false;
  const auto laidOut = [&](QTextDocument* doc) {
    doc->firstBlock().layout()->setCacheEnabled(true);
    doc->setTextWidth(w);
    doc->size();  // laid out to its end
  };
  if (!segmented()) {
    // The whole text as one, laid out where it is shown: kept as the first piece once it has lines to keep.
    if (doc_->blockCount() != 1 || doc_->textWidth() != w || !doc_->rootFrame()->childFrames().isEmpty()) return false;
    const QTextBlock block = doc_->firstBlock();
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() < 2) return false;
    auto fragment = block.begin();
    if (fragment.atEnd() || !(++fragment).atEnd()) return false;  // one format throughout
    const QString text = block.text();
    const int at = layout->lineAt(layout->lineCount() - 1).textStart();
    if (!keptLineStart(text, at) || !keepsItsLines(text)) return false;
    std::unique_ptr<QTextDocument> whole = paragraphLike(*doc_, text + more);
    whole->setPageSize(QSizeF(0, 0));  // never laid out while it is shown in pieces
    std::unique_ptr<QTextDocument> last = paragraphLike(*doc_, text.mid(at) + more);
    segments_.clear();
    Segment first;
    first.doc.reset(doc_);
    doc_->setParent(nullptr);
    first.shownEnd = at;
    segments_.push_back(std::move(first));
    doc_ = whole.release();
    doc_->setParent(this);
    segmentWidth_ = w;
    laidOut(last.get());
    segments_.push_back(Segment{std::move(last), at, -1, 0});
    placeLastSegment();
    *linesKept = true;
    return true;
  }
  if (w != segmentWidth_) return false;
  Segment& last = segments_.back();
  QTextLayout* layout = last.doc->firstBlock().layout();
  const QString text = last.doc->firstBlock().text();
  const int at = layout->lineCount() >= 2 ? layout->lineAt(layout->lineCount() - 1).textStart() : -1;
  QTextCursor whole(doc_);
  whole.beginEditBlock();
  whole.movePosition(QTextCursor::End);
  whole.insertText(more);
  whole.endEditBlock();
  if (at > 0 && keptLineStart(text, at)) {
    // Its lines but the last stay as they are (a line ends where the next word did not fit, and words only
    // grow): a new piece takes the text from the last line's start.
    last.shownEnd = at;
    const int start = last.start + at;
    std::unique_ptr<QTextDocument> next = paragraphLike(*doc_, text.mid(at) + more);
    laidOut(next.get());
    segments_.push_back(Segment{std::move(next), start, -1, 0});
    placeLastSegment();
    *linesKept = true;
    return true;
  }
  QTextCursor cursor(last.doc.get());
  cursor.beginEditBlock();
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(more);
  cursor.endEditBlock();
  last.doc->size();
  // A last piece of one line had no lines of its own above it: those of the pieces above stay.
  *linesKept = at < 0;
  return true;
}

void SelectableText::placeLastSegment() {
  // Its first line stands where the piece above stops showing.
  Segment& last = segments_.back();
  const Segment& before = segments_[segments_.size() - 2];
  const QTextLayout* up = before.doc->firstBlock().layout();
  const QTextLine line = up->lineForTextPosition(before.shownEnd);
  const QTextLayout* layout = last.doc->firstBlock().layout();
  last.offset = before.offset + up->position().y() + line.y() - (layout->position().y() + layout->lineAt(0).y());
}

void SelectableText::unsegment(qreal width) const {
  if (!segmented()) return;
  segments_.clear();
  doc_->firstBlock().layout()->setCacheEnabled(growing_ || holding_);
  doc_->setTextWidth(width);
  countLayout();
}

qreal SelectableText::segmentedHeight() const {
  const Segment& last = segments_.back();
  return last.offset + last.doc->size().height();
}

qreal SelectableText::docHeight() const { return segmented() ? segmentedHeight() : doc_->size().height(); }

void SelectableText::adopt(QTextDocument* document) {
  // Laid out, when first asked, at the width the last text was: the width it will most likely get.
  const qreal width = doc_ ? (segmented() ? segmentWidth_ : doc_->textWidth()) : -1;
  // A growing text repaints from the first line that changed (the lines above stay as painted).
  const int changedY = growing_ && doc_ && document ? firstChangedY(document) : -1;
  segments_.clear();
  delete doc_;
  doc_ = document;
  doc_->setParent(this);
  if (growing_ || holding_) keepGlyphs(true);
  doc_->setTextWidth(width);
  if (width > 0) countLayout();
  changed(changedY);
}

void SelectableText::append(const QString& more) {
  if (more.isEmpty()) return;
  const int end = doc_->characterCount() - 1;
  const int changedY = growing_ ? firstChangedY(end, false) : -1;
  // Where the last line begins, for when the lines above it are kept as they stand.
  const int lastLineY = growing_ && inkWithinLine(more) ? firstChangedY(end, false, true) : -1;
  doc_->setUndoRedoEnabled(false);  // nothing here is ever undone: no step kept per piece
  // A long growing paragraph lays out only its last lines and the new words.
  bool linesKept = false;
  if (appendKeepingLines(more, &linesKept)) {
    countLayout();
    // The lines above the last one stay as painted: none of them is laid out again.
    changed(linesKept && lastLineY > 0 ? lastLineY : changedY);
    return;
  }
  const bool pieces = segmented();
  QTextCursor cursor(doc_);
  // In an edit block the cursor does not measure where it stands on its line (shaping the line again).
  cursor.beginEditBlock();
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(more);
  cursor.endEditBlock();
  if (pieces)
    unsegment(segmentWidth_);
  else if (doc_->textWidth() > 0)
    countLayout();
  changed(changedY);
}

void SelectableText::changed(int changedY) {
  anchor_ = position_ = 0;
  pressedLink_.clear();
  focusedLink_.clear();
  shownUntil_ = -1;
  heights_.clear();
  natural_ = -1;
  nameByWhatShows();
  updateGeometry();
  if (changedY > 0)
    update(QRect(0, changedY, this->width(), height() - changedY));
  else
    update();
}

void SelectableText::setContent(const QString& text) {
  if (!handedOver_ && text == source_ && natural_ >= 0) return;
  handedOver_ = false;
  source_ = text;
  auto* doc = emptyDocument(nullptr);
  doc->setDefaultFont(font());
  if (format_ == Qt::RichText)
    doc->setHtml(text);
  else
    doc->setPlainText(text);
  adopt(doc);
  // A bubble fits its text: measured unwrapped once.
  doc_->setTextWidth(-1);
  countLayout();
  natural_ = static_cast<int>(std::ceil(doc_->idealWidth())) + 2;
  heights_.keep(natural_, doc_->size().height());
}

void SelectableText::setContent(std::unique_ptr<QTextDocument> document) {
  handedOver_ = true;
  source_.clear();
  if (!document) {
    document = std::unique_ptr<QTextDocument>(emptyDocument(nullptr));
    document->setDefaultFont(font());
  }
  adopt(document.release());
}

QString SelectableText::text() const { return handedOver_ ? doc_->toHtml() : source_; }

void SelectableText::expectWidth(int width) {
  if (width <= 0 || doc_->textWidth() >= 0 || heights_.find(-1) != nullptr) return;
  doc_->setTextWidth(width);
  countLayout();
}

void SelectableText::setGrowing(bool growing) {
  if (growing == growing_) return;
  growing_ = growing;
  keepGlyphs(growing || holding_);
}

void SelectableText::holdGlyphs() {
  QList<QPointer<SelectableText>>& held = glyphHolders();
  if (holding_) {
    held.removeOne(this);
    held.append(this);
    return;
  }
  holding_ = true;
  keepGlyphs(true);
  held.append(this);
  held.removeAll(nullptr);
  if (held.size() > kHeldTexts) {
    SelectableText* oldest = held.takeFirst();
    oldest->holding_ = false;
    oldest->keepGlyphs(oldest->growing_);
  }
}

void SelectableText::keepGlyphs(bool keep) {
  QImage none(1, 1, QImage::Format_ARGB32_Premultiplied);
  QPainter painter;
  std::vector<QTextDocument*> docs{doc_};
  for (const Segment& piece : segments_) docs.push_back(piece.doc.get());
  for (QTextDocument* doc : docs)
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
      QTextLayout* layout = block.layout();
      if (!layout) continue;
      layout->setCacheEnabled(keep);
      if (keep || layout->lineCount() == 0) continue;
      // A layout lets its glyphs go only when it is drawn: drawn here where none of its lines are.
      if (!painter.isActive()) painter.begin(&none);
      layout->draw(&painter, QPointF(), {}, QRectF(0, -4, 1, 1));
    }
}

void SelectableText::layOutAt(qreal width) const {
  if (segmented()) unsegment(width);
  if (doc_->textWidth() == width) return;
  doc_->setTextWidth(width);
  countLayout();
}

void SelectableText::countLayout() const {
  if (!doc_->isEmpty()) ++layouts_;
}

int SelectableText::naturalWidth() const {
  if (natural_ >= 0) return natural_;
  // Shown in pieces, it has wrapped (each piece keeps lines that wrapped).
  if (segmented()) return natural_ = kWide;
  if (doc_->textWidth() <= 0) {
    // Not placed yet: a line too long to stand unwrapped in a window wants all the room it gets, and is laid
    // out once, in that room (not unwrapped first). Not kept: that layout tells the width it really needs.
    if (longestLine(doc_) > kUnwrappedAtMost) return kWide;
    doc_->setTextWidth(-1);
    countLayout();
    natural_ = static_cast<int>(std::ceil(doc_->idealWidth())) + 2;
    heights_.keep(natural_, doc_->size().height());
    return natural_;
  }
  // From the layout the text already has: unwrapped, it is as wide as its widest line; else wider than this.
  doc_->documentLayout();
  doc_->size();
  natural_ = wrapsAnywhere(doc_) ? kWide : static_cast<int>(std::ceil(doc_->idealWidth())) + 2;
  return natural_;
}

int SelectableText::heightForWidth(int width) const { return static_cast<int>(std::ceil(exactHeightForWidth(width))); }

void SelectableText::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) update();
  if (event->type() != QEvent::FontChange || handedOver_ || natural_ < 0) return;
  natural_ = -1;  // measured in the old face
  setContent(QString(source_));
}

qreal SelectableText::textTop() const {
  // Centred in the widget's height on whole pixels, as a label places its text (a block of a run, less
  // than a pixel taller than its text, stands at its top as it grows); a text shown in part starts at the top.
  const qreal spare = height() - docHeight();
  return std::max(std::floor(spare / 2), 0.0);
}

void SelectableText::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Its contents stay where they are as it grows (only the new room is painted) unless its lines wrap
  // anew or the text moves within it.
  if (event->oldSize().width() != width() || textTop() != paintedTop_) update();
}

void SelectableText::paintEvent(QPaintEvent* event) {
  // Its pieces show the text as its own layout would; a selection or the cursor is drawn by that layout.
  const bool pieces = segmented() && width() == segmentWidth_ && !hasSelectedText() && !hasFocus();
  if (!pieces) layOutAt(width());
  QPainter painter(this);
  const qreal top = textTop();
  // The text moved within it since a part was asked for: the rest follows (never left where it was).
  if (paintedTop_ >= 0 && top != paintedTop_ && !event->region().contains(rect())) update();
  paintedTop_ = top;
  holdGlyphs();
  QAbstractTextDocumentLayout::PaintContext context;
  context.palette = palette();
  if (foregroundRole() != QPalette::Text) context.palette.setColor(QPalette::Text, palette().color(foregroundRole()));
  if (hasSelectedText()) {
    QAbstractTextDocumentLayout::Selection selection;
    selection.cursor = QTextCursor(doc_);
    selection.cursor.setPosition(std::clamp(anchor_, 0, textLength()));
    selection.cursor.setPosition(std::clamp(position_, 0, textLength()), QTextCursor::KeepAnchor);
    selection.format.setBackground(context.palette.brush(QPalette::Highlight));
    selection.format.setForeground(context.palette.brush(QPalette::HighlightedText));
    context.selections.append(selection);
  }
  if (hasFocus() && (flags_ & Qt::TextSelectableByKeyboard) && focusedLink_.isEmpty())
    context.cursorPosition = std::clamp(position_, 0, textLength());
  // Band by band: a region of strips far apart (the line under a fade at the top, the room grown at the
  // bottom) draws the lines meeting each strip, not every line between them, each under a plain clip.
  for (const QRect& band : paintBands(event->region())) {
    painter.save();
    painter.setClipRect(band);
    painter.translate(0, top);
    const QRectF clip = QRectF(band).translated(0, -top);
    if (!pieces) {
      context.clip = clip;
      doc_->documentLayout()->draw(&painter, context);
    } else {
      for (const Segment& piece : segments_) {
        QRectF part = clip.translated(0, -piece.offset);
        if (piece.shownEnd >= 0) {
          // Up to the line the next piece starts with.
          const QTextLayout* layout = piece.doc->firstBlock().layout();
          const qreal end = layout->position().y() + layout->lineForTextPosition(piece.shownEnd).y();
          part.setBottom(std::min(part.bottom(), end - 0.5));
        }
        if (part.bottom() < part.top()) continue;
        context.clip = part;
        painter.save();
        painter.translate(0, piece.offset);
        piece.doc->documentLayout()->draw(&painter, context);
        painter.restore();
      }
    }
    painter.restore();
  }
}

qreal SelectableText::exactHeightForWidth(int width) const {
  if (const qreal* kept = heights_.find(width)) return *kept;
  if (segmented() && width == segmentWidth_) {
    qreal height = segmentedHeight();
    qreal top = 0, above = -1;
    // Up to where the first line not shown begins, as below.
    if (shownUntil_ >= 0 && lineTops(shownUntil_, &top, &above))
      height = top - segments_.front().doc->firstBlock().layout()->lineAt(0).y();
    return heights_.keep(width, height);
  }
  if (natural_ == kWide) natural_ = -1;  // found again at this width
  layOutAt(std::max(0, width));
  qreal height = doc_->size().height();
  if (shownUntil_ >= 0) {
    // Up to where the first line not shown begins.
    const QTextBlock block = doc_->findBlock(shownUntil_);
    if (QTextLayout* layout = block.isValid() ? block.layout() : nullptr) {
      // A line stands below the room a fixed line height leaves over its text: the first line's.
      const QTextLine line = layout->lineForTextPosition(shownUntil_ - block.position());
      if (line.isValid()) height = layout->position().y() + line.y() - layout->lineAt(0).y();
    }
  }
  return heights_.keep(width, height);
}

QSize SelectableText::sizeHint() const {
  const int w = std::max(1, naturalWidth());
  // A wrapped text is not laid out at its unwrapped width for a hint: its height where it stands, and one
  // line until it stands anywhere (a layout asks the height for the width it gives).
  if (w == kWide) {
    if (doc_->textWidth() > 0) return QSize(w, heightForWidth(static_cast<int>(doc_->textWidth())));
    return QSize(w, fontMetrics().height());
  }
  return QSize(w, heightForWidth(w));
}

QSize SelectableText::minimumSizeHint() const { return QSize(0, 0); }

QRectF SelectableText::characterBox(int position) const {
  if (position < 0 || position >= textLength()) return {};
  layOutAt(width());
  const QTextBlock block = doc_->findBlock(position);
  const QTextLayout* layout = block.isValid() ? block.layout() : nullptr;
  if (!layout) return {};
  // Asking for the block's place lays the document out up to it (its lines are made on demand).
  const QPointF origin = doc_->documentLayout()->blockBoundingRect(block).topLeft() + QPointF(0, textTop());
  const int at = position - block.position();
  const QTextLine line = layout->lineForTextPosition(at);
  if (!line.isValid()) return {};
  const qreal from = line.cursorToX(at);
  // A line's last character ends where the line does.
  const qreal to = at + 1 < line.textStart() + line.textLength() ? line.cursorToX(at + 1) : line.x() + line.naturalTextWidth();
  return QRectF(origin.x() + std::min(from, to), origin.y() + line.y(), std::abs(to - from), line.height());
}

QRectF SelectableText::markerBox(int blockPosition) const {
  layOutAt(width());
  const QTextBlock block = doc_->findBlock(blockPosition);
  QTextList* list = block.isValid() ? block.textList() : nullptr;
  if (!list || !block.layout()) return {};
  const QPointF origin = doc_->documentLayout()->blockBoundingRect(block).topLeft() + QPointF(0, textTop());
  if (block.layout()->lineCount() == 0) return {};
  // As the document's layout paints it: a space's width left of the item's first line.
  const QFontMetricsF metrics(block.charFormat().font());
  const QString item = list->itemText(block);
  const qreal width = item.isEmpty() ? metrics.height() / 2 : metrics.horizontalAdvance(item);
  const QTextLine first = block.layout()->lineAt(0);
  const qreal right = origin.x() + first.x() - metrics.horizontalAdvance(u' ');
  return QRectF(right - width, origin.y() + first.y(), width, first.height());
}

int SelectableText::positionAt(const QPoint& point) const {
  layOutAt(width());
  const int hit = doc_->documentLayout()->hitTest(QPointF(point) - QPointF(0, textTop()), Qt::FuzzyHit);
  return std::clamp(hit, 0, textLength());
}

QString SelectableText::linkAt(const QPoint& point) const {
  if (!(flags_ & Qt::LinksAccessibleByMouse)) return {};
  layOutAt(width());
  const QPointF at = QPointF(point) - QPointF(0, textTop());
  if (shownUntil_ >= 0 && doc_->documentLayout()->hitTest(at, Qt::FuzzyHit) >= textLength()) return {};
  return doc_->documentLayout()->anchorAt(at);
}

int SelectableText::textLength() const {
  const int all = doc_->characterCount() - 1;
  return shownUntil_ >= 0 ? std::min(shownUntil_, all) : all;
}

QString SelectableText::plainText() const { return doc_->toPlainText(); }

QList<int> SelectableText::lineStarts(int width) const {
  QList<int> starts;
  if (doc_->blockCount() != 1) return starts;
  if (segmented() && width == segmentWidth_) {
    for (const Segment& piece : segments_) {
      const QTextLayout* layout = piece.doc->firstBlock().layout();
      for (int i = 0; i < layout->lineCount(); ++i) {
        const int start = layout->lineAt(i).textStart();
        if (piece.shownEnd >= 0 && start >= piece.shownEnd) break;
        starts.append(piece.start + start);
      }
    }
    return starts;
  }
  layOutAt(width);
  const QTextBlock block = doc_->firstBlock();
  doc_->size();  // laid out
  const QTextLayout* layout = block.layout();
  if (!layout) return starts;
  starts.reserve(layout->lineCount());
  for (int i = 0; i < layout->lineCount(); ++i) starts.append(block.position() + layout->lineAt(i).textStart());
  return starts;
}

void SelectableText::setShownUntil(int position) {
  if (shownUntil_ == position) return;
  shownUntil_ = position;
  nameByWhatShows();
  heights_.clear();
  select(std::min(anchor_, textLength()), std::min(position_, textLength()));
  updateGeometry();
}

// Named by what it says, as a label is; a cut paragraph's lines below belong to the next label's name.
void SelectableText::nameByWhatShows() {
  QString text = doc_->toPlainText();
  if (shownUntil_ >= 0) {
    text.truncate(textLength());
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
  }
  setAccessibleName(text);
}

qreal SelectableText::leadingMargin() const { return doc_->firstBlock().blockFormat().topMargin(); }

void SelectableText::select(int anchor, int position) {
  if (anchor == anchor_ && position == position_) return;
  anchor_ = anchor;
  position_ = position;
  update();
}

void SelectableText::setSelection(int start, int length) {
  const int from = std::clamp(start, 0, textLength());
  select(from, std::clamp(start + length, 0, textLength()));
}

QString SelectableText::selectedText() const {
  if (!hasSelectedText()) return {};
  QTextCursor cursor(doc_);
  cursor.setPosition(std::clamp(anchor_, 0, textLength()));
  cursor.setPosition(std::clamp(position_, 0, textLength()), QTextCursor::KeepAnchor);
  return cursor.selectedText();
}

QTextCharFormat SelectableText::formatAt(int position) const {
  QTextCursor cursor(doc_);
  cursor.setPosition(std::clamp(position + 1, 0, textLength()));
  return cursor.charFormat();
}

int SelectableText::selectionStart() const { return hasSelectedText() ? std::min(anchor_, position_) : -1; }

QTextDocumentFragment SelectableText::selectedFragment() const {
  if (!hasSelectedText()) return {};
  QTextCursor cursor(doc_);
  cursor.setPosition(std::clamp(anchor_, 0, textLength()));
  cursor.setPosition(std::clamp(position_, 0, textLength()), QTextCursor::KeepAnchor);
  return QTextDocumentFragment(cursor);
}

void SelectableText::copy() const {
  QTextCursor cursor(doc_);
  if (hasSelectedText()) {
    cursor.setPosition(std::clamp(anchor_, 0, textLength()));
    cursor.setPosition(std::clamp(position_, 0, textLength()), QTextCursor::KeepAnchor);
  } else {
    cursor.setPosition(textLength(), QTextCursor::KeepAnchor);
  }
  const QTextDocumentFragment fragment(cursor);
  auto* data = new QMimeData;
  data->setText(fragment.toPlainText());
  if (handedOver_ || format_ == Qt::RichText) data->setHtml(fragment.toHtml());
  QGuiApplication::clipboard()->setMimeData(data);
}

void SelectableText::shareSelection() const {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (hasSelectedText() && clipboard->supportsSelection())
    clipboard->setText(selectedFragment().toPlainText(), QClipboard::Selection);
}

QList<SelectableText::Link> SelectableText::links() const {
  QList<Link> found;
  for (QTextBlock block = doc_->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat format = fragment.charFormat();
      if (!format.isAnchor() || format.anchorHref().isEmpty()) continue;
      const int start = fragment.position();
      const int end = start + fragment.length();
      if (start >= textLength()) return found;
      if (!found.isEmpty() && found.last().end == start && found.last().href == format.anchorHref())
        found.last().end = end;
      else
        found.append({start, end, format.anchorHref()});
    }
  return found;
}

bool SelectableText::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Copying and selecting are the text's own while it has the focus.
    if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
      event->accept();
      return true;
    }
  }
  return QWidget::event(event);
}

void SelectableText::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  focusedLink_.clear();
  pressedLink_ = linkAt(event->position().toPoint());
  byWords_ = false;
  if (flags_ & Qt::TextSelectableByMouse) {
    const int at = positionAt(event->position().toPoint());
    selecting_ = true;
    select(event->modifiers() & Qt::ShiftModifier ? anchor_ : at, at);
  } else {
    select(0, 0);
  }
  event->accept();
}

void SelectableText::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !(flags_ & Qt::TextSelectableByMouse)) {
    QWidget::mouseDoubleClickEvent(event);
    return;
  }
  QTextCursor cursor(doc_);
  cursor.setPosition(positionAt(event->position().toPoint()));
  cursor.select(QTextCursor::WordUnderCursor);
  wordStart_ = std::min(cursor.selectionStart(), textLength());
  wordEnd_ = std::min(cursor.selectionEnd(), textLength());
  byWords_ = true;
  selecting_ = true;
  pressedLink_.clear();
  select(wordStart_, wordEnd_);
  event->accept();
}

void SelectableText::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (selecting_ && (event->buttons() & Qt::LeftButton)) {
    int at = positionAt(point);
    int anchor = anchor_;
    if (byWords_) {
      // After a double click the selection grows by whole words.
      QTextCursor cursor(doc_);
      cursor.setPosition(at);
      cursor.select(QTextCursor::WordUnderCursor);
      const bool forward = at >= wordStart_;
      anchor = forward ? wordStart_ : wordEnd_;
      at = forward ? std::max(wordEnd_, std::min(cursor.selectionEnd(), textLength())) : cursor.selectionStart();
    }
    if (at != anchor) pressedLink_.clear();  // a drag selects; it opens nothing
    select(anchor, at);
    event->accept();
    return;
  }
  const QString link = linkAt(point);
  if (link != hoveredLink_) {
    hoveredLink_ = link;
    if (!link.isEmpty())
      setCursor(Qt::PointingHandCursor);
    else if (flags_ & Qt::TextSelectableByMouse)
      setCursor(Qt::IBeamCursor);
    else
      unsetCursor();
    emit linkHovered(link);
  }
  QWidget::mouseMoveEvent(event);
}

void SelectableText::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  selecting_ = false;
  const QString link = std::exchange(pressedLink_, QString());
  shareSelection();
  if (!link.isEmpty() && !hasSelectedText() && linkAt(event->position().toPoint()) == link) emit linkActivated(link);
  event->accept();
}

void SelectableText::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    copy();
    return;
  }
  if (event->matches(QKeySequence::SelectAll) && (flags_ & Qt::TextSelectableByKeyboard)) {
    focusedLink_.clear();
    select(0, textLength());
    return;
  }
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
      !focusedLink_.isEmpty()) {
    emit linkActivated(focusedLink_);
    return;
  }
  if (flags_ & Qt::TextSelectableByKeyboard) {
    struct Move {
      QKeySequence::StandardKey key;
      QTextCursor::MoveOperation operation;
      bool keep;
    };
    static const Move moves[] = {
        {QKeySequence::MoveToNextChar, QTextCursor::Right, false},
        {QKeySequence::MoveToPreviousChar, QTextCursor::Left, false},
        {QKeySequence::MoveToNextWord, QTextCursor::WordRight, false},
        {QKeySequence::MoveToPreviousWord, QTextCursor::WordLeft, false},
        {QKeySequence::MoveToNextLine, QTextCursor::Down, false},
        {QKeySequence::MoveToPreviousLine, QTextCursor::Up, false},
        {QKeySequence::MoveToStartOfLine, QTextCursor::StartOfLine, false},
        {QKeySequence::MoveToEndOfLine, QTextCursor::EndOfLine, false},
        {QKeySequence::MoveToStartOfDocument, QTextCursor::Start, false},
        {QKeySequence::MoveToEndOfDocument, QTextCursor::End, false},
        {QKeySequence::SelectNextChar, QTextCursor::Right, true},
        {QKeySequence::SelectPreviousChar, QTextCursor::Left, true},
        {QKeySequence::SelectNextWord, QTextCursor::WordRight, true},
        {QKeySequence::SelectPreviousWord, QTextCursor::WordLeft, true},
        {QKeySequence::SelectNextLine, QTextCursor::Down, true},
        {QKeySequence::SelectPreviousLine, QTextCursor::Up, true},
        {QKeySequence::SelectStartOfLine, QTextCursor::StartOfLine, true},
        {QKeySequence::SelectEndOfLine, QTextCursor::EndOfLine, true},
        {QKeySequence::SelectStartOfDocument, QTextCursor::Start, true},
        {QKeySequence::SelectEndOfDocument, QTextCursor::End, true},
    };
    for (const Move& move : moves) {
      if (!event->matches(move.key)) continue;
      layOutAt(width());
      QTextCursor cursor(doc_);
      cursor.setPosition(std::clamp(anchor_, 0, textLength()));
      cursor.setPosition(std::clamp(position_, 0, textLength()), QTextCursor::KeepAnchor);
      cursor.movePosition(move.operation, move.keep ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
      focusedLink_.clear();
      select(std::min(cursor.anchor(), textLength()), std::min(cursor.position(), textLength()));
      if (move.keep) shareSelection();
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

void SelectableText::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

void SelectableText::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  if (event->reason() != Qt::PopupFocusReason && !focusedLink_.isEmpty()) {
    focusedLink_.clear();
    select(position_, position_);
  }
  update();
}

bool SelectableText::focusNextPrevChild(bool next) {
  // Tab moves through the text's links (each shown selected) before it leaves the text.
  if ((flags_ & Qt::LinksAccessibleByKeyboard) && hasFocus()) {
    const QList<Link> all = links();
    const int current = focusedLink_.isEmpty() ? -1 : std::min(anchor_, position_);
    const Link* target = nullptr;
    if (next) {
      for (const Link& link : all)
        if (link.start > current) {
          target = &link;
          break;
        }
    } else if (current >= 0) {
      for (const Link& link : all)
        if (link.start < current) target = &link;
    }
    if (target) {
      focusedLink_ = target->href;
      select(target->start, std::min(target->end, textLength()));
      return true;
    }
    focusedLink_.clear();
  }
  return QWidget::focusNextPrevChild(next);
}

void SelectableText::contextMenuEvent(QContextMenuEvent* event) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* copyAction = menu->addAction(QStringLiteral("Copy"), this, [this] { copy(); });
  copyAction->setShortcut(QKeySequence::Copy);
  QAction* all = menu->addAction(QStringLiteral("Select all"), this, [this] { setSelection(0, textLength()); });
  all->setShortcut(QKeySequence::SelectAll);
  menu->popup(event->globalPos());
  event->accept();
}

}  // namespace vemba
#include "moc_selectable_text.cpp"
