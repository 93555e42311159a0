#pragma once

#include <QMargins>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/design/text_style.h"

class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QSpacerItem;

namespace vemba {

// The standard modal sheet: a 52-high header (drag handle, close button "sheet-close") over the
// caller's content in a scrolling area padded 20 left, right and bottom. Completes with the value it
// was closed with, or nothing when dismissed (the close button, Escape, a click beside it).
QCoro::Task<std::optional<QVariant>> showVembaSheet(const QWidget* context, std::function<QWidget*()> content,
                                                    bool handle = true);

// The sheet's frame around its content (also what showVembaSheet puts in the overlay).
class VembaSheet : public QWidget {
  Q_OBJECT
public:
  VembaSheet(QWidget* content, bool handle, QWidget* parent = nullptr);
  QWidget* content() const { return content_; }
  bool hasHandle() const { return handle_; }
  QScrollArea* scroll() const { return scroll_; }
  static constexpr int headerHeight = 52;

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QWidget* content_;
  QScrollArea* scroll_;
  bool handle_;
};

// Insets of a page's scrolling content under the floating menu button: 20 at the sides, the button's
// clearance (12) on top, the bottom room (32 by default) below. The desktop has no safe areas.
QMargins pagePadding(const QWidget* context, int bottomRoom = 32);

// An empty widget of a fixed height, for the gaps between a column's parts.
QWidget* verticalGap(int height, QWidget* parent);
// A spacer of a layout given a new size (its size policies kept); the layout is invalidated only when the
// size changes. A gap that comes and goes as a spacer costs no widget to build and style.
void resizeGap(QLayout* layout, QSpacerItem* gap, int width, int height);

// The page title: ink, the size and weight given, line height 1.15, letter spacing as given, else -0.8
// from size 34 and -0.6 below.
TextStyle pageTitleStyle(const QWidget* context, qreal size, std::optional<qreal> letterSpacing = std::nullopt,
                         int weight = 500);

// A tappable row: leading view, title over an optional subtitle (both one line), trailing view or a
// chevron. A click, Enter or Space taps it.
class LinkRow : public QWidget {
  Q_OBJECT
public:
  LinkRow(QString title, QString subtitle, std::function<void()> onTap, QWidget* leading = nullptr,
          QWidget* trailing = nullptr, QWidget* parent = nullptr);
  QString title() const { return title_; }
  bool showsSubtitle() const { return !subtitle_.isEmpty(); }

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  QString title_;
  QString subtitle_;
  std::function<void()> onTap_;
  QWidget* leading_;
  QWidget* trailing_;
  bool hovered_ = false;
};

// The app's text field: an optional small-caps label over a box in `secondary`, fully rounded for one
// line and radius 20 for more. A growing field of several lines is as tall as its text, wrapped lines
// counted, between `minLines` and `maxLines`; past that it scrolls.
class VembaField : public QWidget {
  Q_OBJECT
public:
  struct Options {
    QString hint;
    std::optional<QString> label;
    int minLines = 1;
    int maxLines = 1;
    // Several lines: as tall as the text between minLines and maxLines (else a box of maxLines).
    bool grows = false;
    QString key;
    std::function<void(const QString&)> onChanged;
    std::function<void(const QString&)> onSubmitted;
    bool autofocus = false;
  };
  explicit VembaField(Options options, QWidget* parent = nullptr);

  QString text() const;
  void setText(const QString& text);
  bool isPill() const { return options_.maxLines < 2; }
  qreal boxRadius() const { return isPill() ? 999 : 20; }
  QWidget* editor() const { return editor_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void fitLines();

  Options options_;
  QWidget* box_ = nullptr;
  QWidget* editor_ = nullptr;
};

}  // namespace vemba
