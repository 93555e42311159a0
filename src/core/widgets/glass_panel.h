#pragma once

#include <QWidget>

#include <functional>
#include <optional>

namespace vemba {

// A glass surface (lighter blur than GlassBox) that can be tapped or long-pressed; long press
// is the context-menu gesture on the desktop.
class GlassPanel : public QWidget {
  Q_OBJECT
public:
  GlassPanel(QWidget* child, std::optional<QMargins> padding, qreal cornerRadius, std::function<void()> onTap = {},
             std::function<void()> onLongPress = {}, QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  static constexpr qreal blur = 18;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  bool reacts() const { return bool(onTap_) || bool(onLongPress_); }

  QWidget* child_;
  qreal radius_;
  std::function<void()> onTap_, onLongPress_;
  bool pressed_ = false;
  bool hovered_ = false;
};

}  // namespace vemba
