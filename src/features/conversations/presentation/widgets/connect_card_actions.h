#pragma once

#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

#include "features/conversations/domain/message_card.h"

namespace vemba {

// A connect card's buttons: "Connect" (an in-app url) or "Open sign-in", disabled only without a url;
// "Use <address>" for each offered account; "Not now".
class ConnectCardActions : public QWidget {
  Q_OBJECT
public:
  ConnectCardActions(const MessageCard& card, bool busy,
                     std::function<void(CardChoice, std::optional<QString>)> resolve,
                     std::function<void(QString url)> connect, QWidget* parent = nullptr);
  int heightForWidth(int width) const override;
};

// The app a connect card is about, read from its title ("Connect Gmail" gives "Gmail"); none otherwise.
std::optional<QString> connectCardAppName(const MessageCard& card);
// What a failed "Not now" or account choice on a connect card says: a network failure's own message, else
// "Couldn't skip connecting <app> right now. Please try again in a bit." ("that app" without a name).
QString skipConnectFailureText(const std::exception_ptr& error, const std::optional<QString>& appName);

}  // namespace vemba
