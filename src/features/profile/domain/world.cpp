/*
 * Turns the server's JSON into profile and world values and answers simple questions about them.
 * Parsing goes from World down to areas, tags and units, and a piece without its essential text
 * (an area's key, a tag's label, a unit's statement) is dropped while its siblings stay. Numbers
 * are brought into range here, so the code that draws them need not check again.
 */
#include "features/profile/domain/world.h"

#include <algorithm>
#include <cmath>

#include "core/utils/json_helpers.h"

namespace vemba {

namespace {

// Returns a reference, so the fallback is static: a local object would be gone before the caller
// read it.
const Json& objectOrEmpty(const Json& json) {
  static const Json empty = Json::object();
  return json.is_object() ? json : empty;
}

std::optional<WorldTag> readTag(const Json& json) {
  WorldTag tag;
  tag.label = readString(json, "label").trimmed();
  if (tag.label.isEmpty()) return std::nullopt;
  tag.icon = readString(json, "icon", QStringLiteral("tag"));
  return tag;
}

std::optional<LearningUnit> readUnit(const Json& json) {
  LearningUnit unit;
  unit.statement = readString(json, "statement").trimmed();
  if (unit.statement.isEmpty()) return std::nullopt;
  unit.topic = readString(json, "topic").trimmed();
  unit.action = readString(json, "action").trimmed();
  const auto confidence = json.find("confidence");
  if (confidence != json.end() && confidence->is_number()) {
    const double value = confidence->get<double>();
    // The finite test comes first because clamping NaN gives NaN back. NaN and infinity become 0,
    // while 1.7 becomes 1.
    unit.confidence = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
  }
  const auto memories = json.find("memories");
  if (memories != json.end())
    for (const Json& item : asJsonList(*memories))
      if (!readString(item, "id").isEmpty()) unit.memories.append(Memory::fromJson(item));
  return unit;
}

}  // namespace

Profile Profile::fromJson(const Json& json) {
  const Json& object = objectOrEmpty(json);
  return Profile{readString(object, "summary").trimmed(), std::clamp(readInt(object, "understanding"), 0, 100)};
}

// A confidence of 0.625 gives 62.5 and so 63.
int LearningUnit::percent() const { return int(std::lround(confidence * 100)); }

std::optional<WorldArea> WorldArea::tryParse(const Json& json) {
  WorldArea area;
  area.key = readString(json, "key");
  if (area.key.isEmpty()) return std::nullopt;
  area.title = readString(json, "title");
  area.summary = readString(json, "summary").trimmed();
  const auto tags = json.find("tags");
  if (tags != json.end())
    for (const Json& item : asJsonList(*tags))
      if (std::optional<WorldTag> tag = readTag(item)) area.tags.append(*tag);
  // A missing list reads as empty; names are trimmed and blank ones left out.
  for (const QString& name : readStringListOrNull(json, "affinity").value_or(QStringList()))
    if (!name.trimmed().isEmpty()) area.affinity.append(name.trimmed());
  const auto units = json.find("units");
  if (units != json.end())
    for (const Json& item : asJsonList(*units))
      if (std::optional<LearningUnit> unit = readUnit(item)) area.units.append(*unit);
  // Stable, so units of equal confidence stay in the server's order: 0.4, 0.9, 0.4 becomes 0.9,
  // then the first 0.4, then the second.
  std::stable_sort(area.units.begin(), area.units.end(),
                   [](const LearningUnit& a, const LearningUnit& b) { return a.confidence > b.confidence; });
  return area;
}

World World::fromJson(const Json& json) {
  World world;
  const Json& object = objectOrEmpty(json);
  const auto areas = object.find("areas");
  if (areas != object.end())
    for (const Json& item : asJsonList(*areas))
      if (std::optional<WorldArea> area = WorldArea::tryParse(item)) world.areas.append(*area);
  return world;
}

std::optional<WorldArea> World::area(const QString& key) const {
  // With duplicate keys the first area wins; the caller gets a copy.
  for (const WorldArea& a : areas)
    if (a.key == key) return a;
  return std::nullopt;
}

QList<WorldArea> World::ordered() const {
  // Two passes keep the order within each group: with only B and D known, A B C D becomes B D A C.
  QList<WorldArea> out;
  for (const WorldArea& a : areas)
    if (a.known()) out.append(a);
  for (const WorldArea& a : areas)
    if (!a.known()) out.append(a);
  return out;
}

}  // namespace vemba
