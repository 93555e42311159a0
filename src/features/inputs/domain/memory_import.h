#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/utils/json.h"
#include "features/settings/domain/memory.h"

namespace vemba {

// An assistant the user can bring context from. Equal by id.
struct ImportAssistant {
  QString id;
  QString name;
  std::optional<QString> webUrl;
  std::optional<QString> logoAsset;
  std::optional<QString> appId;
  std::optional<QString> appUrl;

  bool operator==(const ImportAssistant& other) const { return id == other.id; }
};

// Every assistant, in the order of the pick grid.
const QList<ImportAssistant>& importAssistants();
// The first assistant with exactly that id, else Other AI.
const ImportAssistant& assistantFor(const QString& id);
const ImportAssistant& otherAssistant();
// The assistants the inputs page offers, in its order.
QList<ImportAssistant> inputsSources();

enum class ImportCategory {
  profile,
  people,
  preferences,
  goals,
  work,
  projects,
  routines,
  openLoops,
  communication,
  lifestyle,
  apps,
  aiUse,
  other
};
const QList<ImportCategory>& importCategories();
QString wireName(ImportCategory category);
QString label(ImportCategory category);
ImportCategory parseImportCategory(const QString& wire);

enum class ImportCertainty { confirmed, inferred, uncertain };
QString wireName(ImportCertainty certainty);
ImportCertainty parseImportCertainty(const QString& wire);

enum class ConflictChoice { keepExisting, useImported, keepBoth };
inline constexpr ConflictChoice kConflictChoices[] = {ConflictChoice::keepExisting, ConflictChoice::useImported,
                                                      ConflictChoice::keepBoth};
QString label(ConflictChoice choice);
QString wireName(ConflictChoice choice);

enum class ImportStage { pick, paste, review, done };

struct ReviewItem {
  QString id;
  QString text;
  ImportCategory category = ImportCategory::other;
  ImportCertainty certainty = ImportCertainty::uncertain;
  bool sensitive = false;
  std::optional<QString> date;
  std::optional<Memory> duplicateOf;
  std::optional<Memory> conflictsWith;

  static ReviewItem fromJson(const Json& json);
  bool operator==(const ReviewItem&) const = default;
};

struct ImportReview {
  QList<ReviewItem> items;
  int excludedSecrets = 0;
  QString limitations;

  static ImportReview fromJson(const Json& json);
  bool operator==(const ImportReview&) const = default;
};

// A fact to save, and the memory it replaces when it does.
struct ImportFact {
  QString text;
  std::optional<QString> replaces;
  bool operator==(const ImportFact&) const = default;
};

inline constexpr int kMaxImportParts = 30;
inline constexpr int kMinImportLength = 30;
inline constexpr int kMaxImportLength = 200000;

// The parts trimmed, empty ones dropped, joined by one blank line: what is sent for review.
QString joinedParts(const QStringList& parts);
// The count shown: all parts as they are, joined by one line break.
int pastedLength(const QStringList& parts);
bool canReadParts(const QStringList& parts);
// 200000 -> "200,000".
QString groupThousands(qint64 value);

}  // namespace vemba
