#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

#include "features/tasks/domain/browser_task.h"
#include "features/tasks/domain/payment_request.h"
#include "features/browser/domain/browser_frame.h"

class QHBoxLayout;
class QVBoxLayout;

namespace vemba {

class BrowserFrameView;
class Container;
class InkPill;
class PaletteText;
class RunClock;
class TaskStateMark;
struct BrowseRun;

// What one drawing of the card shows.
struct LiveTaskCardInputs {
  std::optional<BrowserFrame> frame;
  BrowseState state = BrowseState::working;
  std::optional<QString> goal;
  std::optional<QString> headline;
  std::optional<QString> host;
  std::optional<QDateTime> startedAt;
  std::optional<QString> ending;
  std::optional<PaymentRequest> payment;
  std::optional<std::chrono::milliseconds> elapsed;
  std::optional<QString> taskId;
  bool payable = false;  // a payment card of the run waits for the user

  static LiveTaskCardInputs of(const BrowseRun& run);
  bool operator==(const LiveTaskCardInputs&) const = default;
};

// The card of one browser run: what it is for, its state and working time, the newest frame (or the
// payment block of a finished run), what it is doing or how it ended, and the actions to open the live
// page, stop the run or go to its payment. The card is one tab stop (click, Enter or Space opens);
// Stop and the pay pill are tab stops of their own.
class LiveTaskCard : public QWidget {
  Q_OBJECT
public:
  LiveTaskCard(Container& container, std::function<void()> onOpen, std::function<void()> onStop,
               std::function<void()> onPay, QWidget* parent = nullptr);

  void show(const LiveTaskCardInputs& inputs);
  const LiveTaskCardInputs& inputs() const { return inputs_; }

  // "Finished on Swiggy.", "Vemba couldn't finish this.", ...; empty for a live state.
  static QString endingFor(BrowseState state, const std::optional<QString>& host);
  // The title: the readable goal cut at a word to 140 characters, else "Browsing".
  static QString titleFor(const std::optional<QString>& goal);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  Container& container_;
  std::function<void()> onOpen_;
  std::function<void()> onStop_;
  std::function<void()> onPay_;
  LiveTaskCardInputs inputs_;
  bool shown_ = false;

  QVBoxLayout* column_;
  QWidget* card_;
  TaskStateMark* mark_;
  PaletteText* stateLabel_;
  PaletteText* clockSep_;
  QHBoxLayout* clockSlot_;
  QPointer<RunClock> clock_;
  std::optional<QString> clockTask_;
  PaletteText* title_;
  BrowserFrameView* frame_;
  QPointer<QWidget> payment_;
  QWidget* hostRow_;
  PaletteText* host_;
  QWidget* stoppingRow_;
  PaletteText* body_;
  InkPill* pay_;
  PaletteText* waitingLine_;
  PaletteText* openLabel_;
  QWidget* stop_;
  PaletteText* startedAt_;
};

}  // namespace vemba
