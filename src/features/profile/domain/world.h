#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/utils/json.h"
#include "features/settings/domain/memory.h"

namespace vemba {

// What the assistant has understood of the user, in prose, and how much (0..100).
struct Profile {
  QString summary;
  int understanding = 0;

  // Never fails: a reply that is not an object reads as an empty profile.
  static Profile fromJson(const Json& json);
  bool operator==(const Profile&) const = default;
};

struct WorldTag {
  QString label;
  QString icon = QStringLiteral("tag");

  bool operator==(const WorldTag&) const = default;
};

// One thing the assistant has learned, how sure it is (0..1) and the memories it rests on.
struct LearningUnit {
  QString topic;
  QString statement;
  QString action;
  double confidence = 0;
  QList<Memory> memories;

  // confidence × 100, halves away from zero.
  int percent() const;
  bool operator==(const LearningUnit&) const = default;
};

struct WorldArea {
  QString key;
  QString title;
  QString summary;
  QList<WorldTag> tags;
  QStringList affinity;
  QList<LearningUnit> units;  // highest confidence first

  bool known() const { return !units.isEmpty(); }
  // Nothing for an area without a key.
  static std::optional<WorldArea> tryParse(const Json& json);
  bool operator==(const WorldArea&) const = default;
};

// The user's life areas in the server's order.
struct World {
  QList<WorldArea> areas;

  static World fromJson(const Json& json);
  std::optional<WorldArea> area(const QString& key) const;
  // The known areas, then the others, each in the server's order.
  QList<WorldArea> ordered() const;
  bool operator==(const World&) const = default;
};

}  // namespace vemba
