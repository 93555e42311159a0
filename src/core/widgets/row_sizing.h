#pragma once

#include <QWidget>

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

}  // namespace vemba
