#pragma once

#include <QString>
#include <QWidget>

class QAbstractButton;
class QLineEdit;

namespace vemba {

class TaskInputQueue;
class TasksApi;

// Under the live page while the user has the assistant's browser: a note, a field to type into the page,
// "Back", "Enter" and "Hand back". Everything goes through the page's input queue; the buttons are off
// while a request runs, the field stays editable and its sends wait their turn.
class TakeoverBar : public QWidget {
  Q_OBJECT
public:
  TakeoverBar(QString taskId, std::shared_ptr<TasksApi> api, TaskInputQueue* queue, QWidget* parent = nullptr);

  const QString& taskId() const { return taskId_; }
  QLineEdit* field() const { return field_; }

private:
  // Sends the field's text as typed (nothing when blank), then Enter when asked.
  void type(bool thenEnter);
  void setBusy(bool busy);

  QString taskId_;
  std::shared_ptr<TasksApi> api_;
  TaskInputQueue* queue_;
  QLineEdit* field_;
  QAbstractButton* send_;
  QAbstractButton* back_;
  QAbstractButton* enter_;
  QAbstractButton* handBack_;
};

}  // namespace vemba
