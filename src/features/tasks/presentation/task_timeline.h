#pragma once

#include <QAbstractButton>
#include <QList>

#include <functional>
#include <optional>

#include "features/conversations/presentation/thread/steps_view.h"

class QVBoxLayout;

namespace vemba {

// One line that opens or folds the timeline: its icon, its text and, when given, "  ·  " and the action
// label. A tab stop pressed by click, Enter or Space. Object name "timeline-toggle".
class TimelineToggle : public QAbstractButton {
  Q_OBJECT
public:
  TimelineToggle(QString icon, QString text, QString action, QColor (*iconColor)(const QWidget*),
                 QWidget* parent = nullptr);
  QString action() const { return action_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  QString icon_;
  QString action_;
  QColor (*iconColor_)(const QWidget*);
};

// The assistant's steps of one run, oldest first. Live, it keeps the newest three in view with the current
// one pulsing (or paused while it waits for the user); finished with four or more, it folds into one line
// ("5 steps on Swiggy · Show"). Object name "task-timeline", one accessible group "Vemba’s steps".
class TaskTimeline : public StepsView {
  Q_OBJECT
public:
  static constexpr int kLiveWindow = 3;

  explicit TaskTimeline(QWidget* parent = nullptr);
  TaskTimeline(QList<TimelineEntry> entries, bool live, bool waiting, QWidget* parent = nullptr);

  void setSteps(const StepsInput& input) override;
  bool expanded() const { return input_.expanded; }
  // The rows shown, oldest first (their text) and the toggles, for tests.
  QStringList shownRows() const;
  QList<TimelineToggle*> toggles() const;

  // From the newest entry back: the first host named.
  static std::optional<QString> siteOfRun(const QList<TimelineEntry>& entries);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

private:
  void build();
  void setExpanded(bool expanded);

  StepsInput input_;
  bool built_ = false;
  QVBoxLayout* column_;
};

}  // namespace vemba
