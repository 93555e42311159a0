#pragma once

#include <memory>

namespace vemba {

namespace detail {
struct Subscriber;
}

// An open listen on a container entry; closing it (or dropping it) ends the listen. An auto-dispose
// entry stays alive while at least one subscription to it is open. Safe to close or drop after the
// container is gone.
class Subscription {
public:
  Subscription() = default;
  explicit Subscription(std::shared_ptr<detail::Subscriber> subscriber) : subscriber_(std::move(subscriber)) {}
  Subscription(Subscription&&) noexcept = default;
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      close();
      subscriber_ = std::move(other.subscriber_);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { close(); }

  void close();
  bool isActive() const;

  const detail::Subscriber* subscriber() const { return subscriber_.get(); }

private:
  std::shared_ptr<detail::Subscriber> subscriber_;
};

}  // namespace vemba
