#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include "features/signin/domain/connector_section.h"

namespace vemba {

// How an app of the catalogue is connected: through the outside connector service (its consent
// address comes from the back-end), linked by the app itself, always on, or only a waiting list.
enum class CatalogKind { composio, selfLinked, builtIn, comingSoon };

// Where an app page was opened or a connect attempt started.
enum class AppEntry { appsList, homeShortcut, inputs, mail, appPage, forYou, chat, wallet };

// The analytics "source" of an entry point ("apps_list", ...).
QString wireName(AppEntry entry);

// One connectable app the client knows by itself. `toolkit` is the slug of the back-end app it stands for.
struct CatalogApp {
  QString id;
  QString name;
  QString glyph;
  std::optional<QString> logo;
  QString blurb;
  CatalogKind kind = CatalogKind::comingSoon;
  ConnectorSection section = ConnectorSection::utilities;
  std::optional<QString> toolkit;

  // "assets/connectors/<logo>.png", when the entry has a logo and the app's resources hold that
  // picture (under ":/").
  std::optional<QString> logoAsset() const;
  bool operator==(const CatalogApp&) const = default;
};

// The 21 entries in display order.
const QList<CatalogApp>& catalog();
// The toolkits of the entries that have one.
const QSet<QString>& catalogToolkits();
// The first entry whose toolkit is exactly `key`.
std::optional<CatalogApp> catalogEntryForToolkit(const QString& key);
std::optional<CatalogApp> catalogEntryById(const QString& id);

}  // namespace vemba
