#pragma once

#include <memory>

#include "core/container/node.h"

namespace vemba {

// A guard a notifier's coroutine takes before its first co_await and checks after every one:
// alive() is false once the notifier's entry was disposed (the notifier may be gone too).
// Checking it never touches the notifier.
class Lifetime {
public:
  Lifetime() = default;
  explicit Lifetime(std::weak_ptr<detail::NodeBase> node) : node_(std::move(node)) {}

  bool alive() const {
    auto node = node_.lock();
    return node && !node->disposed;
  }
  explicit operator bool() const { return alive(); }

private:
  std::weak_ptr<detail::NodeBase> node_;
};

}  // namespace vemba
