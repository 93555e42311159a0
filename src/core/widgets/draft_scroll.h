#pragma once

#include <QScrollArea>

namespace vemba {

// A scroll area no taller than maxHeight around a long draft: shorter content is exactly as tall as
// itself, longer content scrolls with its scroll bar in view. Object name "draft-scroll". It is a Tab stop
// (for the keyboard to scroll it) only while its content scrolls; give it an accessible name then.
class DraftScroll : public QScrollArea {
  Q_OBJECT
public:
  explicit DraftScroll(QWidget* child, int maxHeight = 240, QWidget* parent = nullptr);

  int maxHeight() const { return maxHeight_; }
  // Whether the content is taller than the area at this width.
  bool scrollsAt(int width) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  int contentHeightFor(int width) const;
  int maxHeight_;
};

}  // namespace vemba
