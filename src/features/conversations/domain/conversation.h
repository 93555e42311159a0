#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "core/utils/json.h"

namespace vemba {

class EventData;

enum class ConversationStatus { idle, working, waiting };
enum class ConversationKind { chat, routine, call };

QString wireValue(ConversationStatus status);
QString wireValue(ConversationKind kind);
ConversationStatus parseConversationStatus(const std::optional<QString>& wire);
ConversationKind parseConversationKind(const std::optional<QString>& wire);

struct Conversation {
  QString id;
  QString title;
  ConversationKind kind = ConversationKind::chat;
  ConversationStatus status = ConversationStatus::idle;
  std::optional<QString> activity;
  std::optional<QString> lastMessage;
  std::optional<QString> emoji;
  std::optional<QString> category;
  int needsYou = 0;
  std::optional<QString> callId;
  QDateTime createdAt;
  QDateTime updatedAt;

  static Conversation fromJson(const Json& json);
  // The same from a live event's data, read in place.
  static Conversation fromEvent(const EventData& data);
  Json toJson() const;

  // The title, or "New chat" when it is blank.
  QString displayTitle() const;
  // The working copy shown while the assistant takes a new turn: working, no activity.
  Conversation copyWith() const;

  bool operator==(const Conversation&) const = default;
};

// "TRAVEL · YESTERDAY", "TODAY".
QString threadCaption(const Conversation& conversation);
// Calendar days in local time against the clock's now: "Today", "Yesterday", "Monday", "5 Mar".
QString relativeDay(const QDateTime& time);

}  // namespace vemba
