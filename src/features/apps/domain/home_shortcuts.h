#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/utils/json.h"
#include "features/apps/domain/connected_app.h"
#include "features/signin/domain/browser_app.h"
#include "features/settings/domain/saved_session.h"

namespace vemba {

// One shortcut of the home view: a catalogue app, a site of the assistant's browser, or one of the two
// fixed ones.
struct ShortcutApp {
  QString id;
  QString label;
  std::optional<QString> asset;
  std::optional<BrowserApp> browserApp;  // a site to sign in to

  // The connector toolkit of the catalogue entry with this id.
  std::optional<QString> toolkit() const;
  // The fixed ids, then catalogue entries that have a logo, then the browser apps; none otherwise.
  static std::optional<ShortcutApp> byId(const QString& id);
  bool operator==(const ShortcutApp&) const = default;
};

struct HomeShortcuts {
  QList<ShortcutApp> shortcuts;  // at most two, in display order
  std::optional<QDateTime> since;
  bool operator==(const HomeShortcuts&) const = default;
};

struct ShortcutRotation {
  QStringList shown;
  QDateTime since;

  static ShortcutRotation fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const ShortcutRotation& other) const { return shown == other.shown && since == other.since; }
};

inline constexpr qint64 kShortcutPeriodSeconds = 48 * 3600;

// The order used when the server gives none.
const QStringList& builtInConnectorOrder();

// What the candidates depend on besides the app list; each none while unknown.
struct ShortcutInputs {
  std::optional<bool> hasConnections;
  std::optional<bool> forwardingOn;
  // The saved sign-ins, known only while their list is loaded and the server's switch is on.
  std::optional<QList<SavedSession>> savedSessions;
};

// The ids of the order that invite the user to set something up, in order.
QStringList unlinkedConnectors(const QList<ConnectedApp>& apps, const ShortcutInputs& inputs,
                               const QStringList& order);

// The next rotation: a shown shortcut stays for 48 hours while it is still a candidate; freed places
// fill with the candidates after the last shown position, wrapping round.
ShortcutRotation rotateShortcuts(const std::optional<ShortcutRotation>& previous, const QDateTime& now,
                                 const QStringList& order, const QStringList& candidates);

HomeShortcuts shortcutsOf(const std::optional<ShortcutRotation>& rotation);

}  // namespace vemba
