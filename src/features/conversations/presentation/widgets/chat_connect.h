#pragma once

#include <QString>
#include <QWidget>

#include <memory>

#include "core/container/container.h"
#include "features/conversations/domain/message.h"

namespace vemba {

// What a connect card's connect button does in a thread. Connected apps builds on the conversations and
// gives its own flow (consent page, the account check, the toast) through this entry; this one opens an
// in-app location on the router and any other address through the link opener.
class ChatConnect {
public:
  virtual ~ChatConnect() = default;
  virtual void connect(QWidget* context, const Message& message, const QString& url);
};

inline const auto chatConnectProvider =
    Provider<std::shared_ptr<ChatConnect>>("chatConnectProvider", [](Ref&) { return std::make_shared<ChatConnect>(); });

}  // namespace vemba
