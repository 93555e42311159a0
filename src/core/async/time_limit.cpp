/*
 * Builds the timeout exception, whose text gives the limit in ms.
 */
#include "core/async/time_limit.h"

namespace vemba {

TimeoutError::TimeoutError(Duration limit)
    : std::runtime_error(QStringLiteral("timed out after %1 ms").arg(limit.count()).toStdString()), limit_(limit) {}

}  // namespace vemba
