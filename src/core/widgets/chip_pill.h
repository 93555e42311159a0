/*
 * Declares a chip button whose owner decides whether it is selected.
 */
#pragma once

#include <QAbstractButton>

#include <functional>

namespace vemba {

// A selectable stadium chip: card with a hairline, or primary when selected.
class ChipPill : public QAbstractButton {
  Q_OBJECT
public:
  explicit ChipPill(const QString& label, bool selected = false, std::function<void()> onTap = {},
                    QWidget* leading = nullptr, qreal fontSize = 13, QWidget* parent = nullptr);

  bool isSelected() const { return selected_; }
  // Updates the checked state and repaints without running the tap callback.
  void setSelected(bool selected);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  std::function<void()> onTap_;
  // May be null; otherwise the chip is its parent and so deletes it.
  QWidget* leading_;
  qreal fontSize_;
  // The checked state is kept equal to this after each click.
  bool selected_;
};

}  // namespace vemba
