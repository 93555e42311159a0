#pragma once

// Stand-ins at the edge of the browser run: what the run reads from the frame records, the narration
// rules and the frame views, which are being built beside it. Each line names what replaces it; nothing
// else of the run depends on how these are made.

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/container/container.h"
#include "features/conversations/domain/message_list.h"
#include "features/tasks/domain/browser_task.h"
#include "features/tasks/domain/payment_request.h"

namespace vemba {

// One screenshot of the assistant's browser, as the run shows it (the frame record's fields).
struct RunFrame {
  QString frameId;
  QString url;
  std::optional<QDateTime> at;
  std::optional<QString> taskId;
  std::optional<int> step;
  bool operator==(const RunFrame&) const = default;
};

// The conversation's newest frame (to be read from the frame entry).
extern const FamilyOf<StateProvider<std::optional<RunFrame>>, QString> runFrameProvider;
// Asks the server once for the newest frame while none is known (to be the one-shot frame fetch).
void askLatestFrame(Container& container, const QString& conversationId);

// The message that started the run: the newest user message (to be the narration's runRequestIndex).
int runRequestAt(const MessageList& messages);
// A step's narration (to be narrateTaskStep); none for steps not told.
std::optional<QString> narratedStep(const TaskStep& step);
// The last timeline entry's text of the run's activity (to be timelineEntries).
std::optional<QString> lastTimelineText(const QList<Message>& activity, const std::optional<TaskSnapshot>& snapshot);
// White space collapsed; cut at a word with "…" past `max` (to be trimAtWord).
QString trimmedAtWord(const QString& text, int max);

// A frame's picture at a width mode's size, keeping the last picture while a new one loads (to be the
// frame image). With no frame it shows the placeholder.
QWidget* makeFrameImage(const std::optional<RunFrame>& frame, QWidget* parent);
void setFrameImage(QWidget* image, const std::optional<RunFrame>& frame);
// The placeholder of a frame picture: the browsing mascot, or a broken picture.
QWidget* makeFramePlaceholder(bool broken, QWidget* parent);
// The payment block of a finished run (to be the payment card's block).
QWidget* makePaymentBlock(const PaymentRequest& payment, QWidget* parent);

}  // namespace vemba

namespace vemba {

// The live page's frame at the zoom width, reporting a click as fractions 0..1 of its size and a drag of
// 12 px or more as fractions of its size (to be the zoomable page). It is never zoomed.
class FrameSurface : public QWidget {
  Q_OBJECT
public:
  static constexpr int kDragSlop = 12;
  explicit FrameSurface(QWidget* parent = nullptr);
  void setFrame(const std::optional<RunFrame>& frame);
  bool zoomed() const { return false; }
  // Whether clicks and drags are reported at all.
  void setTappable(bool on) { tappable_ = on; }
  void setDraggable(bool on) { draggable_ = on; }

signals:
  void tapped(double x, double y);
  void dragged(double dx, double dy);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  QWidget* image_;
  QPointF pressed_;
  bool down_ = false;
  bool tappable_ = false;
  bool draggable_ = false;
};

}  // namespace vemba
