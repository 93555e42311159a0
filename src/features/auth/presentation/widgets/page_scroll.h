#pragma once

#include <QMargins>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace vemba {

// A frameless, vertically scrolling page on the palette's background: `column()` takes the content,
// at most `maxWidth` wide and centred; with `centreVertically` the column sits in the middle of a page
// at least as tall as the window.
class PageScroll : public QWidget {
  Q_OBJECT
public:
  PageScroll(int maxWidth, QMargins padding, bool centreVertically, QWidget* parent = nullptr);
  QVBoxLayout* column() const { return column_; }
  QScrollArea* scroll() const { return scroll_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QScrollArea* scroll_;
  QVBoxLayout* column_;
};

// Fills `screen` with a full-width PageScroll and returns its column, padded by `padding`: the body of
// a screen that scrolls as one page.
QVBoxLayout* scrollingColumn(QWidget* screen, QMargins padding);

}  // namespace vemba
