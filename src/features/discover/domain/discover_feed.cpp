/*
 * Reads the feed from JSON and answers what a tab, the saved list or a search shows. Parsing is
 * lenient: unusable parts are dropped or left empty rather than raised as errors. The trending and
 * saved lists hold ids only, which resolved() looks up among the ideas, so an idea's content is
 * kept in one place. No function here changes a feed it is given; withSaved() returns a changed
 * copy.
 */
#include "features/discover/domain/discover_feed.h"

#include <QRegularExpression>

#include "core/utils/json_helpers.h"

namespace vemba {

namespace {

// Callers cannot tell a list that could not be read from an empty one; both come back empty.
QStringList textList(const Json& object, std::string_view key) {
  return readStringListOrNull(object, key).value_or(QStringList());
}

// Follows the order of the ids, not that of the feed. An id without an idea in the feed is
// skipped, so the result can be shorter than the id list.
QList<DiscoverIdea> resolved(const DiscoverFeed& feed, const QStringList& ids) {
  QList<DiscoverIdea> out;
  for (const QString& id : ids)
    if (auto idea = feed.byId(id)) out.append(*idea);
  return out;
}

}  // namespace

QString wireName(DiscoverExecution execution) {
  switch (execution) {
    case DiscoverExecution::once: return QStringLiteral("once");
    case DiscoverExecution::routine: return QStringLiteral("routine");
    case DiscoverExecution::intent: return QStringLiteral("intent");
  }
  // Reached only by a value outside the enum. Without a default case, compilers can warn when a
  // new enumerator is not handled above.
  return {};
}

QString wireName(DiscoverEventKind kind) {
  switch (kind) {
    case DiscoverEventKind::open: return QStringLiteral("open");
    case DiscoverEventKind::category: return QStringLiteral("category");
    case DiscoverEventKind::search: return QStringLiteral("search");
    // `try` is a C++ keyword, so here the enumerator and the wire name differ.
    case DiscoverEventKind::tryIt: return QStringLiteral("try");
    case DiscoverEventKind::once: return QStringLiteral("once");
    case DiscoverEventKind::routine: return QStringLiteral("routine");
    case DiscoverEventKind::intent: return QStringLiteral("intent");
    case DiscoverEventKind::share: return QStringLiteral("share");
    case DiscoverEventKind::save: return QStringLiteral("save");
    case DiscoverEventKind::unsave: return QStringLiteral("unsave");
  }
  return {};
}

DiscoverIdea DiscoverIdea::fromJson(const Json& json) {
  DiscoverIdea idea;
  if (!json.is_object()) return idea;
  idea.id = readString(json, "id");
  idea.headline = readString(json, "headline");
  idea.description = readString(json, "description");
  idea.example = readString(json, "example");
  idea.category = readString(json, "category");
  idea.instruction = readString(json, "instruction");
  idea.shareUrl = readString(json, "shareUrl");
  idea.keywords = textList(json, "keywords");
  idea.connectors = textList(json, "connectors");
  if (auto it = json.find("executions"); it != json.end() && it->is_array()) {
    // Unknown names and non-strings are skipped and the rest of the idea is kept: ["once", 3,
    // "later"] gives just once.
    for (const Json& name : *it) {
      if (!name.is_string()) continue;
      const std::string& n = name.get_ref<const std::string&>();
      if (n == "once") idea.executions.append(DiscoverExecution::once);
      else if (n == "routine") idea.executions.append(DiscoverExecution::routine);
      else if (n == "intent") idea.executions.append(DiscoverExecution::intent);
    }
  }
  return idea;
}

// The first match wins if an id occurs twice. The result is a copy and stays valid after the feed
// is gone.
std::optional<DiscoverIdea> DiscoverFeed::byId(const QString& id) const {
  for (const DiscoverIdea& idea : ideas)
    if (idea.id == id) return idea;
  return std::nullopt;
}

DiscoverFeed DiscoverFeed::withSaved(const QString& id, bool save) const {
  DiscoverFeed next = *this;
  // Refilled from this feed's own list without the id, so the id cannot end up in it twice. From
  // [a, b, c], saving b gives [b, a, c] and unsaving it gives [a, c].
  next.saved.clear();
  if (save) next.saved.append(id);
  for (const QString& s : saved)
    if (s != id) next.saved.append(s);
  return next;
}

DiscoverFeed DiscoverFeed::fromJson(const Json& json) {
  DiscoverFeed feed;
  if (!json.is_object()) return feed;
  feed.categories = textList(json, "categories");
  if (auto it = json.find("ideas"); it != json.end() && it->is_array()) {
    for (const Json& item : *it) {
      // Saved, trending and picked refer to ideas by id, so an idea without one could not be found
      // through them.
      if (!item.is_object() || readString(item, "id").isEmpty()) continue;
      feed.ideas.append(DiscoverIdea::fromJson(item));
    }
  }
  feed.picked = readStringOrNull(json, "picked");
  feed.trending = textList(json, "trending");
  feed.saved = textList(json, "saved");
  return feed;
}

Json DiscoverEvent::toJson() const {
  Json out{{"kind", wireName(kind).toStdString()}};
  // An unset idea or category is left out of the object, not sent as null.
  if (idea) out["idea"] = idea->toStdString();
  if (category) out["category"] = category->toStdString();
  return out;
}

QStringList discoverTabs(const DiscoverFeed& feed) {
  QStringList tabs{kForYouTab, kTrendingTab};
  tabs.append(feed.categories);
  return tabs;
}

QList<DiscoverIdea> ideasOnTab(const DiscoverFeed& feed, const QString& tab) {
  // The two fixed names are tested before the categories. A tab that matches nothing gives an
  // empty list.
  if (tab == kForYouTab) return feed.ideas;
  if (tab == kTrendingTab) return resolved(feed, feed.trending);
  QList<DiscoverIdea> out;
  for (const DiscoverIdea& idea : feed.ideas)
    if (idea.category == tab) out.append(idea);
  return out;
}

bool isPickedForYou(const DiscoverFeed& feed, const QString& tab, int index) {
  // Only the first card of "For You" can carry the mark, and only if the picked id is the idea
  // standing there; a picked idea further down stays unmarked.
  return tab == kForYouTab && index == 0 && feed.picked && !feed.ideas.isEmpty() && feed.ideas.first().id == *feed.picked;
}

QList<DiscoverIdea> savedIdeas(const DiscoverFeed& feed) { return resolved(feed, feed.saved); }

QList<DiscoverIdea> searchIdeas(const DiscoverFeed& feed, const QString& query) {
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  const QStringList words = query.toLower().split(blanks, Qt::SkipEmptyParts);
  QList<DiscoverIdea> out;
  // A blank query finds nothing, not everything.
  if (words.isEmpty()) return out;
  for (const DiscoverIdea& idea : feed.ideas) {
    QStringList fields{idea.headline, idea.description, idea.category};
    fields.append(idea.keywords);
    const QString text = fields.join(u' ').toLower();
    for (const QString& w : words) {
      // A plain substring test, so "art" also finds "party". The break keeps an idea that matches
      // several words from being listed twice.
      if (text.contains(w)) {
        out.append(idea);
        break;
      }
    }
  }
  return out;
}

QString discoverShareText(const DiscoverIdea& idea) {
  QStringList lines{QStringLiteral("Look what Vemba can do! \u2728"), idea.headline + QStringLiteral(" \u2014 ") + idea.description};
  if (!idea.shareUrl.isEmpty()) lines.append(idea.shareUrl);
  return lines.join(QStringLiteral("\n\n"));
}

}  // namespace vemba
