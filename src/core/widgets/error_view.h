#pragma once

#include <QWidget>

#include <exception>
#include <functional>

namespace vemba {

// A failed first load: the stuck mascot, what went wrong, and "Try again" when it can be retried.
class ErrorView : public QWidget {
  Q_OBJECT
public:
  explicit ErrorView(std::exception_ptr error, std::function<void()> retry = {}, QWidget* parent = nullptr);

  // The sentence shown for the error.
  QString message() const { return message_; }

private:
  QString message_;
};

}  // namespace vemba
