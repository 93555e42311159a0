#pragma once

#include <QHash>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/design/text_style.h"
#include "features/conversations/domain/message.h"

class QVBoxLayout;

namespace vemba {

class SelectableText;

// The view of a card message; may return nullptr (nothing is drawn then). `busy`: the thread is
// resolving this card (its choice buttons are disabled).
using CardBuilder = std::function<QWidget*(const Message&, bool busy, QWidget* parent)>;
// What "Not sent. Tap to retry" does with the failed message.
using RetryAction = std::function<void(const Message&)>;

// The one markdown view of assistant-written text: readable markdown, selectable, links through the
// link rules, pictures as MarkdownImage (a picture wrapped in a link opens the link). Each block is its
// own label; a drag selects across them, and Copy takes the blocks' selections together.
class AssistantMarkdown : public QWidget {
  Q_OBJECT
public:
  AssistantMarkdown(QString markdown, TextStyle base, QWidget* parent = nullptr);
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

  // HTML of one markdown piece in the current palette (tests read what a piece renders to).
  static QString renderHtml(const QString& markdown, const TextStyle& base, const QWidget* context);

  // Blocks rendered to HTML so far: a growing reply renders only the block that changed.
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
  struct Piece {
    enum class Kind { text, quote, image } kind = Kind::text;
    QStringList blocks;  // markdown: the blocks of a text run, or the one quote
    QUrl image;
    QString alt;
    std::optional<QUrl> target;
  };
  void rebuild();
  // Shows the pieces up to the characters allowed so far; the rest follows turn by turn.
  void place(bool restyled);
  void restyle();
  void clearSelections(const SelectableText* except);
  // Selects from the pressed label's anchor to the text under `pointer` (in this widget).
  void selectTo(const QList<SelectableText*>& all, int to, QPoint pointer);
  int selectedBlocks() const;
  void copySelection() const;
  SelectableText* makeLabel(const QString& html, QWidget* parent);
  QString render(const QString& source, bool quote);

  QString input_;
  QString shown_;
  TextStyle base_;
  QHash<QString, QUrl> linked_;
  QVBoxLayout* column_;
  QList<Piece> pieces_;
  QString tail_;  // follows every block's source: the link definitions of the whole text
  qsizetype allowed_;
  bool continuing_ = false;
  bool darkShown_ = false;
  quint64 renders_ = 0;
  // The label a left press went into keeps the mouse; its moves drive a selection across blocks.
  QPointer<SelectableText> pressed_;
  int pressedAt_ = 0;
  bool spanning_ = false;
};

// Shared by both layouts: a message drawn by role, rebuilt in place when the message changes.
class MessageViewBase : public QWidget {
  Q_OBJECT
public:
  // Rebuilds in place when the message or the busy flag changed; nothing to do when both are equal.
  void setMessage(const Message& message, bool busy = false);
  const Message& message() const { return message_; }
  bool busy() const { return busy_; }
  // Draws nothing at all (blank assistant text without media, an empty system line, no card view).
  bool isBlank() const { return blank_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return QSize(0, 0); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

protected:
  MessageViewBase(CardBuilder cards, RetryAction retry, QWidget* parent);
  // Fills the column for the message; returns false when nothing is drawn.
  virtual bool build(QVBoxLayout* column) = 0;
  // Whether a change of text alone can go straight into the markdown.
  virtual bool growsInPlace(const Message&, const Message&) const { return true; }
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  void retry();

  CardBuilder cards_;
  RetryAction retry_;
  Message message_;
  bool busy_ = false;
  // The markdown of the text, when build() drew one: streamed text only grows it.
  AssistantMarkdown* markdown_ = nullptr;

private:
  void rebuild();
  QWidget* content_ = nullptr;
  bool blank_ = true;
  bool built_ = false;
};

// The chat layout: the user's bubble at the right, assistant text at the left, activity lines,
// system notes, and cards at most 520 wide. Object name "message-<id>".
class MessageView : public MessageViewBase {
  Q_OBJECT
public:
  MessageView(CardBuilder cards, RetryAction retry, QWidget* parent = nullptr);

protected:
  bool build(QVBoxLayout* column) override;
};

// The group (intent) layout: a name row over every message, bubbles alike for both sides, links as
// chips. Object name "message-<id>".
class GroupMessageView : public MessageViewBase {
  Q_OBJECT
public:
  GroupMessageView(CardBuilder cards, RetryAction retry, QWidget* parent = nullptr);
  // "Sending…", the clock label, or "Not sent".
  static QString statusText(const Message& message);

protected:
  bool build(QVBoxLayout* column) override;
  // The link chips follow the text.
  bool growsInPlace(const Message& before, const Message& after) const override;
};

}  // namespace vemba
