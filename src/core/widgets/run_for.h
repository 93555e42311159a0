#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include <QCoro/QCoroTask>

namespace vemba {

namespace detail {
void runForFailed(QWidget* widget, const std::exception_ptr& error,
                  const std::function<void(std::exception_ptr)>& onError);
void runForDropped(const QString& widgetClass, const std::exception_ptr& error);

template <class T, class OnDone>
QCoro::Task<> runForImpl(QPointer<QWidget> widget, QString widgetClass, QCoro::Task<T> task, OnDone onDone,
                         std::function<void(std::exception_ptr)> onError) {
  std::exception_ptr failure;
  if constexpr (std::is_void_v<T>) {
    try {
      co_await std::move(task);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!widget) {
      if (failure) runForDropped(widgetClass, failure);
      co_return;
    }
    if (failure) {
      runForFailed(widget, failure, onError);
      co_return;
    }
    try {
      if constexpr (!std::is_same_v<OnDone, std::nullptr_t>) onDone();
    } catch (...) {
      if (widget) runForFailed(widget, std::current_exception(), onError);
    }
  } else {
    std::optional<T> result;
    try {
      result.emplace(co_await std::move(task));
    } catch (...) {
      failure = std::current_exception();
    }
    if (!widget) {
      if (failure) runForDropped(widgetClass, failure);
      co_return;
    }
    if (failure) {
      runForFailed(widget, failure, onError);
      co_return;
    }
    try {
      if constexpr (!std::is_same_v<OnDone, std::nullptr_t>) onDone(std::move(*result));
    } catch (...) {
      if (widget) runForFailed(widget, std::current_exception(), onError);
    }
  }
}
}  // namespace detail

// Runs a user action's task on behalf of a widget: the result reaches onDone only while the widget
// lives (a reply for a closed screen is dropped), and a failure goes to onError, by default an error
// toast (showError) in the widget's window. A failure after the widget is gone is only logged; an aborted
// call (Aborted) is no failure and reaches neither.
// onDone and onError may touch the widget; nothing else may be captured that dies before the task ends.
//
//   runFor(this, api_.postJson(path, body), [this](Json reply) { close(); });
//   runFor(this, notifier->refresh());  // a failed refresh shows a toast
template <class T, class OnDone = std::nullptr_t>
void runFor(QWidget* widget, QCoro::Task<T> task, OnDone onDone = nullptr,
            std::function<void(std::exception_ptr)> onError = {}) {
  const QString widgetClass = widget ? QString::fromLatin1(widget->metaObject()->className()) : QString();
  detail::runForImpl<T, OnDone>(QPointer<QWidget>(widget), widgetClass, std::move(task), std::move(onDone),
                                std::move(onError));
}

}  // namespace vemba
