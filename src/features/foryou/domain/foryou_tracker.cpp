#include "features/foryou/domain/foryou_tracker.h"

#include <array>
#include <cmath>

#include "features/foryou/domain/foryou_json.h"

namespace vemba {
namespace {

using namespace foryou_json;

template <class E, size_t N>
E byName(const std::array<const char*, N>& names, const Json& value, E fallback) {
  if (!value.is_string()) return fallback;
  const std::string& text = value.get_ref<const std::string&>();
  for (size_t i = 0; i < N; ++i)
    if (text == names[i]) return static_cast<E>(i);
  return fallback;
}

constexpr std::array<const char*, 5> kTones{"good", "attention", "bad", "muted", "neutral"};
constexpr std::array<const char*, 6> kGlyphs{"check", "alert", "cross", "clock", "dot", "spinner"};
constexpr std::array<const char*, 3> kParts{"bar", "now", "steps"};
constexpr std::array<const char*, 3> kBars{"segments", "line", "none"};

// A number rounded half away from zero and clamped to 1..8; anything else none.
std::optional<int> lineCount(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  const double rounded = std::round(value.get<double>());
  if (std::isnan(rounded)) return std::nullopt;
  return static_cast<int>(std::clamp(rounded, 1.0, 8.0));
}

std::optional<ForYouTracker> readTracker(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const Json& steps = at(value, "steps");
  if (!steps.is_null() && !steps.is_array()) return std::nullopt;
  ForYouTracker tracker;
  tracker.progress = ForYouProgress::tryParse(at(value, "progress"));
  tracker.now = ForYouNow::tryParse(at(value, "now"));
  tracker.homeSteps = std::clamp(readInt(value, "homeSteps", 0), 0, 1048576);
  if (steps.is_array())
    for (const Json& entry : steps)
      if (auto step = ForYouStep::tryParse(entry)) tracker.steps.append(*step);
  tracker.layout = ForYouTrackerLayout::parse(at(value, "layout"));
  if (tracker.steps.isEmpty() && !tracker.progress) return std::nullopt;
  return tracker;
}

}  // namespace

namespace foryou {
ForYouTone parseTone(const Json& value) { return byName(kTones, value, ForYouTone::neutral); }
ForYouStepGlyph parseGlyph(const Json& value) { return byName(kGlyphs, value, ForYouStepGlyph::dot); }
ForYouBarStyle parseBarStyle(const Json& value) { return byName(kBars, value, ForYouBarStyle::segments); }
}  // namespace foryou

std::optional<ForYouProgress> ForYouProgress::tryParse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const int total = readInt(value, "total", 0);
  if (total <= 0) return std::nullopt;
  return ForYouProgress{std::clamp(readInt(value, "done", 0), 0, total), total, readableAt(value, "label")};
}

std::optional<ForYouNow> ForYouNow::tryParse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto text = readableAt(value, "text");
  if (!text) return std::nullopt;
  return ForYouNow{*text, foryou::parseTone(at(value, "tone")), ForYouColorPair::tryParse(at(value, "color"))};
}

ForYouTrackerLayout ForYouTrackerLayout::parse(const Json& value) {
  ForYouTrackerLayout layout;
  if (!value.is_object()) return layout;
  if (const Json& sections = at(value, "sections"); sections.is_array()) {
    QList<ForYouTrackerPart> found;
    for (const Json& entry : sections) {
      const auto part = byName(kParts, entry, static_cast<ForYouTrackerPart>(-1));
      if (static_cast<int>(part) >= 0 && !found.contains(part)) found.append(part);
    }
    if (!found.isEmpty()) layout.sections = found;
  }
  layout.bar = foryou::parseBarStyle(at(value, "bar"));
  if (const Json& lines = at(value, "nowLines"); lines.is_object()) {
    layout.homeNowLines = lineCount(at(lines, "home")).value_or(2);
    layout.fullNowLines = lineCount(at(lines, "full")).value_or(4);
  }
  layout.stepLines = lineCount(at(value, "stepLines"));
  return layout;
}

std::optional<ForYouRowMail> ForYouRowMail::tryParse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto id = trimmedAt(value, "id");
  if (!id) return std::nullopt;
  return ForYouRowMail{*id, trimmedAt(value, "mailbox")};
}

std::optional<ForYouStepRef> ForYouStepRef::tryParse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  ForYouStepRef ref;
  const std::optional<QString> label = readableTitleAt(value, "label");
  if (auto action = ForYouAction::tryParse(at(value, "action"))) {
    ref.label = label.value_or(action->label);
    ref.action = std::move(action);
    return ref;
  }
  if (!label) return std::nullopt;
  ref.label = *label;
  const QString open = textAt(value, "open").value_or(QString()).trimmed();
  if (open == QLatin1String("mail")) {
    ref.mail = ForYouRowMail::tryParse(at(value, "mail"));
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
    return std::nullopt;
  }
  return ref;
}

std::optional<ForYouStep> ForYouStep::tryParse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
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
  if (const Json& refs = at(value, "refs"); refs.is_array())
    for (const Json& entry : refs) {
      if (step.refs.size() == kMaxRefs) break;
      if (auto ref = ForYouStepRef::tryParse(entry)) step.refs.append(*ref);
    }
  step.art = ForYouIcon::parse(at(value, "art"));
  step.color = ForYouColorPair::tryParse(at(value, "color"));
  return step;
}

ForYouStep ForYouStep::withoutMailRefs() const {
  ForYouStep copy = *this;
  copy.refs.clear();
  for (const ForYouStepRef& ref : refs)
    if (ref.action || ref.open != ForYouRefOpen::mail) copy.refs.append(ref);
  return copy;
}

std::optional<ForYouTracker> ForYouTracker::tryParse(const Json& value) {
  try {
    return readTracker(value);
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<ForYouRowButton> ForYouRowButton::tryParse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto id = trimmedAt(value, "id");
  auto label = readableTitleAt(value, "label");
  if (!id || !label) return std::nullopt;
  ForYouRowButton button;
  button.id = *id;
  button.label = *label;
  const QString kind = textAt(value, "kind").value_or(QString()).trimmed();
  if (kind == QLatin1String("card") || kind == QLatin1String("chat") || kind == QLatin1String("screen"))
    button.kind = kind;
  button.about = readableAt(value, "about");
  if (auto tone = trimmedAt(value, "tone"); tone == QStringLiteral("ready") || tone == QStringLiteral("pending"))
    button.tone = tone;
  button.art = ForYouIcon::parse(at(value, "art"));
  button.color = ForYouColorPair::tryParse(at(value, "color"));
  return button;
}

std::optional<ForYouRowStop> ForYouRowStop::tryParse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto id = trimmedAt(value, "id");
  auto label = readableTitleAt(value, "label");
  if (!id || !label) return std::nullopt;
  return ForYouRowStop{*id, *label, readableAt(value, "about")};
}

std::optional<ForYouRowTrack> ForYouRowTrack::tryParse(const Json& value, const QString& rowTitle) {
  if (!value.is_object()) return std::nullopt;
  auto tracker = ForYouTracker::tryParse(at(value, "tracker"));
  if (!tracker) return std::nullopt;
  ForYouRowTrack track;
  track.title = readableAt(value, "title").value_or(rowTitle);
  track.tracker = std::move(*tracker);
  track.stop = ForYouRowStop::tryParse(at(value, "stop"));
  if (const Json& actions = at(value, "actions"); actions.is_array())
    for (const Json& entry : actions) {
      if (track.actions.size() == kMaxActions) break;
      if (auto action = ForYouAction::tryParse(entry)) track.actions.append(*action);
    }
  return track;
}

std::optional<ForYouRow> ForYouRow::tryParse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto title = readableAt(value, "title");
  if (!title) return std::nullopt;
  ForYouRow row;
  row.icon = trimmedAt(value, "icon").value_or(QStringLiteral("other"));
  row.title = *title;
  row.detail = readableAt(value, "detail");
  row.badge = trimmedAt(value, "badge");
  row.draft = readBool(value, "draft");
  row.button = ForYouRowButton::tryParse(at(value, "button"));
  row.mail = ForYouRowMail::tryParse(at(value, "mail"));
  row.track = ForYouRowTrack::tryParse(at(value, "track"), row.title);
  row.art = ForYouIcon::parse(at(value, "art"));
  return row;
}

std::optional<QString> ForYouRow::shownDetail() const {
  if (!button) {
    if (!draft) return detail;
    return detail ? *detail + QStringLiteral(" · Draft ready") : QStringLiteral("Draft ready");
  }
  QStringList parts;
  if (badge) parts.append(*badge);
  if (detail) parts.append(*detail);
  return parts.isEmpty() ? std::nullopt : std::optional<QString>(parts.join(QStringLiteral(" · ")));
}

}  // namespace vemba
