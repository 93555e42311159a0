#pragma once

#include <QObject>
#include <QString>

#include <deque>
#include <exception>
#include <functional>

#include <QCoro/QCoroTask>

namespace vemba {

// What the user does on the assistant's page (taps, drags, typing, keys, handing back) goes to the server
// one request after the other, in the order given: separate requests could otherwise arrive out of order
// and the page get input the user never gave. A failure is reported and the queue goes on.
class TaskInputQueue : public QObject {
  Q_OBJECT
public:
  using Send = std::function<QCoro::Task<>()>;

  explicit TaskInputQueue(QObject* parent = nullptr) : QObject(parent) {}
  ~TaskInputQueue() override;

  void add(Send send);
  // A request is under way or waiting.
  bool busy() const { return running_ || !waiting_.empty(); }

  // The sentence shown when a request fails: an error's own message, else "That didn’t reach the page.
  // Try again." (also for a request that never got a reply).
  static QString failureText(const std::exception_ptr& error);

signals:
  void busyChanged(bool busy);
  void failed(const QString& message);

private:
  QCoro::Task<> drain();

  std::deque<Send> waiting_;
  bool running_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vemba
