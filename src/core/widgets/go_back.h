#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace vemba {

// Leaves the current page: the router pops its top page when it can, else goes to `fallback`;
// without a router the nearest page stack pops its top page if it has more than one.
void goBack(QWidget* context, const QString& fallback = QStringLiteral("/"));

// The router installs itself here. It returns false when it is not in charge of `context`.
using GoBackRouter = std::function<bool(QWidget* context, const QString& fallback)>;
void setGoBackRouter(GoBackRouter router);

}  // namespace vemba
