#pragma once

#include <QDateTime>
#include <QFont>
#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>

#include "core/async/clock.h"
#include "core/widgets/color_role.h"
#include "features/tasks/domain/browser_task.h"
#include "features/browser/domain/browser_frame.h"

namespace vemba {

class Container;
class PaletteText;

// A run's working time, counting each second while the run works. It never runs backwards: a new
// elapsed time below the one on show keeps counting from what is shown.
class RunClock : public QWidget {
  Q_OBJECT
public:
  RunClock(std::chrono::milliseconds elapsed, bool running, QFont font, ColorRole color, QWidget* parent = nullptr);
  ~RunClock() override;

  // New inputs; nothing happens when neither changed.
  void setInputs(std::chrono::milliseconds elapsed, bool running);
  // Starts over from `elapsed` (another task).
  void restart(std::chrono::milliseconds elapsed, bool running);
  std::chrono::milliseconds shown() const;
  QString text() const { return label(shown()); }

  // 0:07, 12:30, 1:02:05; a negative duration reads 0:00.
  static QString label(std::chrono::milliseconds duration);

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void startTicking();

  std::chrono::milliseconds elapsed_;
  bool running_;
  std::chrono::milliseconds base_;
  QDateTime baseAt_;
  QFont font_;
  ColorRole color_;
  TimerHandle ticker_;
};

// A 16 by 16 mark of a run's state: a pulsing dot while working, a pause circle while waiting, a loader
// while stopping, a check, a warning, a clock or a plain dot once finished.
class TaskStateMark : public QWidget {
  Q_OBJECT
public:
  explicit TaskStateMark(BrowseState state, QWidget* parent = nullptr);
  void setState(BrowseState state);
  BrowseState state() const { return state_; }
  QSize sizeHint() const override { return QSize(16, 16); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  BrowseState state_;
  QWidget* animated_ = nullptr;
};

// Rounded corners over a box's content: the parts of the four corners outside the rounding, painted in
// the colour behind the box (antialiased; a mask would cut them jagged). It covers its parent, ignores the
// mouse and keeps itself above its siblings as its parent resizes; raise() it after adding a sibling.
class RoundCorners : public QWidget {
public:
  RoundCorners(qreal radius, ColorRole behind, QWidget* parent);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  qreal radius_;
  ColorRole behind_;
};

enum class BrowserFrameSize { thumb, card };
int frameHeight(BrowserFrameSize size);

// The run's newest frame in a rounded box as wide as its space: the picture, else the browsing mascot
// while live or the waiting dots; the "LIVE" badge while live.
class BrowserFrameView : public QWidget {
  Q_OBJECT
public:
  BrowserFrameView(Container& container, std::optional<BrowserFrame> frame, BrowserFrameSize size, bool live,
                   QWidget* parent = nullptr);
  void show(const std::optional<BrowserFrame>& frame, BrowserFrameSize size, bool live);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return QSize(0, frameHeight(size_)); }
  bool isLive() const { return live_; }

  // The corners, drawn over the frame in the card's colour.
  static constexpr qreal kRadius = 14;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void place();

  Container& container_;
  std::optional<BrowserFrame> frame_;
  BrowserFrameSize size_;
  bool live_;
  QWidget* content_ = nullptr;
  QWidget* badge_ = nullptr;
  RoundCorners* corners_;
  bool hadFrame_ = false;
};

}  // namespace vemba
