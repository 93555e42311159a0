#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "features/settings/data/settings_api.h"

namespace vemba {

// The state of one settings list (memories, routines, rules, passwords, saved sign-ins): fetched for
// the signed-in user and again when the user or the API client changes, then changed in place by what
// the user does. A subclass says how the whole list is fetched; every item is known by its `id`.
//
// A fetch that began before a local change (put or removal) lands with the list as it was: the changes
// made since it began are laid over its reply, so nothing the user just did vanishes from the screen.
// A fetch reply older than one already shown is dropped.
template <class T>
class ListNotifier : public AsyncNotifier<QList<T>> {
public:
  using List = QList<T>;
  using Remove = QCoro::Task<> (SettingsApi::*)(QString) const;

  QCoro::Task<List> build() final;
  // Fetches again without showing loading; a failure never replaces a list already shown (silent),
  // and becomes the state only when nothing was shown. Never fails.
  QCoro::Task<> refresh();
  // Replaces the item with the same id in its place, or puts it first.
  void put(T item);
  // The server's delete of `id` first (its failure is raised and the list stays), then the item goes.
  QCoro::Task<> removeWith(QString id, Remove action);

  static QString idOf(const T& item) { return item.id; }

protected:
  virtual QCoro::Task<List> fetch(std::shared_ptr<SettingsApi> api) = 0;
  // The current API (read, not watched).
  std::shared_ptr<SettingsApi> api() { return this->ref().read(settingsApiProvider); }
  List current() const;

  // Whose list a server call was made for: taken before its first co_await.
  struct Owner {
    Lifetime::Guard life;
    std::optional<QString> uid;
  };
  Owner owner();
  // After the call: whether its reply still belongs in this list (the entry lives, the same user).
  bool owns(const Owner& owner);

private:
  struct Change {
    std::uint64_t number = 0;
    std::optional<T> put;
    QString removed;
  };
  struct OpenFetch {
    std::uint64_t number = 0;
    std::uint64_t since = 0;  // the last change made before it began
  };

  QCoro::Task<std::optional<List>> fetchOnce(std::shared_ptr<SettingsApi> api);
  void record(Change change);
  void write(List list);
  static List applied(List list, const Change& change);
  // Ends a fetch: its reply with the later changes laid over, or nothing when a newer reply landed.
  std::optional<List> settle(std::uint64_t fetch, std::optional<List> reply);

  std::uint64_t changes_ = 0;
  std::uint64_t fetches_ = 0;
  std::uint64_t landed_ = 0;
  QList<OpenFetch> open_;
  QList<Change> journal_;
};

}  // namespace vemba
