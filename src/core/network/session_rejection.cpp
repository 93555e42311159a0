/*
 * Gives each session rejection its qualified name; a value outside the enum matches no case and
 * comes back as a null string.
 */
#include "core/network/session_rejection.h"

namespace vemba {

QString toString(SessionRejection rejection) {
  switch (rejection) {
    case SessionRejection::unauthorized: return QStringLiteral("SessionRejection.unauthorized");
    case SessionRejection::waitlisted: return QStringLiteral("SessionRejection.waitlisted");
    case SessionRejection::disabled: return QStringLiteral("SessionRejection.disabled");
  }
  return {};
}

}  // namespace vemba
