#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "core/container/container.h"
#include "features/conversations/domain/card_rules.h"
#include "features/conversations/domain/message.h"
#include "features/conversations/presentation/widgets/message_view.h"

namespace vemba {

class PillButton;

// What answers a card; the thread fills these. Absent actions disable their buttons.
struct CardCallbacks {
  std::function<void(const Message&, CardChoice, std::optional<QString> answer)> resolve;
  // A typed answer to a task question: text, save flag, user name.
  std::function<void(const Message&, QString, bool, std::optional<QString>)> answerWithSave;
  std::function<void(const Message&)> handBack;  // a takeover card with a task id only
  std::function<void()> edit;                    // into the composer, to say what should change
  std::function<void()> openBrowser;             // the live browser of the conversation
  // Opens a connect card's url; by default openCardUrl (in-app routes only when the router knows them).
  std::function<void(const Message&, QString url)> connect;
  // The page the assistant's browser shows, for browser approvals.
  std::function<std::optional<QString>()> pageAddress;
  // The thread's container, for card views whose owner runs a flow of its own (connecting an app,
  // signing in to a site); none where nothing runs one.
  Container* container = nullptr;
};

// The thread's card builder: InfoCardView for a card with rows, else ActionCardView.
CardBuilder actionCardBuilder(CardCallbacks callbacks);

// Which view a card gets, in order: task question (a meeting invite for look "invite"), a countdown
// with its send, a payment, a browser approval, else the generic card. Object name "action-card".
class ActionCardView : public QWidget {
  Q_OBJECT
public:
  enum class Form { taskQuestion, meetingInvite, sendCountdown, payment, browserApproval, chatSignIn, connect, generic };

  ActionCardView(const Message& message, bool busy, CardCallbacks callbacks, QWidget* parent = nullptr);
  Form form() const { return form_; }
  static Form formOf(const MessageCard& card, const std::optional<QString>& pageAddress);

  int heightForWidth(int width) const override;

private:
  Form form_;
};

// A card that only informs: its title as given and its rows. Object name "info-card".
class InfoCardView : public QWidget {
  Q_OBJECT
public:
  explicit InfoCardView(const MessageCard& card, QWidget* parent = nullptr);
  int heightForWidth(int width) const override;
};

}  // namespace vemba
