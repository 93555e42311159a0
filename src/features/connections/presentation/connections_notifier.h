#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include <QCoro/QCoroTask>

#include "core/async/completer.h"
#include "core/container/container.h"
#include "core/platform/url_launcher.h"
#include "features/connections/data/connections_api.h"
#include "features/connections/domain/connection.h"

namespace vemba {

// The categories a new user starts with, in the order the form offers them.
const QStringList& builtInCategories();

// Writes to one connection go out one after another, in the order they were asked for: two quick
// edits must land on the server in the order the user made them. A turn waits for every earlier turn
// on any of its ids and holds them until it is dropped.
class WriteLanes {
public:
  class Turn {
  public:
    explicit Turn(std::vector<Future<void>> before) : before_(std::move(before)) {}
    ~Turn() { done_.complete(); }
    Turn(Turn&&) = default;
    QCoro::Task<> wait();
    Future<void> done() const { return done_.future(); }

  private:
    std::vector<Future<void>> before_;
    Completer<void> done_;
  };

  std::unique_ptr<Turn> enter(const QStringList& ids);

private:
  QHash<QString, Future<void>> tails_;
};

// The user's connections with their categories, in the server's order. Writes change the held list
// only with what the server returned. A load that began before a write lays that write over its
// reply, so a slow refresh never brings back what the write replaced.
class ConnectionsNotifier : public AsyncNotifier<ConnectionList> {
public:
  QCoro::Task<ConnectionList> build() override;

  // Loads the list again; a failure shows only while nothing is held. Never raises.
  QCoro::Task<> refresh();
  // Replaces the connection with the same id, or puts it first; appends its category when new.
  // Nothing while no list is held.
  void put(const Connection& connection);

  QCoro::Task<Connection> add(ConnectionDraft draft);
  QCoro::Task<Connection> edit(QString id, ConnectionDraft draft);
  QCoro::Task<Connection> merge(QString id, QString fromId);
  QCoro::Task<> remove(QString id);
  QCoro::Task<Connection> setDisconnected(QString id, bool value);
  QCoro::Task<Connection> dismissSuggestion(QString id);
  QCoro::Task<> addCategory(QString name);

  // A load of one connection elsewhere (its page) keeps the writes made meanwhile known until it
  // ends: with writtenSince it tells whether its copy is older than a write.
  std::uint64_t beginLoad() {
    loadStarted();
    return seq_;
  }
  void endLoad() { loadEnded(); }
  bool writtenSince(const QString& id, std::uint64_t mark) const;
  // The held connection with that id, if any.
  std::optional<Connection> held(const QString& id) const;

private:
  struct Put {
    Connection connection;
  };
  struct Removed {
    QString id;
  };
  struct Categories {
    QStringList names;
  };
  struct Write {
    std::uint64_t seq = 0;
    std::variant<Put, Removed, Categories> change;
  };

  void record(std::variant<Put, Removed, Categories> change);
  static ConnectionList applied(ConnectionList list, const std::variant<Put, Removed, Categories>& change);
  ConnectionList withWritesSince(ConnectionList fetched, std::uint64_t since) const;
  void loadStarted() { ++loads_; }
  void loadEnded();
  QCoro::Task<Connection> update(QString id, std::optional<ConnectionDraft> draft, Json fields);

  std::uint64_t seq_ = 0;
  int loads_ = 0;
  std::uint64_t fetchesStarted_ = 0;
  std::uint64_t fetchLanded_ = 0;
  std::vector<Write> journal_;
  WriteLanes lanes_;
};

// One connection's page data: the connection, its history and the routines about it.
class ConnectionDetailNotifier : public AsyncNotifier<ConnectionDetail> {
public:
  explicit ConnectionDetailNotifier(QString id) : id_(std::move(id)) {}
  QCoro::Task<ConnectionDetail> build() override;

  // Loads again and puts the connection into the list; never raises.
  QCoro::Task<> refresh();
  // Records an opened hand-off, clears the entry's review flag, and loads again.
  QCoro::Task<> logHandoff(std::optional<ConnectionActivity> activity, ConnectionChannel channel, QString message);
  // The conversation in which the assistant takes the request.
  QCoro::Task<QString> ask(QString text, QString clientId);

  // What the hand-off log says happened, by channel.
  static QString handoffSummary(ConnectionChannel channel);

private:
  QCoro::Task<ConnectionDetail> load();

  QString id_;
};

extern const NotifierProvider<ConnectionsNotifier> connectionsProvider;
extern const FamilyOf<NotifierProvider<ConnectionDetailNotifier>, QString> connectionDetailProvider;

// The list's categories, or the built-in ones while it has none.
extern const Provider<QStringList> connectionCategoriesProvider;

// Opens an address outside the app. For tel: and sms: it asks first whether this computer has an
// application for them (most desktops have none).
enum class HandoffLaunch { opened, noHandler, failed };
using HandoffLauncher = std::function<QCoro::Task<HandoffLaunch>(QUrl)>;
extern const Provider<HandoffLauncher> handoffLauncherProvider;
// The system's link opener that hand-offs go through (the host registers it).
extern const Provider<std::shared_ptr<UrlLauncher>> handoffUrlLauncherProvider;

}  // namespace vemba
