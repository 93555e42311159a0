#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "core/utils/json.h"
#include "features/foryou/domain/foryou_parts.h"

namespace vemba {

// A card's progress tracker (bar, "now" line, steps with references) and its digest rows. Readers never
// throw; a record missing a required field reads as none and bad list entries are skipped.

enum class ForYouTone { good, attention, bad, muted, neutral };
enum class ForYouStepGlyph { check, alert, cross, clock, dot, spinner };
enum class ForYouTrackerPart { bar, now, steps };
enum class ForYouBarStyle { segments, line, none };
enum class ForYouRefOpen { mail, link, action };

namespace foryou {
ForYouTone parseTone(const foryou_json::Node& value);
ForYouStepGlyph parseGlyph(const foryou_json::Node& value);
ForYouBarStyle parseBarStyle(const foryou_json::Node& value);
}  // namespace foryou

struct ForYouProgress {
  int done = 0;
  int total = 1;
  std::optional<QString> label;

  static std::optional<ForYouProgress> tryParse(const Json& value);
  static std::optional<ForYouProgress> tryRead(const foryou_json::Node& value);
  bool operator==(const ForYouProgress&) const = default;
};

struct ForYouNow {
  QString text;
  ForYouTone tone = ForYouTone::neutral;
  std::optional<ForYouColorPair> color;

  static std::optional<ForYouNow> tryParse(const Json& value);
  static std::optional<ForYouNow> tryRead(const foryou_json::Node& value);
  bool operator==(const ForYouNow&) const = default;
};

struct ForYouTrackerLayout {
  QList<ForYouTrackerPart> sections{ForYouTrackerPart::bar, ForYouTrackerPart::now, ForYouTrackerPart::steps};
  ForYouBarStyle bar = ForYouBarStyle::segments;
  int homeNowLines = 2;
  int fullNowLines = 4;
  std::optional<int> stepLines;

  static ForYouTrackerLayout parse(const Json& value);
  static ForYouTrackerLayout read(const foryou_json::Node& value);
  bool operator==(const ForYouTrackerLayout&) const = default;
};

struct ForYouRowMail {
  QString id;
  std::optional<QString> mailbox;

  static std::optional<ForYouRowMail> tryParse(const Json& value);
  static std::optional<ForYouRowMail> tryRead(const foryou_json::Node& value);
  bool operator==(const ForYouRowMail&) const = default;
};

// A link from a step: an inline action (no `open`), a mail, a web link or an action by id.
struct ForYouStepRef {
  QString label;
  std::optional<ForYouRefOpen> open;
  std::optional<ForYouRowMail> mail;
  std::optional<QString> url;
  std::optional<QString> actionId;
  std::optional<ForYouAction> action;

  static std::optional<ForYouStepRef> tryParse(const Json& value);
  static std::optional<ForYouStepRef> tryRead(const foryou_json::Node& value);
  bool operator==(const ForYouStepRef&) const = default;
};

struct ForYouStep {
  static constexpr int kMaxRefs = 4;
  QString id;
  QString title;
  ForYouStepGlyph glyph = ForYouStepGlyph::dot;
  ForYouTone tone = ForYouTone::neutral;
  std::optional<QString> when;
  std::optional<QString> line;
  std::optional<QString> tag;
  QList<ForYouStepRef> refs;
  std::optional<ForYouIcon> art;
  std::optional<ForYouColorPair> color;

  static std::optional<ForYouStep> tryParse(const Json& value);
  static std::optional<ForYouStep> tryRead(const foryou_json::Node& value);
  // The references that carry an inline action or do not open a mail.
  ForYouStep withoutMailRefs() const;
  bool operator==(const ForYouStep&) const = default;
};

struct ForYouTracker {
  std::optional<ForYouProgress> progress;
  std::optional<ForYouNow> now;
  int homeSteps = 0;
  QList<ForYouStep> steps;
  ForYouTrackerLayout layout;

  // None for a non-object, "steps" that is not a list, or neither steps nor progress.
  static std::optional<ForYouTracker> tryParse(const Json& value);
  static std::optional<ForYouTracker> tryRead(const foryou_json::Node& value);
  // The first `homeSteps` steps.
  QList<ForYouStep> homeList() const { return steps.mid(0, homeSteps); }
  bool operator==(const ForYouTracker&) const = default;
};

struct ForYouRowButton {
  QString id;
  QString label;
  QString kind = QStringLiteral("link");  // "card", "chat", "link" or "screen"
  std::optional<QString> about;
  std::optional<QString> tone;  // "ready" or "pending"
  std::optional<ForYouIcon> art;
  std::optional<ForYouColorPair> color;

  static std::optional<ForYouRowButton> tryParse(const Json& value);
  static std::optional<ForYouRowButton> tryRead(const foryou_json::Node& value);
  bool operator==(const ForYouRowButton&) const = default;
};

struct ForYouRowStop {
  QString id;
  QString label;
  std::optional<QString> about;

  static std::optional<ForYouRowStop> tryParse(const Json& value);
  static std::optional<ForYouRowStop> tryRead(const foryou_json::Node& value);
  bool operator==(const ForYouRowStop&) const = default;
};

// A tracker a row opens in a sheet.
struct ForYouRowTrack {
  static constexpr int kMaxActions = 4;
  QString title;
  ForYouTracker tracker;
  std::optional<ForYouRowStop> stop;
  QList<ForYouAction> actions;

  // `rowTitle` stands in when the track has no title of its own.
  static std::optional<ForYouRowTrack> tryParse(const Json& value, const QString& rowTitle);
  static std::optional<ForYouRowTrack> tryRead(const foryou_json::Node& value, const QString& rowTitle);
  bool operator==(const ForYouRowTrack&) const = default;
};

// One digest line of a card.
struct ForYouRow {
  QString icon = QStringLiteral("other");
  QString title;
  std::optional<QString> detail;
  std::optional<QString> badge;
  bool draft = false;
  std::optional<ForYouRowButton> button;
  std::optional<ForYouRowMail> mail;
  std::optional<ForYouRowTrack> track;
  std::optional<ForYouIcon> art;

  static std::optional<ForYouRow> tryParse(const Json& value);
  static std::optional<ForYouRow> tryRead(const foryou_json::Node& value);
  ForYouIcon glyph() const { return art ? *art : ForYouIcon::named(icon); }
  std::optional<QString> shownDetail() const;
  bool operator==(const ForYouRow&) const = default;
};

}  // namespace vemba
