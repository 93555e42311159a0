#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include "features/apps/domain/connect_outcomes.h"

class QWidget;

namespace vemba {

class Container;

// The toast after a connect attempt (nothing for notConnected). Callers without the app's name pass "The app".
void showConnectResult(const QWidget* context, const QString& appName, ConnectResult result);

// After a Gmail connect: offers to read bank alerts too, as long as that class is off. Never raises;
// says nothing when the switches cannot be read or the screen went.
QCoro::Task<> offerBankAlerts(QWidget* context, Container& container);

// The connect sequence of a page: the attempt, its toast while the page is shown, and the bank-alerts
// offer after Gmail connected. Raises a failed connect request.
QCoro::Task<ConnectResult> connectAndTell(QWidget* context, Container& container, QString slug, QString appName,
                                          AppEntry entry);

}  // namespace vemba
