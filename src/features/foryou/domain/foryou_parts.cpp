/*
 * Turns JSON nodes into the small value records of a card and maps its enums to and from their
 * wire texts and labels. The entry points that take a Json wrap it in a Node and hand it to their
 * read or tryRead twin, so one set of rules serves both inputs. Enum conversion rests mostly on
 * position in the name tables below. Actions and layouts read their nested icons through the same
 * icon reader, and bad input comes back as an empty optional or a default.
 */
#include "features/foryou/domain/foryou_parts.h"

#include <array>
#include <cctype>

#include "features/foryou/domain/foryou_json.h"

namespace vemba {
namespace {

using namespace foryou_json;

// The order of each table must match its enum's declaration, because a position is cast straight
// to an enumerator and back: "suggest" sits at 2 and so becomes ForYouTier::suggest. Reordering
// one side alone still compiles but changes what the wire texts mean.
constexpr std::array<const char*, 5> kTierWire{"needs_ok", "ask", "suggest", "doing", "done"};
constexpr std::array<const char*, 5> kTierLabel{"Needs your OK", "Question", "Suggestion", "Doing", "Done"};
constexpr std::array<const char*, 3> kStatusWire{"needs_you", "handling", "watching"};
constexpr std::array<const char*, 3> kStatusLabel{"Needs you", "Handling", "Watching"};
constexpr std::array<const char*, 7> kCategoryWire{"calendar", "mail", "travel", "career", "goals", "inbox", ""};
constexpr std::array<const char*, 7> kCategoryLabel{"Calendar", "Mail", "Travel", "Career", "Goals", "Inbox",
                                                    "For you"};
constexpr std::array<const char*, 8> kStyleWire{"primary", "secondary", "link",  "dismiss",
                                                "snooze",  "answer",    "fill",  "toggle"};
constexpr std::array<const char*, 3> kSizeWire{"small", "medium", "large"};
constexpr std::array<const char*, 5> kSectionWire{"example", "points", "body", "actions", "about"};

// Compares exactly and case-sensitively, and returns the position that callers cast to their enum.
template <size_t N>
std::optional<size_t> indexOf(const std::array<const char*, N>& names, const QString& text) {
  for (size_t i = 0; i < N; ++i)
    if (text == QLatin1String(names[i])) return i;
  return std::nullopt;
}

template <size_t N>
std::optional<size_t> indexOfString(const std::array<const char*, N>& names, const Node& value) {
  if (!value.isString()) return std::nullopt;
  return indexOf(names, stringText(value));
}

// The fallback comes from the caller because the fields differ: an unknown title size becomes
// large, an unknown body size medium.
ForYouSize sizeAt(const Node& object, std::string_view key, ForYouSize fallback) {
  auto index = indexOfString(kSizeWire, at(object, key));
  return index ? static_cast<ForYouSize>(*index) : fallback;
}

bool isStringEqual(const Node& value, const char* text) { return value.isString() && value.string() == text; }

// "#" and six hexadecimal digits, trimmed, as an opaque colour.
std::optional<std::uint32_t> hexColour(const Node& value) {
  if (!value.isString()) return std::nullopt;
  const QString text = stringText(value).trimmed();
  // The length test comes first so that text[0] is not reached for an empty text. It also turns
  // away short forms such as "#abc".
  if (text.size() != 7 || text[0] != u'#') return std::nullopt;
  bool ok = false;
  const uint rgb = text.mid(1).toUInt(&ok, 16);
  // toUInt accepts more than bare digits, for instance a leading plus sign, so "#+12345" would
  // have the right length and still convert. Checking each of the six characters rules that out.
  for (qsizetype i = 1; i < 7; ++i)
    if (!isxdigit(text[i].toLatin1()) || text[i].unicode() > 0x7f) return std::nullopt;
  if (!ok) return std::nullopt;
  // The top byte makes the colour opaque: "#1A2B3C" becomes 0xFF1A2B3C.
  return 0xFF000000u | rgb;
}

}  // namespace

// These functions index their table without a range check, so the argument has to be a declared
// enumerator.
QString wireValue(ForYouTier tier) { return QLatin1String(kTierWire[static_cast<size_t>(tier)]); }
QString label(ForYouTier tier) { return QLatin1String(kTierLabel[static_cast<size_t>(tier)]); }
QString wireValue(ForYouStatus status) { return QLatin1String(kStatusWire[static_cast<size_t>(status)]); }
QString label(ForYouStatus status) { return QLatin1String(kStatusLabel[static_cast<size_t>(status)]); }
QString wireValue(ForYouCategory category) { return QLatin1String(kCategoryWire[static_cast<size_t>(category)]); }
QString label(ForYouCategory category) { return QLatin1String(kCategoryLabel[static_cast<size_t>(category)]); }
QString wireValue(ForYouActionStyle style) { return QLatin1String(kStyleWire[static_cast<size_t>(style)]); }

namespace foryou {

// Trims before matching, unlike the category and action style parsers: " ask " is still a tier
// here, while " mail " would become `other` there.
std::optional<ForYouTier> parseTier(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  auto index = indexOf(kTierWire, text->trimmed());
  if (!index) return std::nullopt;
  return static_cast<ForYouTier>(*index);
}

ForYouCategory parseCategory(const std::optional<QString>& text) {
  // The empty wire value of `other` matches nothing.
  if (!text || text->isEmpty()) return ForYouCategory::other;
  auto index = indexOf(kCategoryWire, *text);
  return index ? static_cast<ForYouCategory>(*index) : ForYouCategory::other;
}

ForYouActionStyle parseActionStyle(const std::optional<QString>& text) {
  if (!text) return ForYouActionStyle::secondary;
  auto index = indexOf(kStyleWire, *text);
  return index ? static_cast<ForYouActionStyle>(*index) : ForYouActionStyle::secondary;
}

// Two texts can lead to one style, so the position lookup used for the other enums does not fit
// here. The match is exact, without trimming.
std::optional<ForYouStyle> parseStyle(const Node& value) {
  if (!value.isString()) return std::nullopt;
  const std::string_view text = value.string();
  if (text == "connect" || text == "example_box") return ForYouStyle::connect;
  if (text == "card" || text == "list") return ForYouStyle::card;
  if (text == "call") return ForYouStyle::call;
  return std::nullopt;
}

// The raw text counts only when no tier was recognised: "on_hold" then shows as "On hold".
std::optional<QString> tierLabelFor(std::optional<ForYouTier> tier, const std::optional<QString>& rawTier) {
  if (tier) return label(*tier);
  if (!rawTier) return std::nullopt;
  QString text = rawTier->trimmed().replace(QLatin1Char('_'), QLatin1Char(' '));
  if (text.isEmpty()) return std::nullopt;
  return text.left(1).toUpper() + text.mid(1);
}

}  // namespace foryou

std::optional<ForYouIcon> ForYouIcon::parse(const Json& value) { return read(Node(value)); }

std::optional<ForYouIcon> ForYouIcon::read(const Node& value) {
  if (value.isString()) {
    const QString text = stringText(value).trimmed();
    if (text.isEmpty()) return std::nullopt;
    // Names are tested before the length limit, since a short glyph name would otherwise pass as
    // an emoji.
    if (isIconName(text)) return named(text);
    // Counts code points, not UTF-16 units, because joined emoji are long: a family of four with
    // its joiners takes 7 code points but 11 units.
    if (text.toUcs4().size() <= 8) return ForYouIcon{Form::emoji, text, false};
    return std::nullopt;
  }
  if (!value.isObject()) return std::nullopt;
  // The first usable form wins, in the order image, emoji, name. The tint is read only for an
  // image; the other forms store false.
  if (auto url = pillArtUrl(value)) return ForYouIcon{Form::url, *url, at(value, "tint").isTrue()};
  if (auto emoji = trimmedStringAt(value, "emoji")) return ForYouIcon{Form::emoji, *emoji, false};
  if (auto name = trimmedStringAt(value, "name"); name && isIconName(*name)) return named(*name);
  return std::nullopt;
}

std::optional<ForYouColorPair> ForYouColorPair::tryParse(const Json& value) { return tryRead(Node(value)); }

std::optional<ForYouColorPair> ForYouColorPair::tryRead(const Node& value) {
  if (!value.isObject()) return std::nullopt;
  auto light = hexColour(at(value, "light"));
  auto dark = hexColour(at(value, "dark"));
  // Both themes need a valid colour; a half-filled pair is dropped whole.
  if (!light || !dark) return std::nullopt;
  return ForYouColorPair{*light, *dark};
}

std::optional<ForYouAction> ForYouAction::tryParse(const Json& value) { return tryRead(Node(value)); }

std::optional<ForYouAction> ForYouAction::tryRead(const Node& value) {
  if (!value.isObject()) return std::nullopt;
  // The fields read give the answer of trimmedAt(id) and readableTitleAt(label) without reading twice.
  ForYouAction action = read(value);
  // Trimming serves the test only: the stored id keeps the text exactly as it was read.
  if (action.id.trimmed().isEmpty() || action.label.isEmpty()) return std::nullopt;
  return action;
}

ForYouAction ForYouAction::fromJson(const Json& object) { return read(Node(object)); }

// A missing id or label is stored as an empty string, which is what tryRead checks afterwards.
// Callers that come here directly must expect such empty fields.
ForYouAction ForYouAction::read(const Node& object) {
  ForYouAction action;
  action.id = textAt(object, "id").value_or(QString());
  action.label = readableTitleAt(object, "label").value_or(QString());
  action.style = foryou::parseActionStyle(textAt(object, "style"));
  action.url = textAt(object, "url");
  // isOn() compares this with "on" exactly, so blanks around the text are removed here.
  if (auto value = textAt(object, "value")) action.value = value->trimmed();
  // Only a JSON number sets the hours; a text such as "3" leaves them unset.
  if (const Node hours = at(object, "snoozeHours"); hours.isNumber()) action.snoozeHours = hours.number();
  action.about = readableAt(object, "about");
  action.disabled = boolAt(object, "disabled");
  action.compose = textAt(object, "compose");
  action.art = ForYouIcon::read(at(object, "art"));
  return action;
}

ForYouLayout ForYouLayout::parse(const Json& value) { return read(Node(value)); }

ForYouLayout ForYouLayout::read(const Node& value) {
  ForYouLayout layout;
  if (!value.isObject()) return layout;
  layout.title = sizeAt(value, "title", ForYouSize::large);
  layout.body = sizeAt(value, "body", ForYouSize::medium);
  layout.caption = sizeAt(value, "caption", ForYouSize::medium);
  layout.compact = isStringEqual(at(value, "density"), "compact");
  layout.fullButton = isStringEqual(at(value, "button"), "full");
  if (const Node sections = at(value, "sections"); sections.isArray()) {
    // Keeps the order of first appearance and skips repeats and unknown entries: ["body",
    // "points", "body"] gives body, points.
    QList<ForYouSection> found;
    for (const Node entry : sections.items())
      if (auto index = indexOfString(kSectionWire, entry)) {
        const auto section = static_cast<ForYouSection>(*index);
        if (!found.contains(section)) found.append(section);
      }
    // A list without a usable entry leaves `sections` unset, the same as no list at all, so an
    // empty selection is never stored.
    if (!found.isEmpty()) layout.sections = found;
  }
  // Zero and negative numbers leave the limit unset. The cap is applied while the value is still a
  // long long, so that narrowing to int cannot overflow.
  if (const Node rows = at(value, "maxRows"); rows.isInteger() && rows.integer() >= 1)
    layout.maxRows = static_cast<int>(std::min<long long>(rows.integer(), 1 << 30));
  layout.inlinePoints = at(value, "inlinePoints").isTrue();
  layout.style = foryou::parseStyle(at(value, "style"));
  layout.icon = ForYouIcon::read(at(value, "icon"));
  layout.pointIcon = ForYouIcon::read(at(value, "pointIcon"));
  layout.chip = trimmedStringAt(value, "chip");
  layout.status = trimmedStringAt(value, "status");
  // Values above 3 are lowered to 3, so 5 gives 3, while 0 or less leaves the field unset.
  if (const Node lines = at(value, "rowLines"); lines.isInteger() && lines.integer() > 0)
    layout.rowLines = static_cast<int>(std::min<long long>(lines.integer(), 3));
  layout.tap = trimmedStringAt(value, "tap");
  return layout;
}

}  // namespace vemba
