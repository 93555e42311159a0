/*
 * Gives each access state a fixed word and builds the exception's message from it: `off` reads
 * "location access is off".
 */
#include "features/location/domain/location_access.h"

namespace vemba {

QString toString(LocationAccess access) {
  switch (access) {
    case LocationAccess::off: return QStringLiteral("off");
    case LocationAccess::undecided: return QStringLiteral("undecided");
    case LocationAccess::denied: return QStringLiteral("denied");
    case LocationAccess::granted: return QStringLiteral("granted");
  }
  // Reached only by a value outside the enumeration, since the switch covers every enumerator.
  return QString();
}

LocationDenied::LocationDenied(LocationAccess access)
    : std::runtime_error("location access is " + toString(access).toStdString()), access_(access) {}

}  // namespace vemba
