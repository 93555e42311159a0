#pragma once

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "core/container/watcher.h"
#include "features/daymap/domain/day_map.h"

class QVBoxLayout;

namespace vemba {

class PageScroll;
class Router;

// "/day-map": one day at a time, its summary and timeline, with the day's controls and a way to tell
// the assistant about a plan. Left and Right move a day, Home or T goes to today, F5 loads the day again.
class DayMapScreen : public QWidget {
  Q_OBJECT
public:
  DayMapScreen(Container& container, Router* router, QWidget* parent = nullptr);

  QDate shownDate();
  // Moves the shown date (the time of day is not kept).
  void showDate(const QDate& date);
  void moveBy(int days);
  void jumpTo(int offset);
  void pickDate();
  void addToDay();
  void refresh();

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void rebuild();
  void rebuildDay(const QDate& date, const QDate& today);
  void fitEmpty();

  QPointer<Router> router_;
  Watcher watcher_;
  PageScroll* page_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QWidget* heading_ = nullptr;
  QList<QWidget*> jumps_;
  QWidget* slot_ = nullptr;
  QVBoxLayout* slotColumn_ = nullptr;
  QWidget* emptyFill_ = nullptr;
  QWidget* bottomBar_ = nullptr;
  // What the day's part shows: the date, 0 loading / 1 error / 2 a day, and the day.
  QDate shownDay_;
  int shownKind_ = -1;
  std::optional<DayMap> shownMap_;
};

}  // namespace vemba
