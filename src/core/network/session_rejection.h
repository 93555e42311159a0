#pragma once

#include <QString>

namespace vemba {

// The server refused the session itself.
enum class SessionRejection { unauthorized, waitlisted, disabled };

// "SessionRejection.waitlisted".
QString toString(SessionRejection rejection);

}  // namespace vemba
