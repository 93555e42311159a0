#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/platform/preference_store.h"
#include "features/whatsapp/domain/wa_link.h"

namespace vemba {

// The user's chat list pages as last fetched, by tab and cursor, kept as one JSON text under
// "vemba.wa.chats." + uid so that the picker shows a first page at once. A page the service was still
// syncing is never kept; a text of another user, or one that does not read, counts as empty.
class WaChatCache {
public:
  static inline const QString kPrefix = QStringLiteral("vemba.wa.chats.");

  WaChatCache(std::shared_ptr<PreferenceStore> store, std::optional<QString> uid)
      : store_(std::move(store)), uid_(std::move(uid)) {}

  static QString keyFor(const QString& uid) { return kPrefix + uid; }
  // The tab's name, "|" and the cursor (nothing after the bar for a first page).
  static QString pageKey(WaTab tab, const std::optional<QString>& cursor = std::nullopt);

  std::optional<WaChatPage> page(WaTab tab, const std::optional<QString>& cursor = std::nullopt);
  void put(WaTab tab, const WaChatPage& page, const std::optional<QString>& cursor = std::nullopt);
  // Every kept chat followed exactly when its key is among `chatKeys`.
  void markSelected(const QSet<QString>& chatKeys);
  // Forgets this user's pages, in memory and in the store.
  QCoro::Task<> clear();
  // Removes every user's kept pages from the store.
  static QCoro::Task<> clearAll(std::shared_ptr<PreferenceStore> store);

private:
  void load();
  void write();

  std::shared_ptr<PreferenceStore> store_;
  std::optional<QString> uid_;
  bool loaded_ = false;
  QHash<QString, WaChatPage> pages_;
};

extern const Provider<std::shared_ptr<WaChatCache>> waChatCacheProvider;

}  // namespace vemba
