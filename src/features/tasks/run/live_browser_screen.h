#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/container/watcher.h"
#include "features/conversations/domain/message_list.h"
#include "features/tasks/data/tasks_api.h"

class QHBoxLayout;
class QStackedLayout;

namespace vemba {

class ZoomablePage;
class PaletteText;
class RunClock;
class Router;
class TakeoverBar;
class TaskInputQueue;
class TaskStateMark;

// Who has the assistant's browser now, from the newest human-check or takeover card of the thread:
// its task id while that card is pending.
struct HandOver {
  std::optional<QString> humanCheck;
  std::optional<QString> takeover;
  bool operator==(const HandOver&) const = default;
};
HandOver handOverOf(const MessageList& messages);

// A drag over the page as fractions of its size, as the server scrolls it: 400 px a page width, and
// the page moving against the drag at 900 px a page height, each within ±4000.
TaskInput scrollForDrag(double dx, double dy);

// The full-screen view of a conversation's browser: the newest frame as a page, the run's state, working
// time, site and current step, and while the assistant hands the browser over, the means to act on the
// page. It opens no thread state of its own: without an open thread it shows the conversation from the
// list and no hand-over.
class LiveBrowserScreen : public QWidget {
  Q_OBJECT
public:
  LiveBrowserScreen(Container& container, Router* router, QString conversationId, QWidget* parent = nullptr);

  // The page area's corners.
  static constexpr qreal kPageRadius = 20;

  const HandOver& handOver() const { return handOver_; }
  TaskInputQueue* queue() const { return queue_; }

protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void rebuild();
  void close();
  void tap(double x, double y);
  void drag(double dx, double dy);

  QString id_;
  QPointer<Router> router_;
  Watcher watcher_;
  std::shared_ptr<TasksApi> api_;
  TaskInputQueue* queue_;
  HandOver handOver_;

  PaletteText* title_;
  QWidget* liveBadge_;
  QStackedLayout* page_;
  QWidget* empty_;
  QWidget* mascot_ = nullptr;
  PaletteText* emptyText_;
  QPointer<ZoomablePage> surface_;
  bool tappable_ = false;
  bool draggable_ = false;
  PaletteText* checkNote_;
  QWidget* barSlot_;
  QPointer<TakeoverBar> bar_;
  TaskStateMark* mark_;
  PaletteText* stateLabel_;
  PaletteText* clockSep_;
  RunClock* clock_ = nullptr;
  QHBoxLayout* clockSlot_;
  std::optional<QString> clockTask_;
  PaletteText* hostSep_;
  PaletteText* host_;
  PaletteText* headline_;
  bool live_ = false;
};

}  // namespace vemba
