/*
 * Turns a conversation's state into the emoji, status line, tile line and chip shown on lists, and
 * decides whether it matches a search. The functions keep no state apart from a constant emoji
 * table. Message text goes through one shared helper that makes it plain, and several functions
 * rank the same fields in a different order, so a change to one does not carry over to the others.
 */
#include "features/conversations/domain/intent_labels.h"

#include <QHash>

#include "core/text/readable_text.h"

namespace vemba {

namespace {

// Built once, on the first call, and then shared. The keys are trimmed lower-case words, so a
// lookup must bring its word into the same form.
const QHash<QString, QString>& emojiTable() {
  static const QHash<QString, QString> table = [] {
    struct Group {
      const char* emoji;
      std::initializer_list<const char*> words;
    };
    const Group groups[] = {
        {"\u2708\uFE0F", {"travel", "trip", "flights"}},
        {"\U0001F37D\uFE0F", {"food", "groceries", "dining", "restaurant"}},
        {"\U0001F6CD\uFE0F", {"shopping"}},
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467", {"family"}},
        {"\U0001F4BC", {"work", "career"}},
        {"\U0001F4AA", {"health", "fitness"}},
        {"\U0001F3E0", {"home"}},
        {"\U0001F4B3", {"finance", "money", "bills"}},
        {"\U0001F389", {"events", "event", "celebration"}},
        {"\u2709\uFE0F", {"mail", "email"}},
        {"\U0001F4C5", {"calendar", "schedule"}},
        {"\U0001F4DD", {"errands"}},
        {"\U0001F4DA", {"learning", "education"}},
        {"\U0001F50E", {"research"}},
    };
    QHash<QString, QString> out;
    // Each word gets its own key; a word listed in two groups would take the emoji of the later
    // one, since insert replaces.
    for (const Group& g : groups)
      for (const char* word : g.words) out.insert(QString::fromLatin1(word), QString::fromUtf8(g.emoji));
    return out;
  }();
  return table;
}

// Markdown is removed first and the readable form is made from what remains; a missing text gives
// an empty line.
QString plainLine(const std::optional<QString>& text) {
  if (!text) return QString();
  return readableTitle(plainMarkdown(*text)).trimmed();
}

}  // namespace

QString categoryEmoji(const std::optional<QString>& category) {
  static const QString fallback = QString::fromUtf8("\U0001F4AC");
  if (!category) return fallback;
  return emojiTable().value(category->trimmed().toLower(), fallback);
}

QString displayEmoji(const Conversation& conversation) {
  // An emoji made only of spaces counts as none, so the category decides instead.
  if (conversation.emoji && !conversation.emoji->trimmed().isEmpty()) return *conversation.emoji;
  return categoryEmoji(conversation.category);
}

bool isActive(const Conversation& conversation) {
  return conversation.status == ConversationStatus::working || conversation.needsYou > 0;
}

QString intentStatusLine(const Conversation& conversation) {
  // Checked before the status, so a working conversation that also needs the user shows the count
  // and not its activity.
  if (conversation.needsYou > 0) return QString::number(conversation.needsYou) + QStringLiteral(" needs you");
  if (conversation.status == ConversationStatus::working) {
    const QString activity = readableTitle(conversation.activity).trimmed();
    return activity.isEmpty() ? QStringLiteral("Vemba is on it…") : activity;
  }
  return plainLine(conversation.lastMessage);
}

QString conversationTileLine(const Conversation& conversation) {
  // Ignores needsYou, unlike intentStatusLine, and with a blank activity falls through to the last
  // message instead of a stock phrase.
  if (conversation.status == ConversationStatus::working) {
    const QString activity = readableTitle(conversation.activity).trimmed();
    if (!activity.isEmpty()) return activity;
  }
  return plainLine(conversation.lastMessage);
}

std::optional<QString> conversationChip(const Conversation& conversation) {
  // Only idle leaves the switch, so a routine that is working or waiting shows that state and
  // "Routine" appears just when it rests.
  switch (conversation.status) {
    case ConversationStatus::waiting: return QStringLiteral("Your turn");
    case ConversationStatus::working: return QStringLiteral("Working");
    case ConversationStatus::idle: break;
  }
  if (conversation.kind == ConversationKind::routine) return QStringLiteral("Routine");
  return std::nullopt;
}

bool matchesIntentSearch(const Conversation& conversation, const QString& query) {
  const QString q = query.trimmed();
  if (q.isEmpty()) return true;
  auto has = [&q](const QString& text) { return text.contains(q, Qt::CaseInsensitive); };
  // Searches the last message as stored, before plainLine changes it.
  return has(conversation.displayTitle()) || (conversation.lastMessage && has(*conversation.lastMessage)) ||
         (conversation.category && has(*conversation.category));
}

}  // namespace vemba
