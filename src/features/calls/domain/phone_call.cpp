#include "features/calls/domain/phone_call.h"

#include <QHash>

#include <cmath>
#include <limits>

#include "core/network/event_data_node.h"
#include "core/utils/json_helpers.h"

namespace vemba {

namespace {

// A JSON number rounded to whole units, halves away from zero; none for anything else.
std::optional<int> roundedOrNone(std::optional<double> number) {
  if (!number || !std::isfinite(*number)) return std::nullopt;
  const double rounded = std::round(*number);
  if (rounded >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (rounded <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return int(rounded);
}

// A call record as a decoded Json object. The members are read as the lenient helpers read them.
class JsonRecord {
public:
  explicit JsonRecord(const Json& object) : object_(object) {}

  QString string(std::string_view key) const { return readString(object_, key); }
  std::optional<QString> stringOrNull(std::string_view key) const { return readStringOrNull(object_, key); }
  std::optional<QStringList> texts(std::string_view key) const { return readStringListOrNull(object_, key); }
  bool isTrue(std::string_view key) const { return readBool(object_, key); }
  std::optional<QDateTime> date(std::string_view key) const { return readDateOrNull(object_, key); }
  std::optional<double> number(std::string_view key) const {
    const auto it = object_.find(key);
    if (it == object_.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
  }
  // Calls `each` with every object of the array under key; false when the member is no array.
  template <class F>
  bool eachObject(std::string_view key, F&& each) const {
    const auto it = object_.find(key);
    if (it == object_.end() || !it->is_array()) return false;
    for (const Json& element : *it)
      if (element.is_object()) each(JsonRecord(element));
    return true;
  }

private:
  const Json& object_;
};

// The same record read in place from simdjson's document (a live event's data): no Json of it is made.
// Shapes the record should not have (a number for a text) go through the helpers above, so that both
// readers agree on them.
class DomRecord {
public:
  explicit DomRecord(simdjson::dom::object object, const EventData::Node* node = nullptr)
      : object_(object), node_(node) {}

  std::optional<QString> stringOrNull(std::string_view key) const {
    if (node_)
      for (const auto& [name, text] : node_->texts)
        if (name == key) return text;
    const auto value = member(key);
    if (!value || value->is_null()) return std::nullopt;
    std::string_view text;
    if (value->get_string().get(text) == simdjson::SUCCESS) return QString::fromUtf8(text.data(), qsizetype(text.size()));
    return readStringOrNull(Json{{"v", jsonFromDom(*value)}}, "v");
  }
  QString string(std::string_view key) const { return stringOrNull(key).value_or(QString()); }
  std::optional<QStringList> texts(std::string_view key) const {
    const auto value = member(key);
    if (!value || !value->is_array()) return std::nullopt;
    return readStringListOrNull(Json{{"v", jsonFromDom(*value)}}, "v");
  }
  bool isTrue(std::string_view key) const {
    const auto value = member(key);
    bool b = false;
    return value && value->get_bool().get(b) == simdjson::SUCCESS && b;
  }
  std::optional<QDateTime> date(std::string_view key) const {
    const auto value = member(key);
    if (!value || !value->is_string()) return std::nullopt;
    return parseIsoDateTime(string(key));
  }
  std::optional<double> number(std::string_view key) const {
    const auto value = member(key);
    if (!value || !value->is_number()) return std::nullopt;
    double d = 0;
    if (value->get_double().get(d) == simdjson::SUCCESS) return d;
    return std::nullopt;
  }
  template <class F>
  bool eachObject(std::string_view key, F&& each) const {
    const auto value = member(key);
    simdjson::dom::array array;
    if (!value || value->get_array().get(array) != simdjson::SUCCESS) return false;
    for (const simdjson::dom::element element : array) {
      simdjson::dom::object object;
      if (element.get_object().get(object) == simdjson::SUCCESS) each(DomRecord(object));
    }
    return true;
  }

private:
  std::optional<simdjson::dom::element> member(std::string_view key) const {
    simdjson::dom::element value;
    if (object_.at_key(key).get(value) != simdjson::SUCCESS) return std::nullopt;
    return value;
  }

  simdjson::dom::object object_;
  const EventData::Node* node_;
};

template <class Record>
CallTurn readTurn(const Record& r) {
  CallTurn turn;
  turn.speaker = r.stringOrNull("role") == QStringLiteral("assistant") ? CallSpeaker::vemba : CallSpeaker::caller;
  turn.text = r.string("text");
  turn.at = roundedOrNone(r.number("at"));
  return turn;
}

template <class Record>
CallQuestion readQuestion(const Record& r) {
  CallQuestion question;
  question.id = r.string("id");
  question.open = r.isTrue("open");
  question.options = r.texts("options").value_or(QStringList());
  question.question = r.string("question");
  return question;
}

template <class Record>
PhoneCall readCall(const Record& r) {
  PhoneCall call;
  call.id = r.string("id");
  call.direction = parseCallDirection(r.stringOrNull("direction"));
  call.to = r.string("to");
  call.callerName = r.string("callerName");
  call.note = r.stringOrNull("note");
  call.status = r.string("status");
  call.summary = r.stringOrNull("summary");
  call.durationSeconds = roundedOrNone(r.number("durationSeconds"));
  call.hasRecording = r.isTrue("hasRecording");
  call.conversationId = r.stringOrNull("conversationId");
  call.pendingQuestion = r.stringOrNull("pendingQuestion");
  if (std::optional<QDateTime> started = r.date("startedAt")) call.startedAt = *started;
  call.endedAt = r.date("endedAt");
  QList<CallTurn> turns;
  if (r.eachObject("transcript", [&turns](const auto& turn) { turns.append(readTurn(turn)); }))
    call.transcript = std::move(turns);
  r.eachObject("questions", [&call](const auto& question) { call.questions.append(readQuestion(question)); });
  return call;
}

}  // namespace

CallDirection parseCallDirection(const std::optional<QString>& wire) {
  return wire == QStringLiteral("inbound") ? CallDirection::inbound : CallDirection::outbound;
}

CallPhase callPhaseOf(const QString& status, bool ended) {
  static const QHash<QString, CallPhase> table = {
      {QStringLiteral("placing"), CallPhase::placing},      {QStringLiteral("queued"), CallPhase::placing},
      {QStringLiteral("initiated"), CallPhase::placing},    {QStringLiteral("ringing"), CallPhase::ringing},
      {QStringLiteral("in-progress"), CallPhase::live},     {QStringLiteral("call-disconnected"), CallPhase::live},
      {QStringLiteral("completed"), CallPhase::done},       {QStringLiteral("no-answer"), CallPhase::missed},
      {QStringLiteral("busy"), CallPhase::missed},          {QStringLiteral("failed"), CallPhase::failed},
      {QStringLiteral("canceled"), CallPhase::failed},      {QStringLiteral("stopped"), CallPhase::failed},
      {QStringLiteral("error"), CallPhase::failed},         {QStringLiteral("balance-low"), CallPhase::failed},
  };
  const auto it = table.constFind(status);
  if (it != table.constEnd()) return *it;
  return ended ? CallPhase::done : CallPhase::live;
}

bool isFinished(CallPhase phase) {
  return phase == CallPhase::done || phase == CallPhase::missed || phase == CallPhase::failed;
}

namespace CallLanguages {

const QList<CallLanguage>& all() {
  static const QList<CallLanguage> languages = {
      CallLanguage::english, CallLanguage::hindi,   CallLanguage::kannada,   CallLanguage::tamil,
      CallLanguage::telugu,  CallLanguage::marathi, CallLanguage::bangla,    CallLanguage::odia,
      CallLanguage::malayalam, CallLanguage::gujarati, CallLanguage::punjabi};
  return languages;
}

QString code(CallLanguage language) {
  switch (language) {
    case CallLanguage::english: return QStringLiteral("en");
    case CallLanguage::hindi: return QStringLiteral("hi");
    case CallLanguage::kannada: return QStringLiteral("kn");
    case CallLanguage::tamil: return QStringLiteral("ta");
    case CallLanguage::telugu: return QStringLiteral("te");
    case CallLanguage::marathi: return QStringLiteral("mr");
    case CallLanguage::bangla: return QStringLiteral("bn");
    case CallLanguage::odia: return QStringLiteral("od");
    case CallLanguage::malayalam: return QStringLiteral("ml");
    case CallLanguage::gujarati: return QStringLiteral("gu");
    case CallLanguage::punjabi: return QStringLiteral("pa");
  }
  return QStringLiteral("en");
}

QString label(CallLanguage language) {
  switch (language) {
    case CallLanguage::english: return QStringLiteral("English");
    case CallLanguage::hindi: return QStringLiteral("Hindi");
    case CallLanguage::kannada: return QStringLiteral("Kannada");
    case CallLanguage::tamil: return QStringLiteral("Tamil");
    case CallLanguage::telugu: return QStringLiteral("Telugu");
    case CallLanguage::marathi: return QStringLiteral("Marathi");
    case CallLanguage::bangla: return QStringLiteral("Bangla");
    case CallLanguage::odia: return QStringLiteral("Odia");
    case CallLanguage::malayalam: return QStringLiteral("Malayalam");
    case CallLanguage::gujarati: return QStringLiteral("Gujarati");
    case CallLanguage::punjabi: return QStringLiteral("Punjabi");
  }
  return QStringLiteral("English");
}

}  // namespace CallLanguages

CallTurn CallTurn::fromJson(const Json& json) { return readTurn(JsonRecord(asJson(json))); }

PhoneCall PhoneCall::fromJson(const Json& json) { return readCall(JsonRecord(asJson(json))); }

PhoneCall PhoneCall::fromEvent(const EventData& data) {
  const EventData::Node* node = data.node();
  if (!node) return PhoneCall();
  return readCall(DomRecord(node->object, node));
}

PhoneCall PhoneCall::updatedBy(const PhoneCall& newer) const {
  if (newer.transcript) return newer;
  PhoneCall merged = newer;
  merged.transcript = transcript;
  merged.questions = questions;
  return merged;
}

bool sameCallState(const PhoneCall& a, const PhoneCall& b) {
  return a.id == b.id && a.status == b.status && a.summary == b.summary && a.durationSeconds == b.durationSeconds &&
         a.hasRecording == b.hasRecording && a.pendingQuestion == b.pendingQuestion && a.endedAt == b.endedAt &&
         a.transcript == b.transcript && a.questions == b.questions;
}

}  // namespace vemba
