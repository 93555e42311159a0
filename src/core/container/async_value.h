#pragma once

#include <concepts>
#include <exception>
#include <optional>
#include <utility>

#include "core/container/state_error.h"
#include "core/utils/error_text.h"

namespace vemba {

// The value of an asynchronous entry: loading, data or error. Loading and error may carry the
// previous value, so a screen keeps showing it while a reload runs or after a reload failed.
template <class T>
class AsyncValue {
public:
  using value_type = T;
  enum class Kind { loading, data, error };

  static AsyncValue loading(std::optional<T> previous = std::nullopt) {
    return AsyncValue(Kind::loading, std::move(previous), nullptr);
  }
  static AsyncValue data(T value) { return AsyncValue(Kind::data, std::move(value), nullptr); }
  static AsyncValue error(std::exception_ptr error, std::optional<T> previous = std::nullopt) {
    return AsyncValue(Kind::error, std::move(previous), std::move(error));
  }

  // A fresh AsyncValue starts loading without a value.
  AsyncValue() = default;

  Kind kind() const { return kind_; }
  bool isLoading() const { return kind_ == Kind::loading; }
  bool isData() const { return kind_ == Kind::data; }
  bool hasError() const { return kind_ == Kind::error; }
  // Data, or a loading/error state that still carries the previous value.
  bool hasValue() const { return value_.has_value(); }
  // Loading while still holding the previous value (a reload or refresh under way).
  bool isRefreshing() const { return isLoading() && hasValue(); }

  const std::optional<T>& value() const { return value_; }
  T valueOr(T fallback) const { return value_ ? *value_ : std::move(fallback); }
  // The value; rethrows the error, or throws StateError while loading without a value.
  const T& requireValue() const {
    if (value_) return *value_;
    if (error_) std::rethrow_exception(error_);
    throw StateError("the value is still loading");
  }

  std::exception_ptr error() const { return error_; }
  // The error when it is an E (or derives from it), else nullptr. Valid while this value lives.
  template <class E>
  const E* errorAs() const {
    if (!error_) return nullptr;
    try {
      std::rethrow_exception(error_);
    } catch (const E& e) {
      return &e;
    } catch (...) {
    }
    return nullptr;
  }
  // The error's text for a log line (errorText), or empty.
  QString errorMessage() const { return errorText(error_); }

  // This state, carrying `previous`'s value when it has none of its own (data keeps its own).
  AsyncValue withPrevious(const AsyncValue& previous) const {
    AsyncValue copy = *this;
    if (!copy.value_ && copy.kind_ != Kind::data) copy.value_ = previous.value_;
    return copy;
  }

  // Picks the branch for the current kind: data(value), error(exception_ptr), loading().
  template <class OnData, class OnError, class OnLoading>
  auto when(OnData&& onData, OnError&& onError, OnLoading&& onLoading) const {
    switch (kind_) {
      case Kind::data: return onData(*value_);
      case Kind::error: return onError(error_);
      case Kind::loading: break;
    }
    return onLoading();
  }

  bool operator==(const AsyncValue& other) const requires std::equality_comparable<T> {
    return kind_ == other.kind_ && value_ == other.value_ && error_ == other.error_;
  }

private:
  AsyncValue(Kind kind, std::optional<T> value, std::exception_ptr error)
      : kind_(kind), value_(std::move(value)), error_(std::move(error)) {}

  Kind kind_ = Kind::loading;
  std::optional<T> value_;
  std::exception_ptr error_;
};

}  // namespace vemba
