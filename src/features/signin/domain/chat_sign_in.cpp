/*
 * Finds the sign-in question a chat is waiting on and decides when the thread should bring up its
 * sheet. The newest message with a task card is picked first, its card is classified by its fields
 * and title, and chatSignInOffer builds an offer from it or, with no sign-in question pending,
 * asks appToConnectFirst about the task. These functions keep no record of what was opened, so the
 * caller must add openedKey to its set.
 */
#include "features/signin/domain/chat_sign_in.h"

#include <QRegularExpression>

namespace vemba {

namespace {

const char* const kPhoneAsk = "\\b(mobile|phone)( number)?\\b";
// Vetoes a title that kPhoneAsk accepts: "Phone number of the recipient" matches both patterns, so
// it is no sign-in question.
const char* const kNotSignIn =
    "\\b(address|deliver\\w*|flat|house|landmark|pin ?code)\\b|'s (mobile|phone)\\b|\\bname,? and (mobile|phone)\\b|"
    "\\b(contact|recipient|receiver|alternate)\\b|\\b(upi|qr|scan\\w*|pay|paid|payment)\\b|\\banother (mobile|phone)\\b";
const char* const kPaymentSecret = "\\b(card\\w*|expiry|expiration|cvv|cvc|upi|pay\\w*|bank|net ?banking|wallet)\\b";

QRegularExpression caseless(const char* re) {
  return QRegularExpression(QString::fromUtf8(re), QRegularExpression::CaseInsensitiveOption);
}

// The pointer leads into the caller's list and holds only while that list is unchanged. An empty
// list gives null.
const Message* newestTaskCard(const MessageList& messages) {
  for (int i = messages.size() - 1; i >= 0; --i) {
    const Message& m = messages.at(i);
    if (m.card && m.card->taskId) return &m;
  }
  return nullptr;
}

}  // namespace

std::optional<SignInAsk> signInAskOf(const MessageCard& card) {
  static const QRegularExpression phoneAsk = caseless(kPhoneAsk);
  static const QRegularExpression notSignIn = caseless(kNotSignIn);
  static const QRegularExpression paymentSecret = caseless(kPaymentSecret);
  if (card.kind != CardKind::question || card.status != CardStatus::pending || !card.taskId) return std::nullopt;
  if (card.secret) {
    // A site or a username request makes the card a password ask whatever its title. Only a bare
    // card is judged by title, payment words first: "Card CVV" gives none, "Enter the OTP" gives
    // code, "Bank password" gives none.
    const bool bare = !card.site && !card.askUsername;
    if (bare && paymentSecret.match(card.title).hasMatch()) return std::nullopt;
    if (bare && !card.title.toLower().contains(QLatin1String("password"))) return SignInAsk::code;
    return SignInAsk::password;
  }
  if (phoneAsk.match(card.title).hasMatch() && !notSignIn.match(card.title).hasMatch()) return SignInAsk::phone;
  return std::nullopt;
}

std::optional<Message> pendingSignIn(const MessageList& messages) {
  const Message* newest = newestTaskCard(messages);
  if (!newest || !signInAskOf(*newest->card)) return std::nullopt;
  return *newest;
}

bool pendingOtherQuestion(const MessageList& messages) {
  const Message* newest = newestTaskCard(messages);
  if (!newest) return false;
  const MessageCard& card = *newest->card;
  return card.kind == CardKind::question && card.status == CardStatus::pending && !signInAskOf(card);
}

bool taskAskedInChat(const MessageList& messages, const QString& taskId) {
  for (const Message& m : messages)
    if (m.card && m.card->taskId == taskId) return true;
  return false;
}

std::optional<QString> lastPage(const std::optional<TaskSnapshot>& task) {
  if (!task) return std::nullopt;
  // Steps without an address are passed over, so a last step that only narrates does not hide the
  // page before it.
  for (qsizetype i = task->steps.size() - 1; i >= 0; --i)
    if (task->steps[i].url && !task->steps[i].url->isEmpty()) return task->steps[i].url;
  return task->task.finalUrl;
}

std::optional<BrowserApp> signInCardApp(const MessageCard& card, const std::optional<QString>& page,
                                        const std::optional<TaskSnapshot>& task) {
  if (auto app = browserAppAt(page)) return app;
  if (task)
    if (auto app = browserAppAt(task->task.startUrl)) return app;
  if (!card.site || card.site->trimmed().isEmpty()) return std::nullopt;
  const QString site = card.site->trimmed();
  return browserAppAt(site.contains(QLatin1String("://")) ? site : QStringLiteral("https://") + site);
}

std::optional<ChatSignInOffer> chatSignInOffer(const MessageList& messages, const std::optional<TaskSnapshot>& task,
                                               const std::optional<QString>& page,
                                               const std::optional<QList<SavedSession>>& saved,
                                               std::optional<bool> phoneKnown, const QSet<QString>& opened) {
  // A pending sign-in question settles the result: if its sheet was opened or its site is unknown,
  // there is no fall back to the early offer.
  if (const std::optional<Message> pending = pendingSignIn(messages)) {
    std::optional<BrowserApp> app = browserAppAt(page);
    if (!app && task) app = browserAppAt(task->task.startUrl);
    if (!app || opened.contains(pending->id)) return std::nullopt;
    return ChatSignInOffer{*app, pending->id, pending->id};
  }
  // An unset phoneKnown means the answer is not in yet, so the early offer waits.
  if (!task || opened.contains(task->task.id) || !phoneKnown) return std::nullopt;
  const std::optional<BrowserApp> app = appToConnectFirst(task->task, taskAskedInChat(messages, task->task.id), page,
                                                          *phoneKnown, saved, task->stepsTaken());
  if (!app) return std::nullopt;
  // Keyed by task id, not message id, so a later question of the same task can still open the
  // sheet.
  return ChatSignInOffer{*app, std::nullopt, task->task.id};
}

}  // namespace vemba
