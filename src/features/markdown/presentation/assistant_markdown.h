#pragma once

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

#include "core/design/text_style.h"
#include "features/markdown/domain/markdown_reading.h"

class QTextDocument;
class QVBoxLayout;

namespace vemba {

class SelectableText;

// The one markdown view of assistant-written text: readable markdown, selectable, links through the
// link rules, pictures as MarkdownImage (a picture wrapped in a link opens the link). Each block is its
// own label; a drag selects across them, and Copy takes the blocks' selections together.
class AssistantMarkdown : public QWidget {
  Q_OBJECT
public:
  AssistantMarkdown(QString markdown, TextStyle base, QWidget* parent = nullptr);
  ~AssistantMarkdown() override;
  void setMarkdown(const QString& markdown);
  // The text as shown (readableMarkdown of the input).
  const QString& shown() const { return shown_; }
  // Image address -> link target, for pictures wrapped in a link.
  const QHash<QString, QUrl>& linkedImages() const { return linked_; }

  // Characters rendered in one turn at most: a longer text is shown block by block over several turns,
  // so no turn lays out more than this.
  static constexpr qsizetype kCharsPerTurn = 24 * 1024;
  // Blocks are cut to about this size: each label lays out a bounded text.
  static constexpr qsizetype kMaxBlockChars = 4096;
  // A longer text is read (made readable, cut into blocks) on a worker, its beginning shown meanwhile:
  // reading takes about a millisecond per 10,000 characters.
  static constexpr qsizetype kReadOnUiThread = 256 * 1024;

  // HTML of one markdown piece in the current palette (tests read what a piece renders to).
  static QString renderHtml(const QString& markdown, const TextStyle& base, const QWidget* context);
  // The same piece as the document a block shows.
  static std::unique_ptr<QTextDocument> renderDocument(const QString& markdown, const TextStyle& base,
                                                       const QWidget* context);

  // Blocks rendered so far: a growing reply renders only the block that changed.
  quint64 renderCount() const { return renders_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return QSize(0, 0); }
  int heightForWidth(int width) const override;

  // The selected text of every block in reading order, a blank line between blocks.
  QString selectedText() const;
  // The block labels in reading order.
  QList<SelectableText*> labels() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  void take(MarkdownRead reading);
  void rebuild();
  // Reads the text on a worker and shows what it reads when it comes back.
  void readAway();
  // Shows the pieces up to the characters allowed so far; the rest follows turn by turn.
  void place(bool restyled);
  void restyle();
  void clearSelections(const SelectableText* except);
  // Selects from the pressed label's anchor to the text under `pointer` (in this widget).
  void selectTo(const QList<SelectableText*>& all, int to, QPoint pointer);
  int selectedBlocks() const;
  void copySelection() const;
  SelectableText* makeLabel(std::unique_ptr<QTextDocument> text, QWidget* parent);
  std::unique_ptr<QTextDocument> render(const QString& source, bool quote);

  QString input_;
  QString readFrom_;  // the input that pieces_ were read from
  bool readOnce_ = false;
  bool reading_ = false;
  QString shown_;
  TextStyle base_;
  QHash<QString, QUrl> linked_;
  QVBoxLayout* column_;
  QList<MarkdownPiece> pieces_;
  MarkdownResume resume_;  // where reading the text on from here starts
  QString tail_;  // follows every block's source: the link definitions of the whole text
  qsizetype allowed_;
  bool continuing_ = false;
  bool darkShown_ = false;
  quint64 renders_ = 0;
  std::unique_ptr<QTextDocument> plainLook_;  // a plain paragraph as rendered, in the colour below
  QColor plainInk_;
  // The label a left press went into keeps the mouse; its moves drive a selection across blocks.
  QPointer<SelectableText> pressed_;
  int pressedAt_ = 0;
  bool spanning_ = false;
};

}  // namespace vemba
