#pragma once

#include <memory>
#include <optional>

namespace vemba {

// An optional immutable value held behind a shared pointer: copies of the record that carries it
// share the one value, so a large member that rarely changes (a message's card) costs a pointer per
// copy. Compared by value. Change it by assigning a new value.
template <class T>
class SharedOptional {
public:
  SharedOptional() = default;
  SharedOptional(std::nullopt_t) {}                                                 // NOLINT: reads like std::optional
  SharedOptional(T value) : value_(std::make_shared<const T>(std::move(value))) {}  // NOLINT
  SharedOptional(const std::optional<T>& value) {                                   // NOLINT
    if (value) value_ = std::make_shared<const T>(*value);
  }

  explicit operator bool() const { return static_cast<bool>(value_); }
  bool has_value() const { return static_cast<bool>(value_); }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_.get(); }
  const T& value() const { return *value_; }
  void reset() { value_.reset(); }

  bool operator==(const SharedOptional& other) const {
    if (value_ == other.value_) return true;
    if (!value_ || !other.value_) return false;
    return *value_ == *other.value_;
  }

private:
  std::shared_ptr<const T> value_;
};

}  // namespace vemba
