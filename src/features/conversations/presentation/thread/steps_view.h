#pragma once

#include <QList>
#include <QWidget>

#include <functional>

#include "features/tasks/domain/task_texts.h"

namespace vemba {

// What the thread hands the view of one run of activity messages.
struct StepsInput {
  QList<TimelineEntry> entries;
  bool live = false;     // the assistant still works on this run
  bool waiting = false;  // live, and waiting for the user
  // Kept by the thread per run, since its rows are reused for other entries.
  bool expanded = false;
  std::function<void(bool)> onExpanded;
};

// The view of a run of steps. The tasks' folder provides it (StepsViewRegistration); the thread only
// places it.
class StepsView : public QWidget {
  Q_OBJECT
public:
  using QWidget::QWidget;
  virtual void setSteps(const StepsInput& input) = 0;
};

struct StepsViews {
  using Make = StepsView* (*)(QWidget* parent);
  // None until a feature registers its view; the thread then shows nothing for a run.
  static Make& registered();
};

// `const StepsViewRegistration stepsView(&makeMyView);` in the providing feature's own .cpp.
struct StepsViewRegistration {
  explicit StepsViewRegistration(StepsViews::Make make) { StepsViews::registered() = make; }
};

}  // namespace vemba
