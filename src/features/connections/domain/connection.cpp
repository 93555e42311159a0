/*
 * Turns the server's JSON into connection values and back. One connection object is read in
 * layers: the detail parser builds on the connection parser, which builds on the draft reader, and
 * each takes its own keys from the same flat object. Unknown words for kind, channel or activity
 * fall back to a default, while a record without its identifying fields gives nothing, so callers
 * must handle an empty result. Only the draft is written back.
 */
#include "features/connections/domain/connection.h"

#include "core/utils/json_helpers.h"

namespace vemba {

// An empty optional equals no string, so an absent value falls through to person. The match is
// exact and case-sensitive: "Business" is read as a person.
ConnectionKind ConnectionKinds::parse(const std::optional<QString>& wire) {
  return wire == QStringLiteral("business") ? ConnectionKind::business : ConnectionKind::person;
}

QString ConnectionKinds::wire(ConnectionKind kind) {
  return kind == ConnectionKind::business ? QStringLiteral("business") : QStringLiteral("person");
}

ConnectionChannel ConnectionChannels::parse(const std::optional<QString>& wire) {
  if (wire == QStringLiteral("call")) return ConnectionChannel::call;
  if (wire == QStringLiteral("sms")) return ConnectionChannel::sms;
  return ConnectionChannel::whatsapp;
}

// The words must stay those that parse reads, or a saved channel comes back as WhatsApp. With no
// default label, the compiler can warn when a new channel is added without a case here.
QString ConnectionChannels::wire(ConnectionChannel channel) {
  switch (channel) {
    case ConnectionChannel::call: return QStringLiteral("call");
    case ConnectionChannel::sms: return QStringLiteral("sms");
    case ConnectionChannel::whatsapp: break;
  }
  return QStringLiteral("whatsapp");
}

QString ConnectionChannels::label(ConnectionChannel channel) {
  switch (channel) {
    case ConnectionChannel::call: return QStringLiteral("Call");
    case ConnectionChannel::sms: return QStringLiteral("SMS");
    case ConnectionChannel::whatsapp: break;
  }
  return QStringLiteral("WhatsApp");
}

// The fallback is the note, so an entry of an unfamiliar kind still appears in the history.
ActivityKind parseActivityKind(const std::optional<QString>& wire) {
  if (wire == QStringLiteral("request")) return ActivityKind::request;
  if (wire == QStringLiteral("handoff")) return ActivityKind::handoff;
  return ActivityKind::note;
}

namespace {

// The JSON library holds strings as UTF-8, which is what toStdString produces.
std::string trimmed(const QString& text) { return text.trimmed().toStdString(); }

}  // namespace

Json ConnectionDraft::toJson() const {
  const bool business = isBusiness();
  Json out = Json::object();
  out["kind"] = ConnectionKinds::wire(kind).toStdString();
  out["name"] = trimmed(name);
  out["phone"] = trimmed(phone);
  out["whatsapp"] = trimmed(whatsapp);
  out["category"] = trimmed(category);
  out["role"] = trimmed(role);
  out["services"] = trimmed(services);
  out["instructions"] = trimmed(instructions);
  out["language"] = trimmed(language);
  // The key is sent empty, not left out, so turning a business into a person sends a blank in
  // place of the old address. The draft itself keeps its text, so switching the kind back before
  // saving loses nothing.
  out["address"] = business ? trimmed(address) : std::string();
  out["location"] = trimmed(location);
  out["contactPerson"] = business ? trimmed(contactPerson) : std::string();
  out["hours"] = business ? trimmed(hours) : std::string();
  out["contactTimes"] = trimmed(contactTimes);
  out["channel"] = ConnectionChannels::wire(channel).toStdString();
  out["quietStart"] = quietStart.toStdString();
  out["quietEnd"] = quietEnd.toStdString();
  out["optedOut"] = optedOut;
  return out;
}

// Missing texts take the reader's default, so this does not fail on a sparse object. Whether the
// result is usable is decided by Connection::tryParse.
ConnectionDraft ConnectionDraft::fromJson(const Json& json) {
  ConnectionDraft d;
  d.kind = ConnectionKinds::parse(readStringOrNull(json, "kind"));
  d.name = readString(json, "name");
  d.phone = readString(json, "phone");
  d.whatsapp = readString(json, "whatsapp");
  d.category = readString(json, "category", QStringLiteral("Others"));
  d.role = readString(json, "role");
  d.services = readString(json, "services");
  d.instructions = readString(json, "instructions");
  d.language = readString(json, "language");
  d.address = readString(json, "address");
  d.location = readString(json, "location");
  d.contactPerson = readString(json, "contactPerson");
  d.hours = readString(json, "hours");
  d.contactTimes = readString(json, "contactTimes");
  d.channel = ConnectionChannels::parse(readStringOrNull(json, "channel"));
  d.quietStart = readString(json, "quietStart");
  d.quietEnd = readString(json, "quietEnd");
  d.optedOut = readBool(json, "optedOut");
  return d;
}

// Location, contact person, quiet hours and the opt-out are not taken from the reply and keep the
// draft's defaults. The caller supplies the category for a reply that names none.
ConnectionDraft ConnectionDraft::fromParsed(const Json& reply, const QString& defaultCategory) {
  ConnectionDraft d;
  d.kind = ConnectionKinds::parse(readStringOrNull(reply, "kind"));
  d.name = readString(reply, "name");
  d.role = readString(reply, "role");
  d.category = readString(reply, "category", defaultCategory);
  d.phone = readString(reply, "phone");
  d.whatsapp = readString(reply, "whatsapp");
  const QString channel = readString(reply, "channel");
  d.channel = channel.isEmpty() ? ConnectionChannel::whatsapp : ConnectionChannels::parse(channel);
  d.language = readString(reply, "language");
  d.services = readString(reply, "services");
  d.address = readString(reply, "address");
  d.hours = readString(reply, "hours");
  d.contactTimes = readString(reply, "contactTimes");
  d.instructions = readString(reply, "instructions");
  return d;
}

std::optional<Connection> Connection::tryParse(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  Connection c;
  c.id = readString(json, "id").trimmed();
  c.draft = ConnectionDraft::fromJson(json);
  // The name is trimmed before the check below, so "  " counts as blank and " Asha " is kept as
  // "Asha". The draft's other texts stay as sent.
  c.draft.name = c.draft.name.trimmed();
  if (c.id.isEmpty() || c.draft.name.isEmpty()) return std::nullopt;
  c.disconnected = readBool(json, "disconnected");
  c.suggestionDismissed = readBool(json, "suggestionDismissed");
  // The summary is read only from an object; a null or missing last activity leaves it unset,
  // which differs from an empty summary.
  auto last = json.find("lastActivity");
  if (last != json.end() && last->is_object()) c.summary = readString(*last, "summary");
  c.lastContactedAt = readDateOrNull(json, "lastContactedAt");
  c.contactCount = readInt(json, "contactCount");
  c.activeRoutines = readInt(json, "activeRoutines");
  return c;
}

// The number comes back untrimmed. With both fields blank the result is the WhatsApp text as held,
// so test it with reachable before use.
QString Connection::number() const {
  return draft.phone.trimmed().isEmpty() ? draft.whatsapp : draft.phone;
}

std::optional<ConnectionActivity> ConnectionActivity::tryParse(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  ConnectionActivity a;
  a.id = readString(json, "id");
  // The date is required because createdAt is not optional in the struct.
  auto created = readDateOrNull(json, "createdAt");
  if (a.id.isEmpty() || !created) return std::nullopt;
  a.createdAt = *created;
  a.kind = parseActivityKind(readStringOrNull(json, "kind"));
  a.summary = readString(json, "summary");
  a.request = readString(json, "request");
  a.needsAttention = readBool(json, "needsAttention");
  a.dismissed = readBool(json, "dismissed");
  a.conversationId = readStringOrNull(json, "conversationId");
  // A blank conversation id becomes none, so a caller may open a chat whenever the optional holds
  // a value.
  if (a.conversationId && a.conversationId->trimmed().isEmpty()) a.conversationId.reset();
  return a;
}

// The connection must parse or the whole detail is refused. After that, json is known to be an
// object, which the lookups below rely on.
std::optional<ConnectionDetail> ConnectionDetail::tryParse(const Json& json) {
  auto connection = Connection::tryParse(json);
  if (!connection) return std::nullopt;
  ConnectionDetail detail{*connection, {}, {}};
  auto activity = json.find("activity");
  // Entries that do not parse are skipped one by one: three entries with one undated give a
  // history of two, in the order sent.
  if (activity != json.end() && activity->is_array())
    for (const Json& entry : *activity)
      if (auto a = ConnectionActivity::tryParse(entry)) detail.activity.append(*a);
  for (const Json& routine : asJsonList(json.value("routines", Json()))) detail.routines.append(Routine::fromJson(routine));
  return detail;
}

}  // namespace vemba
