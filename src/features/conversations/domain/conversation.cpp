/*
 * Converts conversations between their wire form and the typed record, and words their dates and
 * captions for display. Fetched JSON and live event data run through one template, so both sources
 * give the same defaults and limits. Enum values travel as strings looked up in the tables below,
 * and the day wording reads the current time from Clock instead of the system directly.
 */
#include "features/conversations/domain/conversation.h"

#include <array>

#include "core/async/clock.h"
#include "core/network/event_data.h"
#include "core/utils/json_fields.h"
#include "core/utils/wire_values.h"
#include "features/conversations/domain/record_json.h"

namespace vemba {

using namespace records;

namespace {
// wireValue indexes these tables by enum value, so their order must match the enum declarations:
// `working` is 1 and gives "working". A new enumerator needs its string at the same position.
constexpr std::array<const char*, 3> kConversationStatuses{"idle", "working", "waiting"};
constexpr std::array<const char*, 3> kConversationKinds{"chat", "routine", "call"};
constexpr std::array<const char*, 7> kWeekdayNames{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                   "Friday", "Saturday", "Sunday"};
constexpr std::array<const char*, 12> kMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

QString wireValue(ConversationStatus status) {
  return QLatin1String(kConversationStatuses[static_cast<size_t>(status)]);
}
QString wireValue(ConversationKind kind) { return QLatin1String(kConversationKinds[static_cast<size_t>(kind)]); }
ConversationStatus parseConversationStatus(const std::optional<QString>& wire) {
  // `idle` is the fallback handed to parseWire, as `chat` is for the kind below.
  return parseWire(wire, kConversationStatuses, ConversationStatus::idle);
}
ConversationKind parseConversationKind(const std::optional<QString>& wire) {
  return parseWire(wire, kConversationKinds, ConversationKind::chat);
}

namespace {

// Written once over any source of members (core/utils/json_fields.h): a fetched record or a live event's
// data read in place, both alike.
template <class Fields>
Conversation conversationOf(const Fields& fields) {
  Conversation c;
  c.id = fields.string("id");
  c.title = fields.string("title");
  c.kind = parseConversationKind(fields.stringOrNull("kind"));
  c.status = parseConversationStatus(fields.stringOrNull("status"));
  c.activity = fields.stringOrNull("activity");
  c.lastMessage = fields.stringOrNull("lastMessage");
  c.emoji = fieldTrimmed(fields, "emoji");
  c.category = fieldTrimmed(fields, "category");
  // A negative count is raised to zero, so -2 is stored as 0.
  c.needsYou = std::max(0, fields.integer("needsYou"));
  c.callId = fields.stringOrNull("callId");
  c.createdAt = fieldDate(fields, "createdAt");
  c.updatedAt = fieldDate(fields, "updatedAt");
  return c;
}

}  // namespace

Conversation Conversation::fromJson(const Json& json) { return conversationOf(JsonFields(json)); }

Conversation Conversation::fromEvent(const EventData& data) { return conversationOf(data); }

// All twelve keys are written each time, including those of unset optionals, which go through
// textOrNull.
Json Conversation::toJson() const {
  Json out = Json::object();
  out["id"] = text(id);
  out["title"] = text(title);
  out["kind"] = text(wireValue(kind));
  out["status"] = text(wireValue(status));
  out["activity"] = textOrNull(activity);
  out["lastMessage"] = textOrNull(lastMessage);
  out["emoji"] = textOrNull(emoji);
  out["category"] = textOrNull(category);
  out["needsYou"] = needsYou;
  out["callId"] = textOrNull(callId);
  out["createdAt"] = text(iso(createdAt));
  out["updatedAt"] = text(iso(updatedAt));
  return out;
}

QString Conversation::displayTitle() const { return title.trimmed().isEmpty() ? QStringLiteral("New chat") : title; }

// Takes no arguments: only the status and activity differ from the original, which is left as it
// was.
Conversation Conversation::copyWith() const {
  Conversation copy = *this;
  copy.status = ConversationStatus::working;
  copy.activity.reset();
  return copy;
}

QString relativeDay(const QDateTime& time) {
  // Converted to local time before the date is taken, since 23:30 UTC already belongs to the next
  // day one hour east.
  const QDate day = time.toLocalTime().date();
  const QDate today = Clock::current().now().toLocalTime().date();
  // Whole days between the two local midnights (a 23- or 25-hour day still counts as one).
  const qint64 days = day.daysTo(today);
  // Below one also takes in later days, so a timestamp ahead of this clock reads "Today". An
  // invalid time does too, because daysTo gives 0 for it, and so it never reaches the table
  // lookups below.
  if (days < 1) return QStringLiteral("Today");
  if (days == 1) return QStringLiteral("Yesterday");
  // Stops at six days back, since seven would name today's own weekday. Qt numbers Monday as 1 and
  // Sunday as 7, hence the minus one: Wednesday is 3 and sits at index 2.
  if (days < 7) return QLatin1String(kWeekdayNames[static_cast<size_t>(day.dayOfWeek() - 1)]);
  // Months also count from 1, so March is 3 and sits at index 2. The year is not shown, however
  // old the time is.
  return QString::number(day.day()) + u' ' + QLatin1String(kMonthNames[static_cast<size_t>(day.month() - 1)]);
}

QString threadCaption(const Conversation& conversation) {
  QString category = conversation.category.value_or(QString()).trimmed();
  QString day = relativeDay(conversation.updatedAt);
  // A blank category brings no separator with it. Upper case is applied after joining, so it
  // covers the day as well.
  return (category.isEmpty() ? day : category + QStringLiteral(" · ") + day).toUpper();
}

}  // namespace vemba
