#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "features/tasks/domain/browser_task.h"
#include "features/tasks/domain/site_names.h"

namespace vemba {

// The plain-English lines a thread shows of the assistant's work: activity messages ("Browsing ·
// swiggy.com", a title and a text) and the numbered steps of a browser task, each told as a short
// sentence. Lengths count UTF-16 code units, as QString does.

// One told line: the sentence, the site it is about (its icon and name), and whether it is browser work.
struct Narration {
  QString text;
  std::optional<QString> host;
  bool browsing = false;
  bool operator==(const Narration&) const = default;
};

// One line of a run's timeline; failed for a task step that reported an error.
struct TimelineEntry {
  Narration narration;
  bool failed = false;
  bool operator==(const TimelineEntry&) const = default;
};

// What the timeline reads of one activity message.
struct ActivityLine {
  QString text;
  std::optional<QString> title;
};

// Whitespace collapsed; a text over `max` (or one of 60 or more ending in "…" or "...", or any text when
// `cut`) is cut back to its last word, trailing punctuation dropped, and ends in "…".
QString trimAtWord(const QString& text, bool cut = false, int max = 110);

// A thread message that reports how a phone call went (shown as a call card, not as text).
bool isCallOutcome(const std::optional<QString>& title, const QString& text);

// The goal of a browsing or browser-task activity line when its detail is not an address.
std::optional<QString> taskGoalOf(const QString& text, const std::optional<QString>& title);

// One step of a browser task told; none for steps that are not told ("done", a step without action
// that is no approval).
std::optional<Narration> narrateTaskStep(const std::optional<QString>& action, const std::optional<QString>& detail,
                                         const std::optional<QString>& narration,
                                         const std::optional<QString>& target, const std::optional<QString>& url);
std::optional<Narration> narrateTaskStep(const TaskStep& step);

// One activity line told; "Working on it" when nothing readable is left.
Narration narrateActivity(const QString& text, const std::optional<QString>& title = std::nullopt);
// The sentence of a conversation's activity line.
QString narrateStatus(const QString& activity);

// Whether an activity's goal (maybe cut off, its last word then partial) is the start of a task's goal.
bool sameGoal(const QString& activityGoal, const QString& taskGoal);

// The entries of one run of activity lines: each line told, and after a line whose goal is the task's,
// the task's told steps. A repeat of the entry before it is dropped unless it failed.
QList<TimelineEntry> timelineEntries(const QList<ActivityLine>& lines, const std::optional<TaskSnapshot>& snapshot);

// The same in parts, for a thread that tells each line once and a task's steps once for all its runs.
struct ToldLine {
  Narration narration;
  std::optional<QString> goal;  // taskGoalOf the line
};
ToldLine tellLine(const ActivityLine& line);
// The task's steps that are told, failed where the step reported an error.
QList<TimelineEntry> tellSteps(const TaskSnapshot& snapshot);
// `steps` are tellSteps of the snapshot.
QList<TimelineEntry> joinTimeline(const QList<ToldLine>& lines, const std::optional<TaskSnapshot>& snapshot,
                                  const QList<TimelineEntry>& steps);

// The shape of a typed answer to a task question.
enum class AnswerKind { text, code, password, cardDetails };
// On the lower-cased question, first match wins: captchas, promo, coupon, discount, referral, voucher, PIN
// and postal codes, ZIPs and QR codes are text; one-time, verification and sent codes are codes; a
// password, passcode, the word "pin" or a CVV is a password; else text when not secret, card details when
// it names a card or its expiry, otherwise a password.
AnswerKind answerKindFor(const QString& question, bool secret);

}  // namespace vemba
