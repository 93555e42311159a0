#pragma once

#include <memory>

namespace vemba {

// The guard of a member coroutine of a non-QObject (notifiers, controllers): take a guard before
// the first co_await and check it after every one; once the owner is gone or has ended the
// lifetime, the coroutine must return without touching it. QObjects use QPointer the same way.
//
//   QCoro::Task<> ThreadNotifier::refresh() {
//     auto alive = lifetime_.guard();
//     auto page = co_await api_.fetch(id_);
//     if (!alive) co_return;
//     ...
//   }
class Lifetime {
public:
  class Guard {
  public:
    Guard() = default;
    explicit operator bool() const { return alive_ && *alive_; }
    bool alive() const { return static_cast<bool>(*this); }

  private:
    friend class Lifetime;
    explicit Guard(std::shared_ptr<const bool> alive) : alive_(std::move(alive)) {}
    std::shared_ptr<const bool> alive_;
  };

  Lifetime() = default;
  ~Lifetime() { end(); }
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;

  Guard guard() const { return Guard(alive_); }
  // Ends it early (dispose before destruction); guards taken before read false from now on.
  void end() { *alive_ = false; }
  bool isAlive() const { return *alive_; }

private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vemba
