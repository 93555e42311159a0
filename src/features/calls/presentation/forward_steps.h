#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/watcher.h"
#include "features/calls/domain/forward_setup.h"

class QVBoxLayout;

namespace vemba {

// Turning forwarding on no reply on and off: the status, "Turn on" / "Turn off", which hand the code to
// the dialler and put it on the clipboard, then ask whether the network took it; "Having trouble?"
// shows the code and how to dial it. Only a confirmed result changes the saved switch.
class ForwardSteps : public QWidget {
  Q_OBJECT
public:
  // Answers whether the user's own number is saved, saving one first when it can.
  using Ready = std::function<QCoro::Task<bool>()>;

  ForwardSteps(Container& container, QString line, Ready ready, std::optional<AnsweredCall> lastAnswered,
               std::optional<int> ringSeconds, QWidget* parent = nullptr);
  // The set-up moved on (a save, a reload); what the user is doing stays.
  void setSetup(QString line, std::optional<AnsweredCall> lastAnswered, std::optional<int> ringSeconds);

  bool on() const { return on_; }
  // The code the buttons and the help work with now.
  QString codeInPlay() const;
  bool helpOpen() const { return help_; }
  std::optional<bool> pendingConfirm() const { return pendingConfirm_; }
  bool copied() const { return copied_; }
  bool busy() const { return busy_; }
  bool canDial() const { return canDial_; }

  QCoro::Task<> send(QString code, bool turningOn);
  void confirm(bool worked);

private:
  void rebuild();
  void toggleHelp();
  void copy(const QString& code);
  void dial(const QString& code);
  QString helpText() const;
  int ringSeconds() const;

  Watcher watcher_;
  QString line_;
  Ready ready_;
  std::optional<AnsweredCall> lastAnswered_;
  std::optional<int> ringSeconds_;
  bool help_ = false;
  bool busy_ = false;
  std::optional<bool> pendingConfirm_;
  bool copied_ = false;
  QString lastCode_;
  bool canDial_ = false;
  bool on_ = false;
  QVBoxLayout* column_ = nullptr;
};

}  // namespace vemba
