#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "features/conversations/domain/card_rules.h"
#include "features/conversations/domain/message.h"
#include "features/conversations/presentation/widgets/message_view.h"
#include "features/tasks/domain/task_texts.h"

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
};

// The thread's card builder: InfoCardView for a card with rows, else ActionCardView.
CardBuilder actionCardBuilder(CardCallbacks callbacks);

// A small rounded chip with the card's status ("Pending", "Approved", ...), or the caller's pair.
class CardStatusChip : public QWidget {
  Q_OBJECT
public:
  explicit CardStatusChip(const MessageCard& card, std::optional<CardChip> replacement = std::nullopt,
                          QWidget* parent = nullptr);
  const CardChip& chip() const { return chip_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  CardChip chip_;
};

// A label and its value: beside each other when the value is short and on one line, else the value
// under the label in a scroll area no taller than 240.
class CardRow : public QWidget {
  Q_OBJECT
public:
  CardRow(QString label, QString value, QWidget* parent = nullptr);
  bool stacked() const { return stacked_; }
  QString label() const { return label_; }
  QString value() const { return value_; }
  int heightForWidth(int width) const override;

private:
  QString label_;
  QString value_;
  bool stacked_;
};

// Which view a card gets, in order: task question (a meeting invite for look "invite"), a countdown
// with its send, a payment, a browser approval, else the generic card. Object name "action-card".
class ActionCardView : public QWidget {
  Q_OBJECT
public:
  enum class Form { taskQuestion, meetingInvite, sendCountdown, payment, browserApproval, generic };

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

// A browser action stated as a plain question, with the approval actions while pending. Object name
// "browser-approval".
class BrowserApprovalCard : public QWidget {
  Q_OBJECT
public:
  BrowserApprovalCard(const MessageCard& card, BrowserApproval approval, std::function<void(CardChoice)> resolve,
                      bool busy, std::function<void()> edit, QWidget* parent = nullptr);
  int heightForWidth(int width) const override;
};

// A question card in its meeting-invite look. Object name "meeting-invite".
class MeetingInviteCard : public QWidget {
  Q_OBJECT
public:
  MeetingInviteCard(QString question, QStringList options, bool pending, std::optional<QString> answer, bool expired,
                    bool busy, std::function<void(QString)> choose, QWidget* parent = nullptr);
  int heightForWidth(int width) const override;
};

// What a card shows for an answer: a secret answer is never shown.
QString shownAnswer(const MessageCard& card);

}  // namespace vemba
