/*
 * Works out what a list of connectors shows by joining the fixed app catalogue with the apps the
 * server reports. connectorGroups and alsoConnected apply the same name search, so one query
 * narrows catalogued and uncatalogued apps alike. catalogRowState then turns one entry into a
 * status and an action, finding the matching server app through serverAppFor. Display texts come
 * from two tables keyed by slug, with generic wording for slugs they lack. The tables are built on
 * first use and only read afterwards, so the results depend on the arguments and the catalogue.
 */
#include "features/apps/domain/connectors.h"

#include <QHash>
#include <QRegularExpression>

namespace vemba {

namespace {

// The summary is a plain UTF-8 literal and becomes a QString only when AppCapabilities::of returns
// it; the lines are converted once, when the table is built.
struct CapabilityRow {
  const char* summary;
  QStringList lines;
};

// Keys must be lower case, because the lookup lower-cases the slug and an upper-case key would not
// be found. They are server slugs such as "googlecalendar", not ids such as "google_calendar" in
// builtInConnectorOrder. The table is a function-local static, so the returned reference stays
// valid after the call.
const QHash<QString, CapabilityRow>& capabilityTable() {
  static const QHash<QString, CapabilityRow> table = {
      {"gmail",
       {"Vemba reads your inbox to brief you, find what you need and draft replies. Nothing is sent until you approve it.",
        {"Search and read your email", "Summarise threads and unread mail", "Draft replies and new messages",
         "Send email, with your approval", "Find receipts, tickets and bookings"}}},
      {"googlecalendar",
       {"Vemba sees your schedule to plan around it, brief you on your day and suggest times.",
        {"Read your events and free time", "Brief you on the day ahead", "Find a time that works",
         "Create and change events, with your approval"}}},
      {"granola_mcp",
       {"Vemba reads your Granola meeting notes to recap meetings, answer what was said and prepare follow-ups. It "
        "never changes your notes.",
        {"Summarise a meeting and its action items", "Search past meetings for who said what",
         "Prepare for a meeting from earlier ones with the same people",
         "Draft follow-up emails in Gmail, with your approval",
         "Save notes to Notion or Google Docs, with your approval"}}},
      {"googledrive",
       {"Vemba finds and reads the files you keep in Drive.",
        {"Search your files and folders", "Read documents to answer questions",
         "Upload and organise files, with your approval"}}},
      {"google_maps",
       {"Vemba looks up places, routes and travel times on Google Maps.",
        {"Search for places near you", "Get directions and how long the trip takes",
         "Check opening hours and details of a place"}}},
      {"googlesheets",
       {"Vemba reads and updates spreadsheets for trackers and lists.",
        {"Read sheets and ranges", "Summarise what a sheet holds", "Add rows and update cells, with your approval"}}},
      {"googledocs",
       {"Vemba reads your documents and drafts new ones.",
        {"Read and summarise documents", "Draft new documents", "Edit a document, with your approval"}}},
      {"slack",
       {"Vemba catches you up on Slack and drafts messages for you.",
        {"Catch you up on mentions and what you missed", "Summarise a channel or a thread",
         "Search messages and files", "Post, reply and DM people, with your approval",
         "Schedule messages, set reminders and your status, with your approval"}}},
      {"notion",
       {"Vemba reads the Notion pages you share with it and keeps your notes, tasks and lists there.",
        {"Search your pages and answer from your notes", "Capture notes, ideas and to-dos, with your approval",
         "Update tasks and projects in your databases, with your approval",
         "Create pages from your templates, with your approval",
         "Keep lists like a reading list or journal, with your approval"}}},
      {"github",
       {"Vemba keeps track of your repositories, issues and pull requests.",
        {"Read repositories, issues and pull requests", "Summarise activity and reviews waiting on you",
         "Open issues and comment, with your approval"}}},
      {"outlook",
       {"Vemba reads your Outlook mail and calendar to brief you and draft replies. Nothing is sent until you approve "
        "it.",
        {"Search and read your email", "Read your calendar", "Draft replies and new messages",
         "Send email and create events, with your approval"}}},
      {"linkedin",
       {"Vemba uses your LinkedIn profile to help with your career.",
        {"Read your profile", "Draft posts and messages", "Post on your behalf, with your approval"}}},
      {"spotify",
       {"Vemba plays, pauses and finds music for you on Spotify, and knows what you like to listen to. Playing music "
        "needs Spotify Premium.",
        {"Play, pause and skip songs on your devices", "See what's playing and what you played recently",
         "Search songs, albums, artists and podcasts", "Read your playlists, liked songs and top artists",
         "Create playlists and add songs to them"}}},
      {"twitter",
       {"Vemba reads X for you, finds what people are saying and posts for you. Nothing is posted, sent or saved until "
        "you approve it.",
        {"Summarise a thread or post from a link", "See what people are saying about a topic",
         "Post, with images, after your OK", "Check how your posts did and read or reply to DMs, with your OK to send",
         "See your bookmarks, bookmark posts and make lists, with your OK", "Like posts and follow people, with your OK"}}},
      {"youtube",
       {"Vemba finds videos and songs, sums up videos and keeps your playlists on YouTube and YouTube Music. Playing "
        "something opens it in YouTube or YouTube Music on your phone.",
        {"Summarise a video from a link", "See what's trending and find videos and songs",
         "Read your subscriptions, liked videos and playlists", "Check your channel's videos and comments",
         "Reply to comments, like songs and subscribe, with your approval",
         "Save songs to playlists and make new ones, with your approval"}}},
      {"whatsapp",
       {"Vemba fetches only the names of your chats. It monitors only those chats you give it access to, to catch "
        "to-dos and answer what someone said. Change them any time.",
        {"Turns your chats into to-dos", "Answers what someone said", "Sends messages after you approve"}}},
  };
  return table;
}

// Looked up independently of the capability table, with the same lower-case key rule. A slug may
// be in one and not the other: "instagram" has its own tagline here but gets the generic
// capability text.
const QHash<QString, QString>& taglineTable() {
  static const QHash<QString, QString> table = {
      {"gmail", "Read, sort and draft your email"},
      {"googlecalendar", "See your day and plan around it"},
      {"granola_mcp", "Recaps and follow-ups from your meetings"},
      {"googledrive", "Find and read your files"},
      {"google_maps", "Places, routes and travel times"},
      {"googlesheets", "Read and update your sheets"},
      {"googledocs", "Read and draft documents"},
      {"slack", "Catch up and draft messages"},
      {"notion", "Search and keep notes"},
      {"github", "Issues, pull requests and reviews"},
      {"outlook", "Mail and calendar from Microsoft"},
      {"linkedin", "Your profile, posts and messages"},
      {"spotify", "Play and find your music"},
      {"twitter", "Read, post and track X"},
      {"youtube", "Videos, songs and your playlists"},
      {"whatsapp", "To-dos from the chats you pick"},
      {"instagram", "Messages and the places you save"},
  };
  return table;
}

}  // namespace

QString sectionLabel(ConnectorSection section) {
  // There is no default case, so a compiler that checks enum switches can point out a section
  // added without a label. The return after the switch covers a value outside the enumerators,
  // which gives an empty string.
  switch (section) {
    case ConnectorSection::communication: return QStringLiteral("Communication");
    case ConnectorSection::productivity: return QStringLiteral("Productivity");
    case ConnectorSection::utilities: return QStringLiteral("Everyday utilities");
    case ConnectorSection::rides: return QStringLiteral("Rides & Transport");
    case ConnectorSection::food: return QStringLiteral("Food & Grocery");
    case ConnectorSection::shopping: return QStringLiteral("Shopping");
    case ConnectorSection::travel: return QStringLiteral("Travel");
    case ConnectorSection::entertainment: return QStringLiteral("Entertainment");
    case ConnectorSection::social: return QStringLiteral("Social");
    case ConnectorSection::music: return QStringLiteral("Music");
    case ConnectorSection::health: return QStringLiteral("Health");
  }
  return {};
}

// Gives the enumerator's own spelling, independent of the display label: rides is "rides" here and
// "Rides & Transport" in sectionLabel. Rewording a label therefore leaves this name as it was.
QString sectionName(ConnectorSection section) {
  switch (section) {
    case ConnectorSection::communication: return QStringLiteral("communication");
    case ConnectorSection::productivity: return QStringLiteral("productivity");
    case ConnectorSection::utilities: return QStringLiteral("utilities");
    case ConnectorSection::rides: return QStringLiteral("rides");
    case ConnectorSection::food: return QStringLiteral("food");
    case ConnectorSection::shopping: return QStringLiteral("shopping");
    case ConnectorSection::travel: return QStringLiteral("travel");
    case ConnectorSection::entertainment: return QStringLiteral("entertainment");
    case ConnectorSection::social: return QStringLiteral("social");
    case ConnectorSection::music: return QStringLiteral("music");
    case ConnectorSection::health: return QStringLiteral("health");
  }
  return {};
}

// This order is the order of the groups in connectorGroups. A new enumerator must be added here
// too, or the catalogue entries of that section would appear in no group.
const QList<ConnectorSection>& allConnectorSections() {
  using S = ConnectorSection;
  static const QList<ConnectorSection> all = {S::communication, S::productivity, S::utilities, S::rides,
                                              S::food,          S::shopping,     S::travel,    S::entertainment,
                                              S::social,        S::music,        S::health};
  return all;
}

bool matchesConnectorSearch(const QString& name, const QString& query) {
  const QString q = query.trimmed().toLower();
  // A query of blanks only is empty after trimming and so matches every name, which shows the full
  // lists.
  if (q.isEmpty()) return true;
  const QString lower = name.toLower();
  // The whole name is tested before its words so that a query with a space can match: "google dr"
  // finds "Google Drive", though neither word alone starts with it.
  if (lower.startsWith(q)) return true;
  // A run of blanks and "&" counts as one separator, so "Food & Grocery" splits into "food" and
  // "grocery". The expression is static, so it is constructed only once.
  static const QRegularExpression separators(QStringLiteral("[\\s&]+"));
  // Matching is by prefix, not by substring: "drive" finds "Google Drive" but "rive" does not.
  for (const QString& word : lower.split(separators, Qt::SkipEmptyParts))
    if (word.startsWith(q)) return true;
  return false;
}

QList<ConnectorGroup> connectorGroups(const QString& query) {
  QList<ConnectorGroup> groups;
  // The catalogue is scanned once per section, so entries keep their catalogue order within a
  // group. Only the entry's name is searched; typing a section's label does not bring up that
  // section.
  for (ConnectorSection section : allConnectorSections()) {
    ConnectorGroup group{section, {}};
    for (const CatalogApp& entry : catalog())
      if (entry.section == section && matchesConnectorSearch(entry.name, query)) group.entries.append(entry);
    if (!group.entries.isEmpty()) groups.append(group);
  }
  return groups;
}

QList<ConnectedApp> alsoConnected(const QList<ConnectedApp>& apps, const QString& query) {
  QList<ConnectedApp> out;
  // Catalogued apps are left out because connectorGroups already lists them, and showing them here
  // would repeat them. The slug is compared with the catalogue's toolkits exactly, case included.
  for (const ConnectedApp& app : apps)
    if (app.connected && !catalogToolkits().contains(app.slug) && matchesConnectorSearch(app.name, query))
      out.append(app);
  return out;
}

std::optional<ConnectedApp> serverAppFor(const CatalogApp& entry, const QList<ConnectedApp>& apps) {
  // An entry without a toolkit has no server counterpart, and the optional must hold a value
  // before the loop dereferences it. If the list repeats a slug, the first app wins.
  if (!entry.toolkit) return std::nullopt;
  for (const ConnectedApp& app : apps)
    if (app.slug == *entry.toolkit) return app;
  return std::nullopt;
}

// The tests run from the strongest state to the weakest, and the first that applies decides. An
// app that is connected therefore shows as such even if its id is still on the waitlist.
CatalogRowState catalogRowState(const CatalogApp& entry, const QList<ConnectedApp>& apps,
                                const QSet<QString>& waitlisted) {
  using A = CatalogRowState::Action;
  // Built-in entries are settled before the server list is consulted, so they are active whatever
  // the server reports.
  if (entry.kind == CatalogKind::builtIn) return {QStringLiteral("Active"), {}, A::none};
  const std::optional<ConnectedApp> server = serverAppFor(entry, apps);
  // The kind alone is not enough: the server must list the app as well. An entry of a connectable
  // kind that is absent from the list falls through to the waitlist states below.
  const bool connectable = (entry.kind == CatalogKind::composio || entry.kind == CatalogKind::selfLinked) && server;
  // connectable implies that server holds a value, which is why it may be dereferenced here. The
  // status gives the account count from two accounts on, for example "2 accounts".
  if (connectable && server->connected) return {server->connectedStatus(), QStringLiteral("Manage"), A::openPage};
  // Connect opens the same page as Manage; only the label and the status tell the two states
  // apart.
  if (connectable) return {QStringLiteral("Not connected"), QStringLiteral("Connect"), A::openPage};
  // The waitlist set holds catalogue entry ids, not toolkit slugs.
  if (waitlisted.contains(entry.id)) return {QStringLiteral("On the waitlist"), {}, A::none};
  return {QStringLiteral("Coming soon"), QStringLiteral("View"), A::joinWaitlist};
}

AppCapabilities AppCapabilities::of(const QString& slug, const QString& name) {
  const auto& table = capabilityTable();
  // The slug is lower-cased to fit the table's keys, so "Gmail" and "gmail" find the same row.
  auto it = table.find(slug.toLower());
  if (it != table.end()) return {QString::fromUtf8(it->summary), it->lines};
  // The fallback places the name in the sentences exactly as given, so it should be the display
  // name and not the slug: "Foo" gives "Read what you have in Foo when a task needs it".
  return {QStringLiteral("Connect ") + name +
              QStringLiteral(" and Vemba can use it for you, the way you would. It asks before it sends, posts or "
                             "changes anything."),
          {QStringLiteral("Read what you have in ") + name + QStringLiteral(" when a task needs it"),
           QStringLiteral("Draft and prepare changes for you to approve"),
           QStringLiteral("Act on your behalf only after you say yes")}};
}

QString appTagline(const QString& slug, const QString& name) {
  const auto& table = taglineTable();
  auto it = table.find(slug.toLower());
  if (it != table.end()) return *it;
  // As in AppCapabilities::of, an unknown slug gets a sentence built around the display name, so
  // the result is not empty.
  return QStringLiteral("Let Vemba use ") + name + QStringLiteral(" for you");
}

}  // namespace vemba
