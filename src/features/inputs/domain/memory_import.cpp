/*
 * Holds the tables of assistants and categories, converts enums to and from their wire names,
 * parses a review reply and measures pasted text. Parsing is lenient: an unknown assistant,
 * category or certainty becomes Other AI, other or uncertain instead of an error. otherAssistant
 * and rowOf take the last entry of their table, so the order there matters. ImportReview::fromJson
 * filters the proposed facts and leaves the fields of the remaining ones to ReviewItem::fromJson.
 */
#include "features/inputs/domain/memory_import.h"

#include "core/utils/json_helpers.h"

namespace vemba {

namespace {

ImportAssistant assistant(const char* id, const char* name, std::optional<QString> web,
                          std::optional<QString> logo = std::nullopt, std::optional<QString> appId = std::nullopt,
                          std::optional<QString> appUrl = std::nullopt) {
  return ImportAssistant{QString::fromUtf8(id), QString::fromUtf8(name), std::move(web), std::move(logo), std::move(appId),
                         std::move(appUrl)};
}

// Gives a memory only when the key holds an object with a non-empty id; an absent key, null or
// another type counts as no memory.
std::optional<Memory> memoryOrNone(const Json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_object() || readString(*it, "id").isEmpty()) return std::nullopt;
  return Memory::fromJson(*it);
}

struct CategoryRow {
  ImportCategory value;
  const char* wire;
  const char* label;
};

// The row order is also the order of importCategories, and so of the groups made by
// groupedByCategory. The row for other has to stay last because rowOf falls back to it. A new
// category needs a row here, or it is shown as "Anything else" and left out of the groups.
const CategoryRow kCategoryRows[] = {
    {ImportCategory::profile, "profile", "Personal profile"},
    {ImportCategory::people, "people", "Family, friends and relationships"},
    {ImportCategory::preferences, "preferences", "Preferences"},
    {ImportCategory::goals, "goals", "Goals and aspirations"},
    {ImportCategory::work, "work", "Professional life"},
    {ImportCategory::projects, "projects", "Projects"},
    {ImportCategory::routines, "routines", "Routines"},
    {ImportCategory::openLoops, "open_loops", "Pending tasks and open loops"},
    {ImportCategory::communication, "communication", "Communication"},
    {ImportCategory::lifestyle, "lifestyle", "Shopping, travel and lifestyle"},
    {ImportCategory::apps, "apps", "Apps and tools"},
    {ImportCategory::aiUse, "ai_use", "How you use AI"},
    {ImportCategory::other, "other", "Anything else"},
};

const CategoryRow& rowOf(ImportCategory category) {
  for (const CategoryRow& row : kCategoryRows)
    if (row.value == category) return row;
  return kCategoryRows[std::size(kCategoryRows) - 1];
}

}  // namespace

// Built on the first call and kept for the rest of the program, so the references returned by
// assistantFor and otherAssistant stay valid. Other AI has to remain the last entry, since
// otherAssistant takes it from there.
const QList<ImportAssistant>& importAssistants() {
  static const QList<ImportAssistant> list{
      assistant("chatgpt", "ChatGPT", QStringLiteral("https://chatgpt.com/"), QStringLiteral("assets/connectors/chatgpt.png"),
                QStringLiteral("com.openai.chatgpt"), QStringLiteral("https://chatgpt.com/")),
      assistant("claude", "Claude", QStringLiteral("https://claude.ai/new"), QStringLiteral("assets/connectors/claude.png"),
                QStringLiteral("com.anthropic.claude"), QStringLiteral("https://claude.ai/new")),
      assistant("gemini", "Gemini", QStringLiteral("https://gemini.google.com/app"),
                QStringLiteral("assets/connectors/gemini.png"), QStringLiteral("com.google.android.apps.bard")),
      assistant("muse", "Muse", QStringLiteral("https://muse.ai/")),
      assistant("instinct", "Instinct", QStringLiteral("https://instinct.ai/")),
      assistant("wajo", "Wajo (Fo)", QStringLiteral("https://wajo.ai/")),
      assistant("perplexity", "Perplexity", QStringLiteral("https://www.perplexity.ai/"),
                QStringLiteral("assets/connectors/perplexity.png"), QStringLiteral("ai.perplexity.app.android"),
                QStringLiteral("https://www.perplexity.ai/")),
      assistant("other", "Other AI", std::nullopt),
  };
  return list;
}

const ImportAssistant& otherAssistant() { return importAssistants().last(); }

const ImportAssistant& assistantFor(const QString& id) {
  for (const ImportAssistant& a : importAssistants())
    if (a.id == id) return a;
  return otherAssistant();
}

// These ids have to match the table exactly; one that does not would put Other AI in its place.
QList<ImportAssistant> inputsSources() {
  return {assistantFor(QStringLiteral("chatgpt")), assistantFor(QStringLiteral("gemini")),
          assistantFor(QStringLiteral("claude"))};
}

const QList<ImportCategory>& importCategories() {
  static const QList<ImportCategory> all = [] {
    QList<ImportCategory> out;
    for (const CategoryRow& row : kCategoryRows) out.append(row.value);
    return out;
  }();
  return all;
}

QString wireName(ImportCategory category) { return QString::fromLatin1(rowOf(category).wire); }
QString label(ImportCategory category) { return QString::fromUtf8(rowOf(category).label); }

// The match is exact and case-sensitive: "open_loops" gives openLoops, while "Open_Loops" gives
// other.
ImportCategory parseImportCategory(const QString& wire) {
  for (const CategoryRow& row : kCategoryRows)
    if (wire == QLatin1String(row.wire)) return row.value;
  return ImportCategory::other;
}

QString wireName(ImportCertainty certainty) {
  switch (certainty) {
    case ImportCertainty::confirmed: return QStringLiteral("confirmed");
    case ImportCertainty::inferred: return QStringLiteral("inferred");
    case ImportCertainty::uncertain: return QStringLiteral("uncertain");
  }
  return {};
}

ImportCertainty parseImportCertainty(const QString& wire) {
  if (wire == u"confirmed") return ImportCertainty::confirmed;
  if (wire == u"inferred") return ImportCertainty::inferred;
  // Anything unrecognised, an empty string included, counts as uncertain, so willKeep demands the
  // user's confirmation before the fact is saved.
  return ImportCertainty::uncertain;
}

QString label(ConflictChoice choice) {
  switch (choice) {
    case ConflictChoice::keepExisting: return QStringLiteral("Keep existing");
    case ConflictChoice::useImported: return QStringLiteral("Use imported");
    case ConflictChoice::keepBoth: return QStringLiteral("Keep both");
  }
  return {};
}

QString wireName(ConflictChoice choice) {
  switch (choice) {
    case ConflictChoice::keepExisting: return QStringLiteral("keepExisting");
    case ConflictChoice::useImported: return QStringLiteral("useImported");
    case ConflictChoice::keepBoth: return QStringLiteral("keepBoth");
  }
  return {};
}

ReviewItem ReviewItem::fromJson(const Json& json) {
  ReviewItem item;
  // The untouched item has an empty id, the category other and the certainty uncertain.
  if (!json.is_object()) return item;
  item.id = readString(json, "id");
  item.text = readString(json, "text");
  item.category = parseImportCategory(readString(json, "category"));
  item.certainty = parseImportCertainty(readString(json, "certainty"));
  item.sensitive = readBool(json, "sensitive");
  item.date = readStringOrNull(json, "date");
  item.duplicateOf = memoryOrNone(json, "duplicateOf");
  item.conflictsWith = memoryOrNone(json, "conflictsWith");
  return item;
}

ImportReview ImportReview::fromJson(const Json& json) {
  ImportReview review;
  for (const Json& item : asJsonList(json.is_object() ? json.value("items", Json()) : Json())) {
    // Choices are matched by id, so a fact without one is skipped, as is one with blank text.
    // Trimming serves only this test; the item keeps its text as received.
    if (readString(item, "id").isEmpty() || readString(item, "text").trimmed().isEmpty()) continue;
    review.items.append(ReviewItem::fromJson(item));
  }
  review.excludedSecrets = readInt(json, "excludedSecrets");
  review.limitations = readString(json, "limitations").trimmed();
  return review;
}

QString joinedParts(const QStringList& parts) {
  QStringList kept;
  for (const QString& p : parts)
    if (const QString t = p.trimmed(); !t.isEmpty()) kept.append(t);
  return kept.join(QStringLiteral("\n\n"));
}

int pastedLength(const QStringList& parts) { return int(parts.join(u'\n').size()); }

// The two lengths differ. Two parts of 15 characters without outer spaces join to 15 + 2 + 15 = 32
// for sending, which passes the minimum of 30, and count as 31 as pasted. The maximum applies to
// both, so spaces that trimming would remove can still make a paste too long.
bool canReadParts(const QStringList& parts) {
  const qsizetype joined = joinedParts(parts).size();
  return joined >= kMinImportLength && joined <= kMaxImportLength && pastedLength(parts) <= kMaxImportLength;
}

QString groupThousands(qint64 value) {
  QString digits = QString::number(value < 0 ? -value : value);
  // Works from the right, so an inserted comma does not shift the positions still to come. For
  // 1234567, i = 4 gives 1234,567, i = 1 gives 1,234,567 and i = -2 ends the loop. With three
  // digits i starts at 0 and nothing is inserted. The sign is added afterwards, so it is not
  // counted as a digit.
  for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, u',');
  return value < 0 ? u'-' + digits : digits;
}

}  // namespace vemba
