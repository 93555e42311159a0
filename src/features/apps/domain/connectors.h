#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include "features/apps/domain/catalog.h"
#include "features/apps/domain/connected_app.h"

namespace vemba {

QString sectionLabel(ConnectorSection section);
const QList<ConnectorSection>& allConnectorSections();
QString sectionName(ConnectorSection section);

// Whether a name matches the search: an empty query matches all; otherwise the name or one of its words
// (split at blanks and "&") starts with the trimmed, lower-cased query.
bool matchesConnectorSearch(const QString& name, const QString& query);

struct ConnectorGroup {
  ConnectorSection section = ConnectorSection::utilities;
  QList<CatalogApp> entries;
  bool operator==(const ConnectorGroup&) const = default;
};

// Per section in order, the catalogue entries whose names match; sections with none are left out.
QList<ConnectorGroup> connectorGroups(const QString& query);

// The connected server apps the catalogue does not know, whose names match, in the server's order.
QList<ConnectedApp> alsoConnected(const QList<ConnectedApp>& apps, const QString& query);

// What a catalogue row shows and does.
struct CatalogRowState {
  enum class Action { none, openPage, joinWaitlist };
  QString status;
  QString actionLabel;  // empty without an action
  Action action = Action::none;
  bool operator==(const CatalogRowState&) const = default;
};
CatalogRowState catalogRowState(const CatalogApp& entry, const QList<ConnectedApp>& apps,
                                const QSet<QString>& waitlisted);

// The server app a catalogue entry stands for.
std::optional<ConnectedApp> serverAppFor(const CatalogApp& entry, const QList<ConnectedApp>& apps);

// What the app page says the assistant can use.
struct AppCapabilities {
  QString summary;
  QStringList lines;
  static AppCapabilities of(const QString& slug, const QString& name);
  bool operator==(const AppCapabilities&) const = default;
};

QString appTagline(const QString& slug, const QString& name);

}  // namespace vemba
