#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/utils/json.h"

namespace vemba {

// How an idea can be run; the wire value is the name.
enum class DiscoverExecution { once, routine, intent };

QString wireName(DiscoverExecution execution);

struct DiscoverIdea {
  QString id;
  QString headline;
  QString description;
  QString example;  // empty: none
  QString category;
  QString instruction;
  QStringList keywords;
  QStringList connectors;
  QList<DiscoverExecution> executions;
  QString shareUrl;  // empty: none

  bool can(DiscoverExecution execution) const { return executions.contains(execution); }
  static DiscoverIdea fromJson(const Json& json);
  bool operator==(const DiscoverIdea&) const = default;
};

struct DiscoverFeed {
  QStringList categories;
  QList<DiscoverIdea> ideas;  // the "For You" order
  std::optional<QString> picked;
  QStringList trending;
  QStringList saved;  // newest first

  bool isSaved(const QString& id) const { return saved.contains(id); }
  std::optional<DiscoverIdea> byId(const QString& id) const;
  // The id moved to the front (saved) or taken out (not saved); the rest keeps its order.
  DiscoverFeed withSaved(const QString& id, bool save) const;

  static DiscoverFeed fromJson(const Json& json);
  bool operator==(const DiscoverFeed&) const = default;
};

enum class DiscoverEventKind { open, category, search, tryIt, once, routine, intent, share, save, unsave };

QString wireName(DiscoverEventKind kind);

struct DiscoverEvent {
  DiscoverEventKind kind = DiscoverEventKind::open;
  std::optional<QString> idea;
  std::optional<QString> category;

  Json toJson() const;
  bool operator==(const DiscoverEvent&) const = default;
};

inline const QString kForYouTab = QStringLiteral("For You");
inline const QString kTrendingTab = QStringLiteral("Trending");

QStringList discoverTabs(const DiscoverFeed& feed);
QList<DiscoverIdea> ideasOnTab(const DiscoverFeed& feed, const QString& tab);
bool isPickedForYou(const DiscoverFeed& feed, const QString& tab, int index);
QList<DiscoverIdea> savedIdeas(const DiscoverFeed& feed);
// Ideas naming any word of the query in headline, description, category or keywords, in feed order.
QList<DiscoverIdea> searchIdeas(const DiscoverFeed& feed, const QString& query);
// What sharing an idea hands to the share sheet (or the clipboard).
QString discoverShareText(const DiscoverIdea& idea);

}  // namespace vemba
