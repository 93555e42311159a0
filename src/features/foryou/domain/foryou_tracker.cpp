/*
 * Reads a card's progress tracker and digest rows from JSON nodes. Control runs downwards: a row
 * reads its button, mail and track, a track reads its tracker, stop and actions, a tracker reads
 * its steps, and a step reads its references. A record without its required fields comes back
 * empty, and the parent then skips the list entry, leaves the optional field unset or, where it
 * depends on the record, fails too. Exceptions raised while a tracker is read stop at the tracker,
 * so the row around it can still be kept.
 */
#include "features/foryou/domain/foryou_tracker.h"

#include <array>
#include <cmath>

#include "features/foryou/domain/foryou_json.h"

namespace vemba {
namespace {

using namespace foryou_json;

// Returns the position of the matching name as an enumerator, so each table below must list its
// names in the enum's declared order: "muted" at 3 is ForYouTone::muted. The match is exact and
// untrimmed. The fallback also fixes the type E.
template <class E, size_t N>
E byName(const std::array<const char*, N>& names, const Node& value, E fallback) {
  if (!value.isString()) return fallback;
  const std::string_view text = value.string();
  for (size_t i = 0; i < N; ++i)
    if (text == names[i]) return static_cast<E>(i);
  return fallback;
}

constexpr std::array<const char*, 5> kTones{"good", "attention", "bad", "muted", "neutral"};
constexpr std::array<const char*, 6> kGlyphs{"check", "alert", "cross", "clock", "dot", "spinner"};
constexpr std::array<const char*, 3> kParts{"bar", "now", "steps"};
constexpr std::array<const char*, 3> kBars{"segments", "line", "none"};

// A number rounded half away from zero and clamped to 1..8; anything else none.
std::optional<int> lineCount(const Node& value) {
  if (!value.isNumber()) return std::nullopt;
  const double rounded = std::round(value.number());
  // A NaN would pass through clamp, as its comparisons are all false, and converting it to int is
  // undefined. Infinities need no such check because they clamp to 1 or 8. As for ordinary values,
  // 2.5 gives 3 and 0.2 gives 1.
  if (std::isnan(rounded)) return std::nullopt;
  return static_cast<int>(std::clamp(rounded, 1.0, 8.0));
}

std::optional<ForYouTracker> readTracker(const Node& value) {
  if (!value.isObject()) return std::nullopt;
  const Node steps = at(value, "steps");
  // Null steps are let through because progress alone can carry a tracker. Any other value that is
  // not a list rejects the whole tracker, even with valid progress.
  if (!steps.isNull() && !steps.isArray()) return std::nullopt;
  ForYouTracker tracker;
  tracker.progress = ForYouProgress::tryRead(at(value, "progress"));
  tracker.now = ForYouNow::tryRead(at(value, "now"));
  // The lower bound matters to homeList(): it passes this number to QList::mid, where a length of
  // -1 means the whole rest of the list rather than nothing.
  tracker.homeSteps = std::clamp(intAt(value, "homeSteps", 0), 0, 1048576);
  const Node::Items entries = steps.items();
  reserveFor(tracker.steps, entries);
  for (const Node entry : entries)
    if (auto step = ForYouStep::tryRead(entry)) tracker.steps.append(std::move(*step));
  tracker.layout = ForYouTrackerLayout::read(at(value, "layout"));
  // Tested after reading, so only accepted steps count: a list holding nothing but bad entries,
  // with no valid progress, gives none.
  if (tracker.steps.isEmpty() && !tracker.progress) return std::nullopt;
  return tracker;
}

}  // namespace

namespace foryou {
ForYouTone parseTone(const Node& value) { return byName(kTones, value, ForYouTone::neutral); }
ForYouStepGlyph parseGlyph(const Node& value) { return byName(kGlyphs, value, ForYouStepGlyph::dot); }
ForYouBarStyle parseBarStyle(const Node& value) { return byName(kBars, value, ForYouBarStyle::segments); }
}  // namespace foryou

std::optional<ForYouProgress> ForYouProgress::tryParse(const Json& value) { return tryRead(Node(value)); }

std::optional<ForYouProgress> ForYouProgress::tryRead(const Node& value) {
  if (!value.isObject()) return std::nullopt;
  const int total = intAt(value, "total", 0);
  // Must come before the clamp below, which needs an upper bound no smaller than 0. With a total
  // of 5, a done of 7 becomes 5 and one of -1 becomes 0.
  if (total <= 0) return std::nullopt;
  return ForYouProgress{std::clamp(intAt(value, "done", 0), 0, total), total, readableAt(value, "label")};
}

std::optional<ForYouNow> ForYouNow::tryParse(const Json& value) { return tryRead(Node(value)); }

// Only the text is required; an unknown tone turns neutral and a bad colour is left unset.
std::optional<ForYouNow> ForYouNow::tryRead(const Node& value) {
  if (!value.isObject()) return std::nullopt;
  auto text = readableAt(value, "text");
  if (!text) return std::nullopt;
  return ForYouNow{*text, foryou::parseTone(at(value, "tone")), ForYouColorPair::tryRead(at(value, "color"))};
}

ForYouTrackerLayout ForYouTrackerLayout::parse(const Json& value) { return read(Node(value)); }

ForYouTrackerLayout ForYouTrackerLayout::read(const Node& value) {
  ForYouTrackerLayout layout;
  if (!value.isObject()) return layout;
  if (const Node sections = at(value, "sections"); sections.isArray()) {
    QList<ForYouTrackerPart> found;
    for (const Node entry : sections.items()) {
      // The cast -1 marks an unknown name. No ordinary fallback would do, since 0 is already `bar`
      // and a bad entry would then add a bar.
      const auto part = byName(kParts, entry, static_cast<ForYouTrackerPart>(-1));
      if (static_cast<int>(part) >= 0 && !found.contains(part)) found.append(part);
    }
    // With no usable entry the default order of bar, now and steps stays in place.
    if (!found.isEmpty()) layout.sections = found;
  }
  layout.bar = foryou::parseBarStyle(at(value, "bar"));
  // Each count falls back by itself, to the same numbers as the struct's defaults: {"home": 3}
  // gives 3 lines at home and 4 in full.
  if (const Node lines = at(value, "nowLines"); lines.isObject()) {
    layout.homeNowLines = lineCount(at(lines, "home")).value_or(2);
    layout.fullNowLines = lineCount(at(lines, "full")).value_or(4);
  }
  layout.stepLines = lineCount(at(value, "stepLines"));
  return layout;
}

std::optional<ForYouRowMail> ForYouRowMail::tryParse(const Json& value) { return tryRead(Node(value)); }

std::optional<ForYouRowMail> ForYouRowMail::tryRead(const Node& value) {
  if (!value.isObject()) return std::nullopt;
  auto id = trimmedAt(value, "id");
  if (!id) return std::nullopt;
  return ForYouRowMail{*id, trimmedAt(value, "mailbox")};
}

std::optional<ForYouStepRef> ForYouStepRef::tryParse(const Json& value) { return tryRead(Node(value)); }

// An inline action takes precedence: once one is read, the open, mail, url and actionId fields are
// ignored and `open` stays unset. Without one, the reference needs its own label and a target that
// fits its `open` text.
std::optional<ForYouStepRef> ForYouStepRef::tryRead(const Node& value) {
  if (!value.isObject()) return std::nullopt;
  ForYouStepRef ref;
  const std::optional<QString> label = readableTitleAt(value, "label");
  if (auto action = ForYouAction::tryRead(at(value, "action"))) {
    // The label is taken before the action is moved on the next line, since the move may leave the
    // source's text empty.
    ref.label = label.value_or(action->label);
    ref.action = std::move(action);
    return ref;
  }
  if (!label) return std::nullopt;
  ref.label = *label;
  const QString open = textAt(value, "open").value_or(QString()).trimmed();
  if (open == QLatin1String("mail")) {
    ref.mail = ForYouRowMail::tryRead(at(value, "mail"));
    if (!ref.mail) return std::nullopt;
    ref.open = ForYouRefOpen::mail;
  } else if (open == QLatin1String("link")) {
    const QString url = textAt(value, "url").value_or(QString()).trimmed();
    if (!url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https://"))) return std::nullopt;
    ref.url = url;
    ref.open = ForYouRefOpen::link;
  } else if (open == QLatin1String("action")) {
    ref.actionId = trimmedAt(value, "actionId");
    if (!ref.actionId) return std::nullopt;
    ref.open = ForYouRefOpen::action;
  } else {
    // There is no default target: a missing or unknown `open` text drops the reference.
    return std::nullopt;
  }
  return ref;
}

std::optional<ForYouStep> ForYouStep::tryParse(const Json& value) { return tryRead(Node(value)); }

std::optional<ForYouStep> ForYouStep::tryRead(const Node& value) {
  if (!value.isObject()) return std::nullopt;
  auto id = trimmedAt(value, "id");
  auto title = readableTitleAt(value, "title");
  if (!id || !title) return std::nullopt;
  ForYouStep step;
  step.id = *id;
  step.title = *title;
  step.glyph = foryou::parseGlyph(at(value, "glyph"));
  step.tone = foryou::parseTone(at(value, "tone"));
  step.when = readableAt(value, "when");
  step.line = readableAt(value, "line");
  step.tag = readableAt(value, "tag");
  const Node::Items refs = at(value, "refs").items();
  reserveFor(step.refs, refs, kMaxRefs);
  for (const Node entry : refs) {
    // The limit counts accepted references, not entries read. Of six entries whose first two are
    // bad, the last four are all kept.
    if (step.refs.size() == kMaxRefs) break;
    if (auto ref = ForYouStepRef::tryRead(entry)) step.refs.append(std::move(*ref));
  }
  step.art = ForYouIcon::read(at(value, "art"));
  step.color = ForYouColorPair::tryRead(at(value, "color"));
  return step;
}

// Works on a copy and refills its list from this step, which stays unchanged. An unset `open`
// compares as different from mail, so such references are kept as well.
ForYouStep ForYouStep::withoutMailRefs() const {
  ForYouStep copy = *this;
  copy.refs.clear();
  for (const ForYouStepRef& ref : refs)
    if (ref.action || ref.open != ForYouRefOpen::mail) copy.refs.append(ref);
  return copy;
}

std::optional<ForYouTracker> ForYouTracker::tryParse(const Json& value) { return tryRead(Node(value)); }

std::optional<ForYouTracker> ForYouTracker::tryRead(const Node& value) {
  // Turns whatever is thrown during reading into none. For a track this means that the track is
  // dropped, while its row can still be read.
  try {
    return readTracker(value);
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<ForYouRowButton> ForYouRowButton::tryParse(const Json& value) { return tryRead(Node(value)); }

std::optional<ForYouRowButton> ForYouRowButton::tryRead(const Node& value) {
  if (!value.isObject()) return std::nullopt;
  auto id = trimmedAt(value, "id");
  auto label = readableTitleAt(value, "label");
  if (!id || !label) return std::nullopt;
  ForYouRowButton button;
  button.id = *id;
  button.label = *label;
  const QString kind = textAt(value, "kind").value_or(QString()).trimmed();
  // Any other text, "link" included, leaves the default kind "link" in place, so an unknown kind
  // does not reject the button.
  if (kind == QLatin1String("card") || kind == QLatin1String("chat") || kind == QLatin1String("screen"))
    button.kind = kind;
  button.about = readableAt(value, "about");
  // Another tone is not stored, so the field holds "ready", "pending" or nothing.
  if (auto tone = trimmedAt(value, "tone"); tone == QStringLiteral("ready") || tone == QStringLiteral("pending"))
    button.tone = tone;
  button.art = ForYouIcon::read(at(value, "art"));
  button.color = ForYouColorPair::tryRead(at(value, "color"));
  return button;
}

std::optional<ForYouRowStop> ForYouRowStop::tryParse(const Json& value) { return tryRead(Node(value)); }

std::optional<ForYouRowStop> ForYouRowStop::tryRead(const Node& value) {
  if (!value.isObject()) return std::nullopt;
  auto id = trimmedAt(value, "id");
  auto label = readableTitleAt(value, "label");
  if (!id || !label) return std::nullopt;
  return ForYouRowStop{*id, *label, readableAt(value, "about")};
}

std::optional<ForYouRowTrack> ForYouRowTrack::tryParse(const Json& value, const QString& rowTitle) {
  return tryRead(Node(value), rowTitle);
}

std::optional<ForYouRowTrack> ForYouRowTrack::tryRead(const Node& value, const QString& rowTitle) {
  if (!value.isObject()) return std::nullopt;
  auto tracker = ForYouTracker::tryRead(at(value, "tracker"));
  // The tracker is the one part a track cannot do without; a bad stop or bad actions only leave
  // their fields empty.
  if (!tracker) return std::nullopt;
  ForYouRowTrack track;
  track.title = readableAt(value, "title").value_or(rowTitle);
  track.tracker = std::move(*tracker);
  track.stop = ForYouRowStop::tryRead(at(value, "stop"));
  const Node::Items actions = at(value, "actions").items();
  reserveFor(track.actions, actions, kMaxActions);
  for (const Node entry : actions) {
    // As with step references, bad entries do not use up one of the kMaxActions places.
    if (track.actions.size() == kMaxActions) break;
    if (auto action = ForYouAction::tryRead(entry)) track.actions.append(std::move(*action));
  }
  return track;
}

std::optional<ForYouRow> ForYouRow::tryParse(const Json& value) { return tryRead(Node(value)); }

std::optional<ForYouRow> ForYouRow::tryRead(const Node& value) {
  if (!value.isObject()) return std::nullopt;
  auto title = readableAt(value, "title");
  if (!title) return std::nullopt;
  ForYouRow row;
  // The name is not checked against the known icons here. glyph() uses it only when the row has no
  // art of its own.
  row.icon = trimmedAt(value, "icon").value_or(QStringLiteral("other"));
  row.title = *title;
  row.detail = readableAt(value, "detail");
  row.badge = trimmedAt(value, "badge");
  row.draft = boolAt(value, "draft");
  // From here on a bad nested record leaves its field unset and does not reject the row.
  row.button = ForYouRowButton::tryRead(at(value, "button"));
  row.mail = ForYouRowMail::tryRead(at(value, "mail"));
  row.track = ForYouRowTrack::tryRead(at(value, "track"), row.title);
  row.art = ForYouIcon::read(at(value, "art"));
  return row;
}

// The button decides what is shown. Without one, the badge is left out and a draft adds its note:
// "Two replies" becomes "Two replies · Draft ready". With one, the draft note is left out and the
// badge goes first: "New" and "3 pm" give "New · 3 pm".
std::optional<QString> ForYouRow::shownDetail() const {
  if (!button) {
    if (!draft) return detail;
    return detail ? *detail + QStringLiteral(" · Draft ready") : QStringLiteral("Draft ready");
  }
  QStringList parts;
  if (badge) parts.append(*badge);
  if (detail) parts.append(*detail);
  // With neither badge nor detail the result is none rather than an empty text.
  return parts.isEmpty() ? std::nullopt : std::optional<QString>(parts.join(QStringLiteral(" · ")));
}

}  // namespace vemba
