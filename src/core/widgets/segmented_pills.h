#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace vemba {

class AnimationController;

// Equal-width segments on a track; the selected one is raised on a card.
class SegmentedPills : public QWidget {
  Q_OBJECT
public:
  SegmentedPills(QStringList labels, int selectedIndex, std::function<void(int)> onSelect, QList<int> counts = {},
                 QWidget* parent = nullptr);

  static constexpr int kFadeMs = 180;

  int selectedIndex() const { return selected_; }
  void setSelectedIndex(int index);
  // Whether segment i shows a count badge.
  bool showsBadge(int index) const;
  QRectF segmentRect(int index) const;

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  int segmentAt(const QPointF& point) const;

  QStringList labels_;
  int selected_;
  std::function<void(int)> onSelect_;
  QList<int> counts_;
  QList<qreal> raised_;  // how far each segment's card has faded in
  QList<qreal> from_;
  AnimationController* fade_;
  int pressed_ = -1;
};

}  // namespace vemba
