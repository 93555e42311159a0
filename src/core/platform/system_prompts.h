#pragma once

#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "core/async/completer.h"

namespace vemba {

// One operating-system prompt at a time: each runs after every earlier one has finished, whether it
// succeeded or failed.
class SystemPrompts {
public:
  template <class T>
  static QCoro::Task<T> one(std::function<QCoro::Task<T>()> prompt) {
    auto previous = last();
    auto mine = std::make_shared<Completer<void>>();
    last() = mine;
    co_await previous->future();
    try {
      T result = co_await prompt();
      mine->complete();
      co_return result;
    } catch (...) {
      mine->complete();
      throw;
    }
  }

private:
  static std::shared_ptr<Completer<void>>& last();
};

}  // namespace vemba
