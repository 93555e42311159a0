/*
 * Picks up to two things the home view invites the user to set up and keeps them in place for a
 * period. unlinkedConnectors reduces an ordered id list to candidates, rotateShortcuts merges
 * candidates with the previous rotation, and shortcutsOf resolves the chosen ids for display. Both
 * steps need the same order, since rotation compares positions in it. Only ids and a start time
 * are stored.
 */
#include "features/apps/domain/home_shortcuts.h"

#include <QHash>

#include "core/utils/json_helpers.h"
#include "features/apps/domain/catalog.h"

namespace vemba {

std::optional<QString> ShortcutApp::toolkit() const {
  if (auto entry = catalogEntryById(id)) return entry->toolkit;
  return std::nullopt;
}

std::optional<ShortcutApp> ShortcutApp::byId(const QString& id) {
  if (id == u"trusted_people") return ShortcutApp{id, QStringLiteral("Trusted People and Places"), std::nullopt, std::nullopt};
  if (id == u"call_assistant")
    return ShortcutApp{id, QStringLiteral("Call assistant"), QStringLiteral("assets/connectors/call_assistant.png"),
                       std::nullopt};
  // An entry without a logo does not end the search; the id may still name a browser app.
  if (auto entry = catalogEntryById(id))
    if (auto asset = entry->logoAsset()) return ShortcutApp{id, entry->name, asset, std::nullopt};
  if (auto site = browserAppById(id)) return ShortcutApp{id, site->name, site->logoAsset(), site};
  return std::nullopt;
}

ShortcutRotation ShortcutRotation::fromJson(const Json& json) {
  ShortcutRotation rotation;
  if (json.is_object()) {
    auto it = json.find("shown");
    // An item that is not a string is kept as its JSON text, so 7 becomes "7".
    if (it != json.end() && it->is_array())
      for (const Json& item : *it)
        rotation.shown.append(item.is_string() ? QString::fromStdString(item.get<std::string>())
                                               : QString::fromStdString(item.dump()));
  }
  rotation.since = readDate(json, "since");
  return rotation;
}

Json ShortcutRotation::toJson() const {
  Json shownList = Json::array();
  for (const QString& id : shown) shownList.push_back(id.toStdString());
  return Json{{"shown", shownList}, {"since", iso(since).toStdString()}};
}

const QStringList& builtInConnectorOrder() {
  static const QStringList order = {
      "gmail",   "whatsapp",   "google_calendar", "trusted_people", "call_assistant", "google",       "swiggy",
      "uber",    "x",          "zepto",           "amazon",         "zomato",         "slack",        "google_maps",
      "makemytrip", "myntra",  "flipkart",        "ola",            "blinkit",        "cleartrip",    "district",
      "bookmyshow", "linkedin", "youtube_music",  "google_drive",   "notion",         "air_india",    "granola"};
  return order;
}

QStringList unlinkedConnectors(const QList<ConnectedApp>& apps, const ShortcutInputs& inputs,
                               const QStringList& order) {
  QHash<QString, ConnectedApp> bySlug;
  for (const ConnectedApp& app : apps) bySlug.insert(app.slug, app);
  QStringList out;
  for (const QString& id : order) {
    bool yes = false;
    if (id == u"trusted_people") {
      // Comparing the optional with false holds only for a known false; an unknown value offers
      // nothing.
      yes = inputs.hasConnections == false;
    } else if (id == u"call_assistant") {
      yes = inputs.forwardingOn == false;
    } else if (auto entry = catalogEntryById(id)) {
      // contains must come before the subscript, which would insert a default app with connected
      // false and so offer an app the server does not list.
      const bool connectable = entry->kind == CatalogKind::composio || entry->kind == CatalogKind::selfLinked;
      yes = connectable && entry->toolkit && bySlug.contains(*entry->toolkit) && !bySlug[*entry->toolkit].connected;
    } else if (auto shortcut = ShortcutApp::byId(id); shortcut && shortcut->browserApp) {
      yes = inputs.savedSessions && !shortcut->browserApp->sessionIn(*inputs.savedSessions);
    }
    if (yes) out.append(id);
  }
  return out;
}

ShortcutRotation rotateShortcuts(const std::optional<ShortcutRotation>& previous, const QDateTime& now,
                                 const QStringList& order, const QStringList& candidates) {
  if (!previous) return ShortcutRotation{candidates.mid(0, 2), now};
  // The end is inclusive: at exactly 48 hours the period is over and nothing is kept.
  const bool expired = now >= previous->since.addSecs(kShortcutPeriodSeconds);
  QStringList kept;
  if (!expired)
    for (const QString& id : previous->shown)
      if (candidates.contains(id)) kept.append(id);
  // Stays -1 when no shown id is in the order, so every candidate found in the order then counts
  // as later.
  qsizetype highest = -1;
  for (const QString& id : previous->shown) highest = std::max(highest, order.indexOf(id));
  QStringList later, earlier, again;
  // With candidates at positions 0 to 3 and 0 and 1 shown, expiry gives 2 and 3, and the next
  // expiry wraps to 0 and 1.
  for (const QString& id : candidates) {
    if (previous->shown.contains(id)) {
      if (!kept.contains(id)) again.append(id);
    } else if (order.indexOf(id) > highest) {
      later.append(id);
    } else {
      earlier.append(id);
    }
  }
  QStringList shown = kept.mid(0, 2);
  for (const QStringList* group : {&later, &earlier, &again})
    for (const QString& id : *group)
      if (shown.size() < 2) shown.append(id);
  if (!expired && shown == previous->shown) return *previous;
  // A newcomer beside a kept shortcut inherits the running start time, so both expire together.
  return ShortcutRotation{shown, !expired && !kept.isEmpty() ? previous->since : now};
}

HomeShortcuts shortcutsOf(const std::optional<ShortcutRotation>& rotation) {
  HomeShortcuts out;
  if (!rotation) return out;
  // Ids that no longer resolve are skipped, so fewer than two may remain.
  for (const QString& id : rotation->shown)
    if (auto app = ShortcutApp::byId(id)) out.shortcuts.append(*app);
  out.since = rotation->since;
  return out;
}

}  // namespace vemba
