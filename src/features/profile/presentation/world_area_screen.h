#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QSet>

#include <memory>
#include <optional>

#include "core/container/watcher.h"
#include "features/profile/domain/world.h"

class QVBoxLayout;

namespace vemba {

class AnimationController;
class Router;

// One learning unit ("world-unit-" + its position): topic, statement, what it makes the assistant do,
// its confidence, and, when it has evidence, the memories behind it, shown and hidden by a click,
// Enter or Space (180 ms). A card made again for a unit scrolled back into view starts as it was left.
class WorldUnitCard : public QAbstractButton {
  Q_OBJECT
public:
  WorldUnitCard(const LearningUnit& unit, bool expanded = false, QWidget* parent = nullptr);
  bool expanded() const { return expanded_; }
  bool expandable() const { return !unit_.memories.isEmpty(); }
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

signals:
  void expandedChanged(bool expanded);

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void toggle();
  void follow(qreal value);

  LearningUnit unit_;
  bool expanded_ = false;
  QWidget* arrow_ = nullptr;
  QWidget* evidence_ = nullptr;
  AnimationController* motion_ = nullptr;
};

// "/inputs/world/<key>": one life area with its learning units, following worldProvider.
class WorldAreaScreen : public QWidget {
  Q_OBJECT
public:
  WorldAreaScreen(Container& container, Router* router, QString areaKey, QWidget* parent = nullptr);
  QString areaKey() const { return key_; }

private:
  void rebuild();
  void refresh();

  QPointer<Router> router_;
  QString key_;
  Watcher watcher_;
  QVBoxLayout* column_ = nullptr;
  QWidget* body_ = nullptr;
  std::optional<WorldArea> shown_;
  std::shared_ptr<QSet<int>> opened_;  // the units shown expanded, by position
  int state_ = -1;  // what the body shows: 0 loading, 1 error, 2 empty, 3 the area
};

}  // namespace vemba
