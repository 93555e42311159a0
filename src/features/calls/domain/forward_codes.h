#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace vemba {

// The network codes of forwarding on no reply, built from the assistant's line.
struct ForwardCodes {
  QString on;
  QString off;
  QString check;
  bool operator==(const ForwardCodes&) const = default;
};

// The digits only; the last 10 of them when there are more; "0" in front.
QString nationalNumber(const QString& number);
// 5, 10, ... 30 as given; anything else (none, out of range, not a step of 5) is 20.
int forwardRingSeconds(std::optional<int> seconds);
// "**61*" + the national line + "**" + the ring time + "#"; "##002#" clears every conditional forwarding;
// "*#61#" asks where unanswered calls go.
ForwardCodes forwardCodes(const QString& line, std::optional<int> ringSeconds);
// The code without blanks and "-".
QString plainCode(const QString& code);

// A typed number as it can be dialled or saved: "+" and 8 to 15 digits; 10 digits; 11 starting "0" give
// the last 10; 12 starting "91" give "+91…". None otherwise.
std::optional<QString> dialable(const QString& text);

// What a refused save of the user's own number says: 409 taken, 400 malformed, else describeError.
QString forwardNumberError(const std::exception_ptr& error);

}  // namespace vemba
