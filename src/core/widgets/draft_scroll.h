#pragma once

#include <QScrollArea>

namespace vemba {

// A long draft in a box at most `maxHeight` high: as tall as its content below that, scrolling with
// an always visible scrollbar above it.
class DraftScroll : public QScrollArea {
  Q_OBJECT
public:
  explicit DraftScroll(QWidget* child, int maxHeight = 240, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  int contentHeight(int width) const;
  int maxHeight_;
};

}  // namespace vemba
