#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include "features/conversations/domain/message.h"
#include "features/conversations/domain/message_card.h"
#include "features/conversations/domain/message_list.h"
#include "features/signin/domain/browser_app.h"
#include "features/tasks/domain/browser_task.h"

namespace vemba {

// What a sign-in question in the chat asks for.
enum class SignInAsk { phone, password, code };

// The ask of a pending question card of a browser task, or none when it is no sign-in question (a
// delivery number, another person's number, a payment secret).
std::optional<SignInAsk> signInAskOf(const MessageCard& card);
// The newest message with a task card, when that card asks a sign-in question; older ones never count.
std::optional<Message> pendingSignIn(const MessageList& messages);
// Whether the newest task card is a pending question that is not a sign-in question.
bool pendingOtherQuestion(const MessageList& messages);
bool taskAskedInChat(const MessageList& messages, const QString& taskId);

// The address the task's browser shows last: the newest step's page, else the task's final page.
std::optional<QString> lastPage(const std::optional<TaskSnapshot>& task);

// The site a sign-in question is about: the browser's page, else the task's start address, else the site the
// card names (a host or an address); none when none of them is a known site.
std::optional<BrowserApp> signInCardApp(const MessageCard& card, const std::optional<QString>& page,
                                        const std::optional<TaskSnapshot>& task);

// When a thread should bring up its sign-in sheet: for a pending sign-in question on a known site, or
// early, for a starting task on a site to connect first. `opened` holds the question and task ids that
// had their sheet already (each opens it once); `openedKey` is the one to add.
struct ChatSignInOffer {
  BrowserApp app;
  std::optional<QString> messageId;
  QString openedKey;
  bool operator==(const ChatSignInOffer&) const = default;
};
std::optional<ChatSignInOffer> chatSignInOffer(const MessageList& messages, const std::optional<TaskSnapshot>& task,
                                               const std::optional<QString>& page,
                                               const std::optional<QList<SavedSession>>& saved,
                                               std::optional<bool> phoneKnown, const QSet<QString>& opened);

}  // namespace vemba
