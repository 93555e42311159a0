#pragma once

#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <utility>

#include "core/container/async_value.h"

class QStackedLayout;

namespace vemba {

// What an AsyncView shows at the moment.
enum class AsyncShown { loading, error, content };

// The part of AsyncView that does not depend on the value type.
class AsyncViewBase : public QWidget {
  Q_OBJECT
public:
  AsyncShown shown() const { return shown_; }
  QWidget* content() const { return content_; }
  // The error view on screen, or nullptr.
  QWidget* errorView() const { return errorView_; }

protected:
  AsyncViewBase(QWidget* content, std::function<void()> retry, QWidget* parent);
  void showLoading();
  void showError(std::exception_ptr error);
  void showContent();

private:
  QStackedLayout* stack_;
  QWidget* loading_ = nullptr;
  QPointer<QWidget> errorView_;
  QWidget* content_;
  std::function<void()> retry_;
  AsyncShown shown_ = AsyncShown::loading;
  std::exception_ptr shownError_;
};

// One area of a screen that shows an AsyncValue: LoadingView while a first load runs, ErrorView with
// "Try again" (calling `retry`) when it failed without a value, else `content`, filled by `fill` with the
// value. A reload or a failed reload that still carries the previous value keeps the content on screen.
//
//   view_ = new AsyncView<ThreadPage>(list, [this](const ThreadPage& page) { sync(page); },
//                                     [this] { watcher_.container().refresh(threadProvider(id_)); }, this);
//   ...in rebuild():  view_->setValue(watcher_.watch(threadProvider(id_)));
template <class T>
class AsyncView final : public AsyncViewBase {
public:
  using Fill = std::function<void(const T&)>;

  AsyncView(QWidget* content, Fill fill, std::function<void()> retry = {}, QWidget* parent = nullptr)
      : AsyncViewBase(content, std::move(retry), parent), fill_(std::move(fill)) {}

  void setValue(const AsyncValue<T>& value) {
    if (value.hasValue()) {
      if (fill_) fill_(*value.value());
      showContent();
    } else if (value.hasError()) {
      showError(value.error());
    } else {
      showLoading();
    }
  }

private:
  Fill fill_;
};

}  // namespace vemba
