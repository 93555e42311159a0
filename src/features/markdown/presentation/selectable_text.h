#pragma once

#include <QLabel>
#include <QWidget>

#include "core/design/text_style.h"
#include "core/ui/kept_per_width.h"
#include "core/widgets/color_role.h"

class QTextDocument;
class QTextDocumentFragment;

namespace vemba {

// Selectable, wrapping text (plain or rich) whose preferred width is its unwrapped width, so a
// bubble fits short text and wraps long text. Text colour comes from the style's palette role.
class SelectableText : public QLabel {
  Q_OBJECT
public:
  SelectableText(QString text, Qt::TextFormat format, TextStyle style, ColorRole color, QWidget* parent = nullptr);
  ~SelectableText() override;
  void setContent(const QString& text);
  // The unwrapped width of the text.
  int naturalWidth() const { return natural_; }
  // The text's height at a width before rounding to whole pixels, as it would stand inside a longer
  // document (remembered for the last few widths).
  qreal exactHeightForWidth(int width) const;
  // As the label measures itself, from the remembered heights: the label's own measuring lays its
  // text out twice a call.
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The text position (as setSelection counts) nearest to a point of the label, placed as the label
  // places its text.
  int positionAt(const QPoint& point) const;
  // The position after the last character.
  int textLength() const;
  // What is selected, with its formats.
  QTextDocumentFragment selectedFragment() const;
  // The text laid out as the label shows it, as plain text.
  QString plainText() const;
  // Where the lines of a one-paragraph text begin at a width (empty for any other text).
  QList<int> lineStarts(int width) const;
  // Shows the text only up to the line that begins at `position` (-1: all of it): the label then ends
  // where that line would begin, and selects and copies only what it shows.
  void setShownUntil(int position);
  int shownUntil() const { return shownUntil_; }
  // The label carries on the paragraph of the label above it (a long paragraph cut where a line
  // begins): it stands where that line would and joins it with a space when copied.
  void setContinues(bool continues) { continues_ = continues; }
  bool continues() const { return continues_; }
  // The room above the text's first line (its first block's top margin).
  qreal leadingMargin() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Copy (the selection, else all of the text) and Select all, whatever the text's format.
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  void recolor();
  int natural_ = -1;
  ColorRole color_;
  QTextDocument* measure_ = nullptr;  // owned; not a child, which a label would take for its own
  mutable KeptPerWidth<qreal, 3> heights_;
  int shownUntil_ = -1;
  bool continues_ = false;
};

}  // namespace vemba
