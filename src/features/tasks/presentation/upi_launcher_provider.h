#pragma once

#include <QList>
#include <QString>

#include <functional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "features/tasks/domain/upi_request.h"

namespace vemba {

// Whether, or with what result, a URI goes to an outside application.
using UpiUriCheck = std::function<QCoro::Task<bool>(QString uri)>;

// The apps offered for a UPI request.
extern const Provider<QList<UpiApp>> upiAppsProvider;
// Whether the desktop has a handler (never a web browser) for the URI's scheme.
extern const Provider<UpiUriCheck> upiProbeProvider;
// Opens the URI with that handler; true when it started.
extern const Provider<UpiUriCheck> upiLauncherProvider;

}  // namespace vemba
