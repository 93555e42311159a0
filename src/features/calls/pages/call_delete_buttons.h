#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "features/calls/domain/phone_call.h"

class QAbstractButton;

namespace vemba {

class CallNotifier;
class Container;

// Once a call is finished: "Delete recording" (when there is one) and "Delete call", each after its
// confirmation; both wait while one runs. Deleting the call leaves the page (back, else to "/calls").
class CallDeleteButtons : public QWidget {
  Q_OBJECT
public:
  CallDeleteButtons(Container& container, const PhoneCall& call, QWidget* parent = nullptr);
  void setCall(const PhoneCall& call);
  bool busy() const { return busy_; }

  void deleteRecording();
  void deleteCall();

private:
  struct Step {
    std::function<QCoro::Task<>(std::shared_ptr<CallNotifier>)> action;
    QString done;
    QString title;
    QString message;
    bool leave = false;
  };
  QCoro::Task<> run(Step step);
  void refresh();

  Container& container_;
  PhoneCall call_;
  bool busy_ = false;
  QAbstractButton* recording_ = nullptr;
  QAbstractButton* call_button_ = nullptr;
};

}  // namespace vemba
