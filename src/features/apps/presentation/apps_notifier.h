#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include <QDateTime>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "features/apps/domain/catalog.h"
#include "features/apps/domain/connect_outcomes.h"
#include "features/apps/domain/connected_app.h"

namespace vemba {

// The signed-in user's apps in the back-end's order, loaded again from scratch for another user.
// Live events upsert single apps; a fetch that started before an event keeps the event's app.
class AppsNotifier : public AsyncNotifier<QList<ConnectedApp>> {
public:
  QCoro::Task<QList<ConnectedApp>> build() override;

  // Loads the list again; a failure shows only while no list is held. Never raises.
  QCoro::Task<> refresh();
  // Replaces the app with the same slug, or appends it; nothing before a list is held.
  void upsert(const ConnectedApp& app);
  QCoro::Task<> disconnect(QString slug);

  // The consent address of the app, or none when it is connected already (the list is then loaded again).
  QCoro::Task<std::optional<QString>> connect(QString slug);
  // One connect attempt from `entry`: the consent page, the result and its analytics. A failed connect
  // request is reported and raised.
  QCoro::Task<ConnectResult> connectInApp(QString slug, AppEntry entry);
  // The consent step for an address already at hand (callers that hold one call this directly).
  QCoro::Task<ConnectResult> openConsent(QString url, std::optional<QString> slug, AppEntry entry,
                                         std::optional<QDateTime> startedAt = std::nullopt);
  // The slugs of the connected apps in list order; none while no list is held.
  std::optional<QStringList> linkedSlugs() const;

private:
  struct Fed {
    std::uint64_t event = 0;
    ConnectedApp app;
  };
  // The fetched list with every app upserted after `since` laid over it.
  QList<ConnectedApp> withEventsSince(QList<ConnectedApp> fetched, std::uint64_t since);

  std::uint64_t events_ = 0;
  std::uint64_t fetchesStarted_ = 0;
  std::uint64_t fetchLanded_ = 0;
  QHash<QString, Fed> fed_;
};

// The signed-in user's accounts; an "accounts.updated" event replaces them whole.
class AccountsNotifier : public AsyncNotifier<QList<Account>> {
public:
  QCoro::Task<QList<Account>> build() override;

  // As AppsNotifier::refresh; a list written meanwhile (an event or a group change) wins.
  QCoro::Task<> refresh();
  void replaceAll(QList<Account> accounts);
  // The account goes from the list once the back-end removed it; both lists then load again.
  QCoro::Task<> disconnect(QString id);
  QCoro::Task<> setGroup(QString id, AccountGroup group);
  QCoro::Task<> useFallback(QString id, QString app, QString use);
  QCoro::Task<> stopFallback(QString id, QString app);
  // Connects one more account of the app through its consent page: the new account's address with
  // `added`. Failures are reported and raised (the back-end's account limit among them).
  QCoro::Task<std::pair<std::optional<QString>, AddAccountOutcome>> addAnother(QString slug, AppEntry entry);

private:
  void write(QList<Account> accounts);

  std::uint64_t writes_ = 0;
  std::uint64_t fetchesStarted_ = 0;
  std::uint64_t fetchLanded_ = 0;
};

// The catalogue ids of the coming-soon apps whose waiting list the user joined.
class AppWaitlistNotifier : public AsyncNotifier<QSet<QString>> {
public:
  QCoro::Task<QSet<QString>> build() override;
  QCoro::Task<> join(QString id);
};

extern const NotifierProvider<AppsNotifier> appsProvider;
extern const NotifierProvider<AccountsNotifier> accountsProvider;
extern const NotifierProvider<AppWaitlistNotifier> appWaitlistProvider;

// Whether the account may connect several accounts per app; false until the account record is at hand.
extern const Provider<bool> multiAccountOnProvider;

// The list with `app` in place of the one with its slug, or appended.
QList<ConnectedApp> upsertApp(QList<ConnectedApp> apps, const ConnectedApp& app);

}  // namespace vemba
