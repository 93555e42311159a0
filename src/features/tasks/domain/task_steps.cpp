/*
 * Merges two lists of steps through a map keyed by step number, which gives both the uniqueness
 * and the ascending order of the result.
 */
#include "features/tasks/domain/task_steps.h"

namespace vemba {

namespace {

// Only an absent value is a gap; a present but empty text is kept.
template <class T>
void fillGap(std::optional<T>& field, const std::optional<T>& from) {
  if (!field) field = from;
}

}  // namespace

QList<TaskStep> mergeTaskSteps(const QList<TaskStep>& fetched, const QList<TaskStep>& current) {
  QMap<int, TaskStep> byNumber;
  // When a number repeats within this list, the later step replaces the earlier one whole.
  for (const TaskStep& s : fetched) byNumber.insert(s.step, s);
  for (const TaskStep& s : current) {
    auto it = byNumber.find(s.step);
    if (it == byNumber.end()) {
      byNumber.insert(s.step, s);
      continue;
    }
    TaskStep& kept = *it;
    fillGap(kept.action, s.action);
    fillGap(kept.target, s.target);
    fillGap(kept.detail, s.detail);
    fillGap(kept.outcome, s.outcome);
    fillGap(kept.error, s.error);
    fillGap(kept.url, s.url);
    fillGap(kept.frameId, s.frameId);
    fillGap(kept.at, s.at);
    fillGap(kept.narration, s.narration);
  }
  return byNumber.values();
}

}  // namespace vemba
