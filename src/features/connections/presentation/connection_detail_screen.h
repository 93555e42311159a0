#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include <QCoro/QCoroTask>

#include "core/container/watcher.h"
#include "features/connections/domain/connection.h"

class QVBoxLayout;

namespace vemba {

class Router;
class VembaField;

// "/connections/:id": one trusted person or place, with what to ask Vemba, their history, routines and
// details, the hand-off of a prepared message, and disconnecting, editing or deleting them.
class ConnectionDetailScreen : public QWidget {
  Q_OBJECT
public:
  ConnectionDetailScreen(Container& container, Router* router, QString id, QWidget* parent = nullptr);

  bool busy() const { return busy_; }
  int tab() const { return tab_; }
  void setTab(int tab);
  VembaField* askField() const { return ask_; }

  void ask();
  void toggleDisconnected();
  void remove();
  void review(const ConnectionActivity& activity);
  void dismissSuggestion();
  // "Set it up" and "New routine": the routine form with the suggestion filled in; the detail is
  // fetched again when it closes.
  void newRoutine();
  // A routine row: its form, then the detail again.
  void editRoutine(const Routine& routine);
  // A routine's switch (a page action): the new value, then the detail again.
  void toggleRoutine(const Routine& routine, bool on);

  // One page action at a time: nothing while another runs; its failure is one error toast.
  void run(std::function<QCoro::Task<>()> action);

private:
  void rebuild();
  QWidget* pageFor(const ConnectionDetail& detail);
  void refreshDetail();
  void setBusy(bool busy);

  QPointer<Router> router_;
  Watcher watcher_;
  QString id_;
  int tab_ = 0;
  bool busy_ = false;
  std::optional<ConnectionDetail> shown_;
  VembaField* ask_ = nullptr;
  QString askText_;
  // What a running action disables: disconnect, delete, the suggestion's and the activity's pills.
  QList<QPointer<QWidget>> busyControls_;
  QWidget* slot_ = nullptr;
  QVBoxLayout* slotColumn_ = nullptr;
};

}  // namespace vemba
