#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAbstractButton;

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
  void setCounts(QList<int> counts);
  // Each segment also becomes a tab that Tab reaches and a screen reader reads (its label and count,
  // selected or not); Enter, Space or a click chooses it, the arrow keys choose its neighbours.
  void enableKeyboardTabs();
  // The segment's tab (enableKeyboardTabs), or nullptr.
  QAbstractButton* tab(int index) const;
  // Whether segment i shows a count badge.
  bool showsBadge(int index) const;
  QRectF segmentRect(int index) const;

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  int segmentAt(const QPointF& point) const;
  void describeTabs();

  QStringList labels_;
  int selected_;
  std::function<void(int)> onSelect_;
  QList<int> counts_;
  QList<qreal> raised_;  // how far each segment's card has faded in
  QList<qreal> from_;
  AnimationController* fade_;
  int pressed_ = -1;
  QList<QAbstractButton*> tabs_;
};

}  // namespace vemba
