#pragma once

#include <QWidget>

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

}  // namespace vemba
