/*
 * Holds the built-in list of connectable apps and answers lookups in it. The list is built once,
 * on first use, and the set of toolkits is derived from it, so a new app is added in makeCatalog
 * alone. Lookups walk the list in display order, return the first match as a copy, and give
 * nothing when no entry fits.
 */
#include "features/apps/domain/catalog.h"


namespace vemba {

namespace {

using K = CatalogKind;
using S = ConnectorSection;

// The logo argument is only a flag: when true the id doubles as the picture's name, so changing an
// id also changes the picture it looks for. A null toolkit becomes an absent value, not an empty
// string. The text is decoded as UTF-8 because several glyphs lie outside ASCII.
CatalogApp entry(const char* id, const char* name, const char* glyph, bool logo, K kind, S section,
                 const char* toolkit, const char* blurb) {
  const QString key = QString::fromUtf8(id);
  return CatalogApp{
      .id = key,
      .name = QString::fromUtf8(name),
      .glyph = QString::fromUtf8(glyph),
      .logo = logo ? std::optional<QString>(key) : std::nullopt,
      .blurb = QString::fromUtf8(blurb),
      .kind = kind,
      .section = section,
      .toolkit = toolkit ? std::optional<QString>(QString::fromUtf8(toolkit)) : std::nullopt,
  };
}

// The order here is the display order, and entries of one section stand together. Toolkit and id
// are separate names and often differ: "x" stands for "twitter", "granola" for "granola_mcp" and
// "google_drive" for "googledrive". Entries of the composio and selfLinked kinds have a toolkit;
// builtIn and comingSoon ones pass null. An app that leaves comingSoon therefore needs both its
// kind and its toolkit changed.
QList<CatalogApp> makeCatalog() {
  const char* photos = "Turn screenshots, receipts and tickets into actions.";
  return {
      entry("gmail", "Gmail", "✉️", true, K::composio, S::communication, "gmail",
            "Flights, bills, deliveries and important conversations."),
      entry("whatsapp", "WhatsApp", "💬", true, K::selfLinked, S::communication, "whatsapp",
            "Plans, requests and commitments in your conversations."),
      entry("google_calendar", "Google Calendar", "📅", true, K::composio, S::communication, "googlecalendar",
            "Your schedule, availability and what's coming next."),
      entry("slack", "Slack", "#", true, K::composio, S::communication, "slack",
            "Mentions, threads and messages from work."),
      entry("granola", "Granola", "🗒", true, K::composio, S::productivity, "granola_mcp",
            "Your meeting notes, decisions and follow-ups."),
      entry("google_drive", "Google Drive", "📁", true, K::composio, S::productivity, "googledrive",
            "Find, read and share the files you keep in Drive."),
      entry("notion", "Notion", "◧", true, K::composio, S::productivity, "notion",
            "Notes, docs and the lists you keep."),
      entry("google_maps", "Google Maps", "📍", true, K::composio, S::utilities, "google_maps",
            "Travel times, routes and useful places nearby."),
      entry("vemba_browser", "Vemba Browser", "🌐", false, K::builtIn, S::utilities, nullptr,
            "Browse, compare, book and buy across the web for you."),
      entry("google_photos", "Google Photos", "✦", true, K::comingSoon, S::utilities, nullptr, photos),
      entry("apple_photos", "Apple Photos", "✿", true, K::comingSoon, S::utilities, nullptr, photos),
      entry("instagram", "Instagram", "◎", true, K::comingSoon, S::social, nullptr,
            "Restaurants, products and places you save."),
      entry("linkedin", "LinkedIn", "in", true, K::composio, S::social, "linkedin",
            "Professional updates, messages and networking commitments."),
      entry("x", "X", "𝕏", true, K::composio, S::social, "twitter", "Topics, news and people you follow."),
      entry("spotify", "Spotify", "●", true, K::composio, S::music, "spotify",
            "Your music, playlists and listening habits."),
      entry("youtube_music", "YouTube & YouTube Music", "▶", true, K::composio, S::music, "youtube",
            "Your subscriptions, liked videos and music playlists."),
      entry("apple_music", "Apple Music", "♫", true, K::comingSoon, S::music, nullptr,
            "Your library, playlists and listening habits."),
      entry("whoop", "WHOOP", "W", true, K::comingSoon, S::health, nullptr, "Recovery, sleep and strain context."),
      entry("fitbit", "Fitbit", "◆", true, K::comingSoon, S::health, nullptr, "Sleep, activity and workout context."),
      entry("garmin", "Garmin", "△", true, K::comingSoon, S::health, nullptr,
            "Activity, workouts and recovery context."),
      entry("calm", "Calm", "☾", true, K::comingSoon, S::health, nullptr,
            "Meditation, sleep music and wind-down routines."),
  };
}

}  // namespace

// These strings are written out by hand, so an enumerator can be renamed without changing what
// analytics receives. A new entry point needs its own case here, or it is reported with an empty
// name.
QString wireName(AppEntry entry) {
  switch (entry) {
    case AppEntry::appsList: return QStringLiteral("apps_list");
    case AppEntry::homeShortcut: return QStringLiteral("home_shortcut");
    case AppEntry::inputs: return QStringLiteral("inputs");
    case AppEntry::mail: return QStringLiteral("mail");
    case AppEntry::appPage: return QStringLiteral("app_page");
    case AppEntry::forYou: return QStringLiteral("for_you");
    case AppEntry::chat: return QStringLiteral("chat");
    case AppEntry::wallet: return QStringLiteral("wallet");
  }
  return {};
}

// For "gmail" this gives "assets/connectors/gmail.png"; an entry made without a logo, such as
// "vemba_browser", gives nothing.
std::optional<QString> CatalogApp::logoAsset() const {
  if (!logo) return std::nullopt;
  // The path whether or not the picture is among the resources: views fall back when it is not.
  return QStringLiteral("assets/connectors/") + *logo + QStringLiteral(".png");
}

const QList<CatalogApp>& catalog() {
  // A local static is built on the first call, even if several threads arrive together, and lives
  // until the program ends, so callers may keep the reference.
  static const QList<CatalogApp> entries = makeCatalog();
  return entries;
}

// Derived from catalog() on first use and then fixed. Entries without a toolkit add nothing, so
// the set is smaller than the list: 12 keys from 21 entries.
const QSet<QString>& catalogToolkits() {
  static const QSet<QString> toolkits = [] {
    QSet<QString> keys;
    for (const CatalogApp& app : catalog())
      if (app.toolkit) keys.insert(*app.toolkit);
    return keys;
  }();
  return toolkits;
}

// The comparison is case-sensitive and looks at the toolkit, not the id: "twitter" finds the entry
// with id "x", while "x" finds nothing. Entries without a toolkit never match, not even an empty
// key.
std::optional<CatalogApp> catalogEntryForToolkit(const QString& key) {
  for (const CatalogApp& app : catalog())
    if (app.toolkit && *app.toolkit == key) return app;
  return std::nullopt;
}

// Takes the client's own id, so "google_calendar" is found here and "googlecalendar" is not. Ids
// must stay unique, since a second entry with the same id could never be reached.
std::optional<CatalogApp> catalogEntryById(const QString& id) {
  for (const CatalogApp& app : catalog())
    if (app.id == id) return app;
  return std::nullopt;
}

}  // namespace vemba
