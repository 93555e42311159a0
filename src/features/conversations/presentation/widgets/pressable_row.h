#pragma once

#include <QPoint>
#include <QWidget>

#include <functional>

namespace vemba {

// A list row that is clicked (or Enter/Space when focused) and offers a context menu (right click, the
// Menu key, Shift+F10): the desktop's form of tap and long press. It paints its own hover and press.
class PressableRow : public QWidget {
  Q_OBJECT
public:
  using OnMenu = std::function<void(QPoint globalPos)>;

  explicit PressableRow(QWidget* parent = nullptr);

  void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
  void setOnMenu(OnMenu onMenu) { onMenu_ = std::move(onMenu); }
  void tap();
  void openMenu(QPoint globalPos);

protected:
  bool hovered() const { return hovered_; }
  bool pressed() const { return pressed_; }
  // Paints the hover or press layer and the focus ring over a rounded rect.
  void paintStateLayer(class QPainter& painter, const QRectF& rect, qreal radius) const;

  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  std::function<void()> onTap_;
  OnMenu onMenu_;
  bool hovered_ = false;
  bool pressed_ = false;
};

}  // namespace vemba
