// libFuzzer target over the live events' readers: a frame decoded once and its data read straight into
// each record a route reads, without a crash, a hang or a sanitizer report; where the text is JSON to
// both parsers and repeats no key (an event reads the first of a repeated key, a fetched record the
// last), each record must read as the record reader gives it for the same text. A frame is refused exactly
// where simdjson's document refuses the text or finds no object at its top, and otherwise its data reads as
// the document's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QByteArrayView>

#include "core/network/app_event.h"
#include "core/network/event_data_node.h"
#include "core/utils/format_error.h"
#include "core/utils/json.h"
#include "features/browser/domain/browser_frame.h"
#include "features/calls/domain/phone_call.h"
#include "features/conversations/domain/conversation.h"
#include "features/conversations/domain/message.h"
#include "features/tasks/data/task_event_readers.h"
#include "features/workspace/domain/workspace_task.h"

namespace {

using vemba::Json;

// The text as Json::parse reads it, or a discarded value when it refuses it or an object repeats a key.
Json recordWithoutRepeats(const uint8_t* data, size_t size) {
  std::vector<std::set<std::string>> keys;
  bool repeated = false;
  Json::parser_callback_t note = [&](int, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::object_start) keys.emplace_back();
    if (event == Json::parse_event_t::object_end && !keys.empty()) keys.pop_back();
    if (event == Json::parse_event_t::key && !keys.empty() && !keys.back().insert(parsed.get<std::string>()).second)
      repeated = true;
    return true;
  };
  Json record = Json::parse(data, data + size, note, false);
  return repeated ? Json(Json::value_t::discarded) : record;
}

const Json& member(const Json& object, const char* key) {
  static const Json empty = Json::object();
  if (!object.is_object()) return empty;
  const auto it = object.find(key);
  return it != object.end() && it->is_object() ? *it : empty;
}

void same(bool equal) {
  if (!equal) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The document's reading: none where it refuses the text or holds no object, else its first "data" object.
  std::optional<Json> document;
  vemba::readDom(std::string_view(reinterpret_cast<const char*>(data), size), [&](const simdjson::dom::element& root) {
    if (!root.is_object()) return;
    simdjson::dom::element value;
    const bool isObject = root["data"].get(value) == simdjson::SUCCESS && value.is_object();
    document = isObject ? vemba::jsonFromDom(value) : Json::object();
  });
  vemba::AppEvent event;
  try {
    event = vemba::AppEvent::decode(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
  } catch (const vemba::FormatError&) {
    same(!document);
    return 0;
  }
  same(document && event.data.json().dump() == document->dump());
  const vemba::EventData& fields = event.data;
  const vemba::Message message = vemba::Message::fromEvent(fields);
  const vemba::Conversation conversation = vemba::Conversation::fromEvent(fields);
  const vemba::WorkspaceTask workspaceTask = vemba::WorkspaceTask::fromEvent(fields.object("task"));
  const vemba::WorkspaceStep workspaceStep = vemba::WorkspaceStep::fromEvent(fields.object("step"));
  const vemba::BrowserTask browserTask = vemba::readBrowserTask(fields.object("task"));
  const vemba::TaskStep taskStep = vemba::readTaskStep(fields.object("step"));
  const vemba::BrowserFrame frame = vemba::BrowserFrame::fromEvent(fields);
  const vemba::PhoneCall call = vemba::PhoneCall::fromEvent(fields);

  const Json record = recordWithoutRepeats(data, size);
  if (record.is_discarded()) return 0;
  const Json& json = member(record, "data");
  same(message == vemba::Message::fromJson(json));
  if (message.card) same(message.card->rows == vemba::Message::fromJson(json).card->rows);
  same(conversation == vemba::Conversation::fromJson(json));
  same(workspaceTask == vemba::WorkspaceTask::fromJson(member(json, "task")));
  same(workspaceStep == vemba::WorkspaceStep::fromJson(member(json, "step")));
  same(browserTask == vemba::BrowserTask::fromJson(member(json, "task")));
  same(taskStep == vemba::TaskStep::fromJson(member(json, "step")));
  same(frame == vemba::BrowserFrame::fromJson(json));
  same(call == vemba::PhoneCall::fromJson(json));
  return 0;
}
