#pragma once

#include <QList>
#include <QMap>

#include "features/tasks/domain/browser_task.h"

namespace vemba {

// The steps of a browser task: a fetched list laid over the list on show. Each step of `fetched` is
// kept by its number; a step on show with the same number fills only the fields the fetched one lacks,
// one without a fetched twin is added. Ascending by number, one step per number. Also used with the
// steps on show as `fetched` and one step of an event as `current`: the event fills gaps only.
QList<TaskStep> mergeTaskSteps(const QList<TaskStep>& fetched, const QList<TaskStep>& current);

// The workspace tasks' merge: one step per number, a step of `newer` replacing the whole step of `base`
// with its number, ascending by number. Any record with an integer `step` member.
template <class Step>
QList<Step> mergeSteps(const QList<Step>& base, const QList<Step>& newer) {
  QMap<int, Step> byNumber;
  for (const Step& s : base) byNumber.insert(s.step, s);
  for (const Step& s : newer) byNumber.insert(s.step, s);
  return byNumber.values();
}

}  // namespace vemba
