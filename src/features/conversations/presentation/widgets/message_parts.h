#pragma once

#include <QAbstractButton>
#include <QDateTime>
#include <QLabel>
#include <QUrl>
#include <QWidget>

#include <functional>

#include "core/design/text_style.h"
#include "core/ui/kept_per_width.h"
#include "core/widgets/color_role.h"
#include "features/conversations/domain/media_ref.h"

class QGraphicsOpacityEffect;
class QTextDocument;
class QTextDocumentFragment;
class QLayout;

namespace vemba {

// A layout's height at a width, whether or not its items trade height for width.
int layoutHeightFor(const QLayout* layout, int width);

// Lays one child in its width: at most `fraction` of the row (and `maxWidth` when set), no wider than
// the child wants unless it expands, placed by `alignment`. Bubbles size against the content column
// this way, never against the window.
class FractionBox : public QWidget {
  Q_OBJECT
public:
  FractionBox(QWidget* child, qreal fraction, int maxWidth, Qt::Alignment alignment, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }
  int childWidthFor(int width) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

private:
  QWidget* child_;
  qreal fraction_;
  int maxWidth_;
  Qt::Alignment alignment_;
};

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

// A design icon in a palette colour, `size` square. Object name "icon-" + the icon's name.
class IconGlyph : public QWidget {
  Q_OBJECT
public:
  IconGlyph(QString name, ColorRole color, int size, QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString name_;
  ColorRole color_;
};

// The "YOU" tile with the user's answer under a task card. Object name "task-reply-tile".
QWidget* taskReplyTile(const QString& answer);

// A rounded box on a palette fill around one child; optionally dimmed to 0.7 (a send in flight).
class BubbleBox : public QWidget {
  Q_OBJECT
public:
  BubbleBox(QWidget* child, ColorRole fill, qreal radius, QMargins padding, QWidget* parent = nullptr);
  void setDimmed(bool dimmed);
  qreal opacity() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  ColorRole fill_;
  qreal radius_;
  QGraphicsOpacityEffect* effect_ = nullptr;
};

// When a message was sent: its clock label, small, muted, at 70 % opacity.
class SentAt : public QWidget {
  Q_OBJECT
public:
  explicit SentAt(const QDateTime& time, QWidget* parent = nullptr);
  QString text() const { return text_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString text_;
};

// A microphone and pulsing dots: a voice note whose words are still coming.
class VoiceNoteDots : public QWidget {
  Q_OBJECT
public:
  explicit VoiceNoteDots(QColor color, QWidget* parent = nullptr);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QColor color_;
};

// "Not sent. Tap to retry" with a refresh icon.
class RetryLine : public QAbstractButton {
  Q_OBJECT
public:
  explicit RetryLine(std::function<void()> onTap, QWidget* parent = nullptr);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
};

// Stand-in for the media thumbnails of attachments until the media views land: one tile per file
// (a picture or document mark and the file name), `tile` pixels square.
class MediaTiles : public QWidget {
  Q_OBJECT
public:
  MediaTiles(QList<MediaRef> media, int tile, QWidget* parent = nullptr);
  const QList<MediaRef>& media() const { return media_; }
  void setDimmed(bool dimmed);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QList<MediaRef> media_;
  int tile_;
  bool dimmed_ = false;
};

// An outlined stadium chip for a link in a message: its short label, the full address on hover and for
// assistive technology; a click opens the address through the link rules.
class LinkChip : public QAbstractButton {
  Q_OBJECT
public:
  static constexpr int kMaxWidth = 220;
  explicit LinkChip(QUrl url, QWidget* parent = nullptr);
  const QUrl& url() const { return url_; }
  QString label() const { return label_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QUrl url_;
  QString label_;
};

// The name (upper case, letter-spaced) and the delivery status of a group message.
class GroupNameRow : public QWidget {
  Q_OBJECT
public:
  GroupNameRow(QString name, QString status, QWidget* parent = nullptr);
  QString name() const { return name_; }
  QString status() const { return status_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString name_;
  QString status_;
};

}  // namespace vemba
