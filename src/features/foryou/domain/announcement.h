#pragma once

#include <QString>

#include <optional>

#include "core/utils/json.h"

namespace vemba {

// The one announcement the server may hold for the user: a label with an icon in the home top bar and
// a message that starts a conversation when tapped.
struct Announcement {
  QString id;
  QString label;
  QString message;
  QString iconUrl;
  bool tapped = false;

  // The reply {"announcement": {...}}; none without one or without id, message or icon. A reply that
  // is not an object, or an "announcement" that is neither an object nor null, throws FormatError.
  static std::optional<Announcement> fromJson(const Json& reply);
  Announcement copyWith(bool nextTapped) const {
    Announcement copy = *this;
    copy.tapped = nextTapped;
    return copy;
  }
  bool operator==(const Announcement&) const = default;
};

}  // namespace vemba
