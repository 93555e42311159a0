#pragma once

#include <QString>
#include <QWidget>

#include <optional>

#include "core/async/clock.h"
#include "core/container/container.h"
#include "core/container/watcher.h"
#include "features/conversations/domain/message.h"
#include "features/signin/domain/browser_app.h"
#include "features/signin/domain/chat_sign_in.h"

class QVBoxLayout;

namespace vemba {

// A loader (or a check once done) before a line of what is happening.
class SignInNote : public QWidget {
  Q_OBJECT
public:
  SignInNote(bool done, const QString& text, QWidget* parent = nullptr);
};

// The sign-in sheet a thread opens while the assistant's browser needs the user to sign in to a site:
// it asks for exactly what the question asks (a number, a password, a code) and answers the question's
// card, or, opened early (no question yet), starts the task's sign-in with a number or a method.
class ChatSignInSheet : public QWidget {
  Q_OBJECT
public:
  static constexpr Duration kCloseAfter{1600};

  ChatSignInSheet(Container& container, BrowserApp app, QString conversationId, std::optional<QString> messageId,
                  QWidget* parent = nullptr);
  ~ChatSignInSheet() override;

  bool early() const { return !messageId_; }

private:
  void rebuild();
  std::optional<Message> message();
  void addFields(QVBoxLayout* column, SignInAsk ask, const std::optional<MessageCard>& card);
  void addChoices(QVBoxLayout* column, const std::optional<QString>& knownEnding);
  void send(SignInAsk ask);
  void answer(Message message, SignInAsk ask, QString value);
  void choose(SignInMethod method, std::optional<QString> phone);
  void answerHeld();
  void followTask();
  void close();

  Watcher watcher_;
  BrowserApp app_;
  QString conversationId_;
  std::optional<QString> messageId_;
  QWidget* body_;
  QWidget* sendPill_ = nullptr;
  QString main_;
  QString account_;
  bool busy_ = false;
  bool done_ = false;
  bool save_ = true;
  std::optional<QString> heldPhone_;
  std::optional<SignInMethod> method_;
  bool usingKnown_ = false;
  bool waitingCode_ = false;
  // The sign-in request failed (or there was no task to ask): the number, when held, waits for the question.
  bool requestFailed_ = false;
  std::optional<QString> error_;
  std::optional<QString> lastMessageId_;
  TimerHandle closeTimer_;
};

// Opens the sheet for the conversation unless one is open for it already; clears the mark when it closes.
void openChatSignIn(QWidget* context, Container& container, const BrowserApp& app, const QString& conversationId,
                    const std::optional<QString>& messageId);
// Whether a sheet is open for the conversation.
bool chatSignInShowing(const QString& conversationId);

}  // namespace vemba
