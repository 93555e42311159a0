#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include "core/utils/json.h"

namespace vemba {

// Each reader below and in the other record headers has a twin, tryRead / read, that reads a
// foryou_json::Node (foryou_node.h): the same rules over a decoded Json or simdjson's document.
namespace foryou_json {
class Node;
}  // namespace foryou_json

// The small records a For You card carries. Every reader is lenient: it never throws, a record missing
// what it needs reads as none, and an unknown enum text reads as the enum's default.

enum class ForYouTier { needsOk, ask, suggest, doing, done };
enum class ForYouStatus { needsYou, handling, watching };
enum class ForYouCategory { calendar, mail, travel, career, goals, inbox, other };
enum class ForYouActionStyle { primary, secondary, link, dismiss, snooze, answer, fill, toggle };
enum class ForYouSize { small, medium, large };
enum class ForYouSection { example, points, body, actions, about };
enum class ForYouStyle { connect, card, call };

QString wireValue(ForYouTier tier);
QString label(ForYouTier tier);
QString wireValue(ForYouStatus status);
QString label(ForYouStatus status);
QString wireValue(ForYouCategory category);
QString label(ForYouCategory category);
QString wireValue(ForYouActionStyle style);

namespace foryou {
// The trimmed text matched against the tier wire values; none for no match.
std::optional<ForYouTier> parseTier(const std::optional<QString>& text);
// Exact match of a wire value; anything else (the empty text too) is `other`.
ForYouCategory parseCategory(const std::optional<QString>& text);
// Exact match; unknown or absent gives `secondary`.
ForYouActionStyle parseActionStyle(const std::optional<QString>& text);
// "connect" / "example_box" -> connect, "card" / "list" -> card, "call" -> call; anything else none.
std::optional<ForYouStyle> parseStyle(const foryou_json::Node& value);
// A tier's label; without one the raw tier with "_" as blanks and its first letter upper-cased.
std::optional<QString> tierLabelFor(std::optional<ForYouTier> tier, const std::optional<QString>& rawTier);
}  // namespace foryou

// An icon: a named glyph, an image under "/v1/pill-art/" (optionally tinted) or an emoji.
struct ForYouIcon {
  enum class Form { name, url, emoji };
  Form form = Form::name;
  QString text;
  bool tint = false;

  static std::optional<ForYouIcon> parse(const Json& value);
  static std::optional<ForYouIcon> read(const foryou_json::Node& value);
  static ForYouIcon named(QString name) { return ForYouIcon{Form::name, std::move(name), false}; }
  bool operator==(const ForYouIcon&) const = default;
};

// A colour for each theme, opaque 0xAARRGGBB values.
struct ForYouColorPair {
  std::uint32_t light = 0;
  std::uint32_t dark = 0;

  static std::optional<ForYouColorPair> tryParse(const Json& value);
  static std::optional<ForYouColorPair> tryRead(const foryou_json::Node& value);
  bool operator==(const ForYouColorPair&) const = default;
};

// A button or choice of a card.
struct ForYouAction {
  QString id;
  QString label;
  ForYouActionStyle style = ForYouActionStyle::secondary;
  std::optional<QString> url;
  std::optional<QString> value;
  std::optional<double> snoozeHours;
  std::optional<QString> about;
  bool disabled = false;
  std::optional<QString> compose;
  std::optional<ForYouIcon> art;

  // Needs an object whose trimmed "id" and readable "label" are non-empty.
  static std::optional<ForYouAction> tryParse(const Json& value);
  static std::optional<ForYouAction> tryRead(const foryou_json::Node& value);
  // Reads every field; requires nothing.
  static ForYouAction fromJson(const Json& object);
  static ForYouAction read(const foryou_json::Node& object);
  bool isOn() const { return style == ForYouActionStyle::toggle && value == QStringLiteral("on"); }
  bool operator==(const ForYouAction&) const = default;
};

// Presentation hints of a card; the defaults are the whole layout when "layout" is missing.
struct ForYouLayout {
  ForYouSize title = ForYouSize::large;
  ForYouSize body = ForYouSize::medium;
  ForYouSize caption = ForYouSize::medium;
  bool compact = false;
  bool fullButton = false;
  std::optional<QList<ForYouSection>> sections;
  std::optional<int> maxRows;
  bool inlinePoints = false;
  std::optional<ForYouStyle> style;
  std::optional<ForYouIcon> icon;
  std::optional<ForYouIcon> pointIcon;
  std::optional<QString> chip;
  std::optional<QString> status;
  std::optional<int> rowLines;
  std::optional<QString> tap;

  static ForYouLayout parse(const Json& value);
  static ForYouLayout read(const foryou_json::Node& value);
  bool operator==(const ForYouLayout&) const = default;
};

}  // namespace vemba
