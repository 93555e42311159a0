#pragma once

#include <QTextCharFormat>
#include <QWidget>

#include <memory>
#include <vector>

#include "core/design/text_style.h"
#include "core/ui/kept_per_width.h"
#include "core/widgets/color_role.h"

class QTextDocument;
class QTextDocumentFragment;

namespace vemba {

// A one-paragraph document in the formats of `like`'s first paragraph (its first character's), holding
// `text`: the same document as `like` would be with that text, made without reading or styling anything.
std::unique_ptr<QTextDocument> paragraphLike(const QTextDocument& like, const QString& text);

// Selectable, wrapping text (plain, HTML or a document styled by its owner) whose preferred width is its
// unwrapped width, so a bubble fits short text and wraps long text. Text colour comes from the style's
// palette role. The widget lays its one document out per width and paints it directly: no label parses
// the text again. It selects by mouse and keyboard, copies, and opens links by click, Tab and Enter.
class SelectableText : public QWidget {
  Q_OBJECT
public:
  SelectableText(QString text, Qt::TextFormat format, TextStyle style, ColorRole color, QWidget* parent = nullptr);
  // Shows a document handed over as setContent(document) would (null: nothing), laid out when first asked
  // at `width` when that is known (the width it will most likely get, as expectWidth); no empty text is
  // made and dropped first.
  SelectableText(std::unique_ptr<QTextDocument> document, int width, TextStyle style, QWidget* parent);
  ~SelectableText() override;
  // Plain text or HTML, as the format given at construction.
  void setContent(const QString& text);
  // Shows a document as it is (its fonts and colours are its own): the markdown view styles its blocks
  // once and hands them over, so nothing is rendered to HTML and parsed again. Null shows nothing.
  void setContent(std::unique_ptr<QTextDocument> document);
  // A handed-over document that grows by `more` at its end, in the format of its last character: the
  // same as handing over the document with that text, without parsing or styling it again. Its lines
  // above the change are left as painted when it is growing.
  void append(const QString& more);
  // The text as given, or the HTML of a document handed over (made when asked).
  QString text() const;
  Qt::TextFormat textFormat() const { return format_; }

  void setTextInteractionFlags(Qt::TextInteractionFlags flags);
  Qt::TextInteractionFlags textInteractionFlags() const { return flags_; }
  // As a label counts: positions in the document, `length` characters from `start`.
  void setSelection(int start, int length);
  bool hasSelectedText() const { return anchor_ != position_; }
  // The selected text (paragraphs separated by U+2029, as a text cursor gives it).
  QString selectedText() const;
  // Where the selection starts, -1 when nothing is selected.
  int selectionStart() const;
  // Where the text cursor stands (the moving end of the selection).
  int cursorPosition() const { return position_; }
  // How the character at `position` is styled (bold, italic, a link), for assistive technology.
  QTextCharFormat formatAt(int position) const;
  // The document shown (read by assistive technology; the widget keeps it).
  const QTextDocument* document() const { return doc_; }

  // The unwrapped width of the text.
  int naturalWidth() const;
  // The text's height at a width before rounding to whole pixels, as it would stand inside a longer
  // document (remembered for the last few widths).
  qreal exactHeightForWidth(int width) const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // Where the character at a text position is painted in the widget (empty past the text).
  QRectF characterBox(int position) const;
  // Where the marker ("1.", "•") of the list item whose block starts at `blockPosition` is painted;
  // empty when the block is no list item.
  QRectF markerBox(int blockPosition) const;
  // The text position (as setSelection counts) nearest to a point of the widget.
  int positionAt(const QPoint& point) const;
  // The position after the last character.
  int textLength() const;
  // What is selected, with its formats.
  QTextDocumentFragment selectedFragment() const;
  // The text as shown, as plain text.
  QString plainText() const;
  // Where the lines of a one-paragraph text begin at a width (empty for any other text).
  QList<int> lineStarts(int width) const;
  // Shows the text only up to the line that begins at `position` (-1: all of it): the widget then ends
  // where that line would begin, and selects and copies only what it shows.
  void setShownUntil(int position);
  int shownUntil() const { return shownUntil_; }
  // The text carries on the paragraph of the one above it (a long paragraph cut where a line begins):
  // it stands where that line would and joins it with a space when copied.
  void setContinues(bool continues) { continues_ = continues; }
  bool continues() const { return continues_; }
  // The room above the text's first line (its first block's top margin).
  qreal leadingMargin() const;
  // The width the text is likely to be laid out at first (a new block of a run as wide as the run).
  void expectWidth(int width);
  // The text is given again and again as it grows (the last block of a streamed reply): its layout keeps
  // the glyphs it shaped, so painting it does not shape them again, and a change repaints it only from the
  // line above the change.
  void setGrowing(bool growing);
  // The widths the text (any it was given) has been laid out at, one by one: a text shown at one width is
  // laid out once.
  quint64 layoutCount() const { return layouts_; }

signals:
  void linkActivated(const QString& link);
  void linkHovered(const QString& link);

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  // Copy (the selection, else all of the text) and Select all, whatever the text's format.
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  struct Link {
    int start, end;
    QString href;
  };
  void init(const TextStyle& style);
  void recolor();
  void adopt(QTextDocument* document);
  // What a new text resets (selection, links, measures) and repaints: all of it, or from `changedY` down.
  void changed(int changedY);
  void layOutAt(qreal width) const;
  // A growing paragraph keeps the lines it has laid out: its text (`doc_`, not laid out meanwhile) is
  // painted and measured from pieces, each laid out once and shown up to the line the next one starts
  // with; only the last one takes the new words. Anything else that asks for the layout lays the whole
  // text out again as one (`unsegment`).
  struct Segment {
    std::unique_ptr<QTextDocument> doc;
    int start = 0;       // where its text begins in doc_
    int shownEnd = -1;   // in its own text, where the next piece takes over (-1: the last piece)
    qreal offset = 0;    // added to its lines' y to stand where doc_'s lines would
  };
  bool segmented() const { return !segments_.empty(); }
  // `linesKept`: the lines above the last one were left as laid out (the text goes on from its start).
  bool appendKeepingLines(const QString& more, bool* linesKept);
  void placeLastSegment();
  void unsegment(qreal width) const;
  qreal segmentedHeight() const;
  // The top of the shown line holding `position` and of the line above it (-1: none), in the text's own
  // coordinates, from whichever layout the text has.
  bool lineTops(int position, qreal* top, qreal* above) const;
  qreal docHeight() const;
  void countLayout() const;
  void keepGlyphs(bool keep);
  void holdGlyphs();
  // Where the shown text starts to differ from `next` (the text that grows to it), in pixels from the
  // top; -1 when all of it may change.
  int firstChangedY(const QTextDocument* next) const;
  // The same from the first changed position `same` (the text up to it stays); `fromItsLine`: from the top of
  // the line holding it, for when the lines above are known to stay.
  int firstChangedY(int same, bool nextHasTables, bool fromItsLine = false) const;
  qreal textTop() const;
  QString linkAt(const QPoint& point) const;
  QList<Link> links() const;
  void select(int anchor, int position);
  void nameByWhatShows();
  void copy() const;
  void shareSelection() const;

  Qt::TextFormat format_;
  QString source_;
  bool handedOver_ = false;
  mutable int natural_ = -1;
  ColorRole color_;
  QTextDocument* doc_ = nullptr;  // a child: laid out, measured and painted
  mutable std::vector<Segment> segments_;
  int segmentWidth_ = 0;
  mutable KeptPerWidth<qreal, 3> heights_;
  mutable quint64 layouts_ = 0;
  int shownUntil_ = -1;
  bool continues_ = false;
  bool growing_ = false;
  bool holding_ = false;  // among the texts painted last, which keep their glyphs
  qreal paintedTop_ = -1;  // where the text stood when last painted
  Qt::TextInteractionFlags flags_;
  int anchor_ = 0;
  int position_ = 0;
  QString pressedLink_;
  QString hoveredLink_;
  QString focusedLink_;
  bool selecting_ = false;
  bool byWords_ = false;
  int wordStart_ = 0, wordEnd_ = 0;
};

}  // namespace vemba
