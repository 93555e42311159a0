#pragma once

#include <QString>

#include <optional>

namespace vemba {

// The mascot's poses. A value class rather than a bare enum so that the pose table and the
// picture of each pose live with the values (`VembaPose::forActivity`, `pose.picture()`).
class VembaPose {
public:
  enum Value {
    hero,
    listening,
    thinking,
    remembering,
    searching,
    browsing,
    booking,
    notifying,
    celebrating,
    done,
    sleeping,
    confused,
    stuck,
    calling,
  };

  constexpr VembaPose(Value value) : value_(value) {}  // NOLINT: implicit like an enum
  constexpr operator Value() const { return value_; }

  // The pose for what the assistant is doing, from its status line ("Searching flights…").
  static VembaPose forActivity(const std::optional<QString>& activity, bool waitingForUser = false);

  // The resource path of the picture this pose shows; poses that share a picture look the same.
  QString picture() const;
  QString toString() const;

private:
  Value value_;
};

}  // namespace vemba
