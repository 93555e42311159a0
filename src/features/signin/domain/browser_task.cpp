/*
 * Turns server JSON into task and step values and maps task statuses to and from their wire names.
 * Both directions read the same table, so a status survives the round trip.
 */
#include "features/signin/domain/browser_task.h"

#include <algorithm>

#include "core/utils/json_helpers.h"

namespace vemba {

namespace {

struct StatusName {
  TaskStatus status;
  const char* wire;
};

constexpr StatusName kStatusNames[] = {
    {TaskStatus::queued, "queued"},       {TaskStatus::running, "running"},
    {TaskStatus::waitingUser, "waiting_user"}, {TaskStatus::waitingApproval, "waiting_approval"},
    {TaskStatus::done, "done"},           {TaskStatus::failed, "failed"},
    {TaskStatus::cancelled, "cancelled"}, {TaskStatus::interrupted, "interrupted"},
};

}  // namespace

QString wireValue(TaskStatus status) {
  for (const StatusName& n : kStatusNames)
    if (n.status == status) return QString::fromLatin1(n.wire);
  // A status missing from the table is written as "running", matching the fallback in
  // `parseTaskStatus`.
  return QStringLiteral("running");
}

TaskStatus parseTaskStatus(const QString& text) {
  for (const StatusName& n : kStatusNames)
    if (text == QLatin1String(n.wire)) return n.status;
  // An unknown or empty status counts as running, so a task with one is not taken for finished.
  return TaskStatus::running;
}

BrowserTask BrowserTask::fromJson(const Json& json) {
  BrowserTask t;
  t.id = readString(json, "id");
  t.conversationId = readStringOrNull(json, "conversationId");
  t.startUrl = readStringOrNull(json, "startUrl");
  t.keepSignIn = readBool(json, "keepSignIn");
  t.status = parseTaskStatus(readString(json, "status"));
  t.outcome = readStringOrNull(json, "outcome");
  t.steps = readInt(json, "steps");
  t.finalUrl = readStringOrNull(json, "finalUrl");
  t.error = readStringOrNull(json, "error");
  // The four pending fields are read only from a JSON object; if it is absent, null or of another
  // type, they keep their initial values.
  if (json.is_object() && json.contains("pending") && json["pending"].is_object()) {
    const Json& pending = json["pending"];
    t.question = readStringOrNull(pending, "question");
    t.cardId = readStringOrNull(pending, "cardId");
    t.pendingKind = readStringOrNull(pending, "kind");
    t.secret = readStringOrNull(pending, "secret");
  }
  t.createdAt = readDate(json, "createdAt");
  return t;
}

TaskStep TaskStep::fromJson(const Json& json) {
  return TaskStep{readInt(json, "step"), readStringOrNull(json, "url"), readStringOrNull(json, "narration")};
}

// Takes the larger of the task's own count and the highest step number, in whatever order the
// steps come: a count of 2 with steps 1, 3, 2 gives 3.
int TaskSnapshot::stepsTaken() const {
  int highest = task.steps;
  for (const TaskStep& s : steps) highest = std::max(highest, s.step);
  return highest;
}

}  // namespace vemba
