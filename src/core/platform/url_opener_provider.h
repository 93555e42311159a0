#pragma once

#include <QString>

#include <functional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"

class QWidget;

namespace vemba {

using UrlOpener = std::function<QCoro::Task<bool>(QWidget* context, QString address)>;

// How pages open outside links, reporting whether the link was opened. The rules of which links open
// (and where `vemba:` links go) belong to the app, which gives its opener at start-up; until then
// nothing opens.
extern const Provider<UrlOpener> urlOpenerProvider;

// Opens an address in Gmail or the browser as the app's link opener does (start-up gives it).
extern const Provider<UrlOpener> gmailOpenerProvider;

// Opens a link through the opener of the container `context` sits in; false when there is none.
QCoro::Task<bool> openUrlFrom(QWidget* context, QString address);

}  // namespace vemba
