/*
 * Converts the linked account's JSON to and from domain values and builds the short texts shown
 * for them. The fromJson() functions fall back to defaults for many absent or unknown members, so
 * a reply with less in it still gives a usable value. Chats are the one type also written back:
 * WaChatCache stores them through toJson() and reads them again with WaChat::fromJson().
 */
#include "features/whatsapp/domain/wa_link.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/utils/json_helpers.h"
#include "core/utils/wire_values.h"

namespace vemba {

namespace {

// The order must follow the enumerators of WaLinkStatus, because wire() uses the status as an
// index into this array.
constexpr std::array<const char*, 5> kStatusWire = {"unlinked", "pairing", "connected", "logged_out", "banned"};

// A member that is a JSON number, cut toward zero; none for anything else (a numeric text included).
std::optional<int> jsonNumber(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  if (it->is_number_integer()) {
    const auto value = it->get<std::int64_t>();
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return int(value);
  }
  if (it->is_number_unsigned()) return std::numeric_limits<int>::max();
  const double value = it->get<double>();
  // Converting NaN, an infinity or a value beyond int's range to int is undefined behaviour, so
  // these cases are settled before the cast below.
  if (!std::isfinite(value)) return std::nullopt;
  if (value >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (value <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  // 2.9 gives 2 and -2.9 gives -2.
  return int(std::trunc(value));
}

// Lets through just the labels known here, matched in lower case; any other text gives none, so no
// raw wire value reaches the screen.
std::optional<QString> chatLabel(const std::optional<QString>& wire) {
  if (!wire) return std::nullopt;
  if (*wire == u"business") return QStringLiteral("Business");
  if (*wire == u"archived") return QStringLiteral("Archived");
  if (*wire == u"muted") return QStringLiteral("Muted");
  if (*wire == u"you") return QStringLiteral("You");
  return std::nullopt;
}

Json textOrNull(const std::optional<QString>& value) { return value ? Json(value->toStdString()) : Json(nullptr); }

}  // namespace

// Unlinked is the fallback handed to parseWire.
WaLinkStatus WaLinkStatuses::fromWire(const std::optional<QString>& wire) {
  return parseWire(wire, kStatusWire, WaLinkStatus::unlinked);
}

QString WaLinkStatuses::wire(WaLinkStatus status) { return QString::fromLatin1(kStatusWire[std::size_t(status)]); }

QString WaTabs::name(WaTab tab) { return tab == WaTab::groups ? QStringLiteral("groups") : QStringLiteral("contacts"); }

WaChatKind WaTabs::kind(WaTab tab) { return tab == WaTab::groups ? WaChatKind::group : WaChatKind::contact; }

WaTab WaTabs::of(WaChatKind kind) { return kind == WaChatKind::group ? WaTab::groups : WaTab::contacts; }

// "911234567890" becomes "+91 12345 67890". Any other length or prefix just gets a plus in front,
// so empty input gives a bare "+", which WaChat::detail() avoids by testing first.
QString formatWaNumber(const QString& digits) {
  if (digits.size() == 12 && digits.startsWith(u"91"))
    return QStringLiteral("+91 ") + digits.mid(2, 5) + u' ' + digits.mid(7, 5);
  return u'+' + digits;
}

// Counts ASCII digits and ignores everything else, so spaces, brackets and a plus do not matter:
// "(123) 456-7890" has 10 and passes, "+91 12345" has 7 and does not. There is no upper limit.
bool waNumberLooksComplete(const QString& text) {
  return std::count_if(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }) >= 10;
}

WaChat WaChat::fromJson(const Json& json) {
  WaChat chat;
  chat.chatKey = readString(json, "chatKey");
  chat.name = readString(json, "name");
  // Whatever is not exactly "group" becomes a contact, a missing kind included.
  chat.kind = readStringOrNull(json, "kind") == u"group" ? WaChatKind::group : WaChatKind::contact;
  chat.number = readStringOrNull(json, "number");
  chat.memberCount = jsonNumber(json, "memberCount");
  chat.selected = readBool(json, "selected");
  chat.label = chatLabel(readStringOrNull(json, "label"));
  chat.unread = jsonNumber(json, "unread").value_or(0);
  chat.cook = readBool(json, "cook");
  return chat;
}

// `unread` and `cook` are not written, so a chat read back from this text has 0 and false there.
Json WaChat::toJson() const {
  Json out{{"chatKey", chatKey.toStdString()},
           {"name", name.toStdString()},
           {"kind", kind == WaChatKind::group ? "group" : "contact"},
           {"number", textOrNull(number)},
           {"memberCount", memberCount ? Json(*memberCount) : Json(nullptr)},
           {"selected", selected}};
  // Undoes the capital that chatLabel() put in: "muted" is read as "Muted" and written as "muted"
  // again, the form fromJson() recognises.
  if (label) out["label"] = label->toLower().toStdString();
  return out;
}

WaChat WaChat::withSelected(bool value) const {
  // An unchanged flag returns the chat with its unread count as it was.
  if (selected == value) return *this;
  WaChat copy = *this;
  copy.selected = value;
  copy.unread = 0;
  return copy;
}

QString WaChat::detail() const {
  if (kind == WaChatKind::group) {
    // An unknown count gives the bare word, while a known 0 gives "0 members".
    if (!memberCount) return QStringLiteral("Group");
    return QString::number(*memberCount) + (*memberCount == 1 ? QStringLiteral(" member") : QStringLiteral(" members"));
  }
  // A blank number is no number: "+" alone says nothing.
  if (!number || number->trimmed().isEmpty()) return {};
  return formatWaNumber(*number);
}

QStringList chatKeysOf(const QList<WaChat>& chats) {
  QStringList keys;
  keys.reserve(chats.size());
  for (const WaChat& chat : chats) keys.append(chat.chatKey);
  return keys;
}

WhatsAppLink WhatsAppLink::fromJson(const Json& json) {
  WhatsAppLink link;
  link.status = WaLinkStatuses::fromWire(readStringOrNull(json, "status"));
  link.phone = readStringOrNull(json, "phone");
  link.reason = readStringOrNull(json, "reason");
  link.linkedAt = readDateOrNull(json, "linkedAt");
  link.selectedChats = readInt(json, "selectedChats", 0);
  // The fallback caps of 10 and 5 are also the defaults in ChatPickerState and WaCaps; change them
  // together.
  link.maxContacts = readInt(json, "maxContacts", 10);
  link.maxGroups = readInt(json, "maxGroups", 5);
  link.unread = readInt(json, "unread", 0);
  link.newChats = readInt(json, "newChats", 0);
  link.newUnread = readInt(json, "newUnread", 0);
  if (json.is_object()) {
    // An empty array assigns an empty list, whereas a missing member or another type leaves
    // `picked` at its default.
    if (const auto it = json.find("picked"); it != json.end() && it->is_array()) {
      QList<WaChat> picked;
      for (const Json& item : asJsonList(*it)) picked.append(WaChat::fromJson(item));
      link.picked = std::move(picked);
    }
  }
  link.settingUp = readBool(json, "settingUp");
  link.linkedBefore = readBool(json, "linkedBefore");
  return link;
}

// Built without a reply from the service, so all but the status and phone keep their defaults.
WhatsAppLink WhatsAppLink::pairing(std::optional<QString> phone) {
  WhatsAppLink link;
  link.status = WaLinkStatus::pairing;
  link.phone = std::move(phone);
  return link;
}

// Sets nothing but `linkedBefore`; the old phone, picks and counts are gone with the link.
WhatsAppLink WhatsAppLink::afterUnlink() {
  WhatsAppLink link;
  link.linkedBefore = true;
  return link;
}

WaPairCode WaPairCode::fromJson(const Json& json) {
  // Local time changes how the expiry reads, not the instant, so the comparisons below hold for a
  // `now` in another zone.
  return WaPairCode{readString(json, "code"), readDate(json, "expiresAt").toLocalTime(), readStringOrNull(json, "phone")};
}

// The exact moment of expiry already counts as expired.
bool WaPairCode::expiredAt(const QDateTime& now) const { return now.msecsTo(expiresAt) <= 0; }

QString WaPairCode::timeLeftAt(const QDateTime& now) const {
  // Cut down to whole seconds and held at 0 after expiry: 125,900 ms left gives 125 s, shown as
  // "2:05". In the last second it reads "0:00" although expiredAt() is still false.
  const qint64 seconds = std::max<qint64>(0, now.msecsTo(expiresAt) / 1000);
  return QString::number(seconds / 60) + u':' + QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

WaChatPage WaChatPage::fromJson(const Json& json) {
  WaChatPage page;
  for (const Json& item : itemsOf(json)) page.items.append(WaChat::fromJson(item));
  // FollowedChats::walk() ends a tab when this is none.
  page.next = readStringOrNull(json, "next");
  // WaChatCache::put() refuses a page with this flag.
  page.syncing = readBool(json, "syncing");
  return page;
}

}  // namespace vemba
