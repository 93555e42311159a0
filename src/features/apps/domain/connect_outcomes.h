#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

#include "core/utils/json.h"
#include "features/apps/domain/catalog.h"

namespace vemba {

// What the consent page reported. The desktop page gives only openedOutside or failed; the others
// belong to a page shown inside the app.
enum class ConsentOutcome { returned, alreadyConnected, closed, openedOutside, failed };

enum class ConnectResult { connected, alreadyConnected, notConnected, openedOutside, failed };

enum class AddAccountOutcome { added, alreadyConnected, notAdded, openedOutside, failed };

// The value names, as analytics reports them.
QString nameOf(ConnectResult result);
QString nameOf(AddAccountOutcome outcome);

// The result of a consent step once the app list was loaded again. `connectedNow` says whether the
// refreshed list holds the slug connected (only asked with a slug).
ConnectResult connectResultOf(ConsentOutcome outcome, const std::optional<QString>& slug, bool connectedNow);

// The properties of a connect event, in a fixed order; the before/after groups only when known.
Json connectEventProperties(const std::optional<QString>& app, const std::optional<QStringList>& before,
                            AppEntry source, const std::optional<QStringList>& after = std::nullopt,
                            const std::optional<QString>& result = std::nullopt);

// The feedback line after a connect attempt, none for notConnected.
struct ConnectFeedback {
  enum class Kind { success, info, error } kind = Kind::info;
  QString text;
  bool operator==(const ConnectFeedback&) const = default;
};
std::optional<ConnectFeedback> connectFeedback(const QString& appName, ConnectResult result);
// The feedback after adding one more account; `address` is the new account's, when known.
std::optional<ConnectFeedback> addAccountFeedback(const QString& appName, const std::optional<QString>& address,
                                                  AddAccountOutcome outcome);
// The feedback when adding an account raised.
QString addAccountFailure(const std::exception_ptr& error, const QString& appName);

// Only a consent address the system browser may take: http or https with a host.
bool consentAddressOk(const QString& url);

}  // namespace vemba
