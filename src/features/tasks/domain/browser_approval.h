#pragma once

#include <QString>

#include <optional>

namespace vemba {

// The page a card's structured browser action names: its host, else its address.
struct BrowserActionTarget {
  QString host;
  QString url;
};

// An approval that asks permission for an action in the assistant's browser, restated for the user.
struct BrowserApproval {
  QString question;              // never empty
  QString note;                  // one short line under it, never empty
  std::optional<QString> host;   // as hostOf gives it
  std::optional<QString> task;   // the goal of the task it belongs to
  bool operator==(const BrowserApproval&) const = default;
};

// The card restated, or none when it is no browser approval (its ordinary approval card shows it then).
// `action` is the card's structured action, `pageAddress` the address the caller ties to the card;
// `detail`, `taskId` and `title` are the card's. A structured action always restates; without one the
// title's known forms are tried in turn ("Approve: press “…” on host", "Press “…” to sign in on site",
// "Open … in its browser", "Sign in to … with the user's saved password", ...), a card of a task asks its
// own title, and anything else passes only when it speaks of the browser ("… in its browser", "Sign in to
// …", "Do a web task …").
std::optional<BrowserApproval> browserApproval(const std::optional<BrowserActionTarget>& action,
                                               const std::optional<QString>& pageAddress,
                                               const std::optional<QString>& detail,
                                               const std::optional<QString>& taskId, const QString& title);

}  // namespace vemba
