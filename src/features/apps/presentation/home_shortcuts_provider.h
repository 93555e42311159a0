#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/async/clock.h"
#include "core/container/container.h"
#include "core/platform/preference_store.h"
#include "features/apps/data/apps_api.h"
#include "features/apps/domain/home_shortcuts.h"

namespace vemba {

// The local time the rotation reads; tests give their own.
extern const Provider<std::function<QDateTime()>> shortcutClockProvider;

// The server's connector order, the built-in one when it gives none. Fetched for each user and on resume;
// a failed fetch keeps the order shown.
class ConnectorOrderNotifier : public AsyncNotifier<QStringList> {
public:
  QCoro::Task<QStringList> build() override;
  // Replaces the order only when it changed.
  QCoro::Task<> refresh();

private:
  QCoro::Task<QStringList> read(std::optional<QStringList> fallback);
};
extern const NotifierProvider<ConnectorOrderNotifier> connectorOrderProvider;

// The stored rotation per user.
class ShortcutRotationStore {
public:
  explicit ShortcutRotationStore(std::shared_ptr<PreferenceStore> store) : store_(std::move(store)) {}
  static QString keyFor(const QString& uid) { return QStringLiteral("vemba.home.shortcuts.") + uid; }
  std::optional<ShortcutRotation> read(const QString& uid) const;
  QCoro::Task<> write(QString uid, ShortcutRotation rotation) const;

private:
  std::shared_ptr<PreferenceStore> store_;
};
extern const Provider<std::shared_ptr<ShortcutRotationStore>> shortcutRotationStoreProvider;

// Tells the server which shortcuts were shown and tapped, each (kind, app, rotation) once per run.
class ShortcutReporter {
public:
  explicit ShortcutReporter(std::shared_ptr<AppsApi> api) : api_(std::move(api)) {}
  void shown(const QStringList& appIds, const QDateTime& since);
  void tapped(const QString& appId, const QDateTime& since);

private:
  void report(const QString& kind, const QStringList& appIds, const QDateTime& since);
  std::shared_ptr<AppsApi> api_;
  std::shared_ptr<QSet<QString>> sent_ = std::make_shared<QSet<QString>>();
};
extern const Provider<std::shared_ptr<ShortcutReporter>> shortcutReporterProvider;

// At most two shortcuts for the home view, rotated every 48 hours.
class HomeShortcutsNotifier : public Notifier<HomeShortcuts> {
public:
  HomeShortcuts build() override;
};
extern const NotifierProvider<HomeShortcutsNotifier> homeShortcutsProvider;

}  // namespace vemba
