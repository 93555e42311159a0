#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "core/async/broadcast.h"
#include "core/container/container.h"
#include "core/platform/app_lifecycle.h"

namespace vemba {

// Shares the location when the signed-in pages open and whenever the window comes back: once right
// after the first frame that follows `shown` first showing (pages hidden again before that frame count as
// not shown yet), and on every return of the window from
// hidden or minimised (a focus change is only "inactive" and shares nothing). Nothing happens while
// `shown` is not on screen; failures are dropped. Lives as long as `shown`.
class ShareLocationOnOpen : public QObject {
  Q_OBJECT
public:
  ShareLocationOnOpen(Container& container, QWidget* shown);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void share();

  Container& container_;
  QPointer<QWidget> shown_;
  bool scheduled_ = false;
  std::optional<AppLifecycleState> last_;
  Broadcast<AppLifecycleState>::Subscription lifecycle_;
};

}  // namespace vemba
