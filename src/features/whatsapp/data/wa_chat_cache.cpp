/*
 * Holds chat list pages in a map and mirrors the whole map to the preference store as one JSON
 * text. Reads and changes first pull the stored text in through load(), once; each put() or
 * markSelected() that changes the map then rewrites the complete text through write(), which does
 * not wait for the store. Without a uid or a store the pages live in memory only.
 */
#include "features/whatsapp/data/wa_chat_cache.h"

#include "core/async/fire_and_log.h"
#include "core/platform/shared_preferences_provider.h"
#include "core/utils/json_helpers.h"
#include "features/auth/domain/auth_providers.h"

namespace vemba {

// Contacts at cursor "abc" get "contacts|abc". An empty cursor shares the key of the first page,
// "contacts|".
QString WaChatCache::pageKey(WaTab tab, const std::optional<QString>& cursor) {
  return WaTabs::name(tab) + u'|' + cursor.value_or(QString());
}

void WaChatCache::load() {
  if (loaded_) return;
  // Set before reading, so a text that fails to parse is not parsed again on the next call.
  loaded_ = true;
  if (!uid_ || !store_) return;
  const std::optional<QString> text = store_->getString(keyFor(*uid_));
  if (!text) return;
  // With exceptions off, a broken text gives a discarded value, which the is_object() test below
  // turns away.
  const Json json = Json::parse(text->toStdString(), nullptr, false);
  if (!json.is_object() || readStringOrNull(json, "uid") != *uid_) return;
  const auto pages = json.find("pages");
  if (pages == json.end() || !pages->is_object()) return;
  // Filled apart and moved in at the end: one malformed page leaves pages_ empty, not half read.
  QHash<QString, WaChatPage> read;
  for (auto it = pages->begin(); it != pages->end(); ++it) {
    if (!it->is_object()) return;
    WaChatPage page;
    if (const auto items = it->find("items"); items != it->end())
      for (const Json& item : asJsonList(*items)) page.items.append(WaChat::fromJson(item));
    page.next = readStringOrNull(*it, "next");
    read.insert(QString::fromStdString(it.key()), std::move(page));
  }
  pages_ = std::move(read);
}

void WaChatCache::write() {
  if (!uid_ || !store_) return;
  Json pages = Json::object();
  for (auto it = pages_.cbegin(); it != pages_.cend(); ++it) {
    Json items = Json::array();
    for (const WaChat& chat : it->items) items.push_back(chat.toJson());
    pages[it.key().toStdString()] = Json{{"items", std::move(items)}, {"next", it->next ? Json(it->next->toStdString()) : Json(nullptr)}};
  }
  const Json whole{{"uid", uid_->toStdString()}, {"pages", std::move(pages)}};
  fireAndLog(store_->setString(keyFor(*uid_), QString::fromStdString(whole.dump())),
             QStringLiteral("[whatsapp] chat cache write"));
}

std::optional<WaChatPage> WaChatCache::page(WaTab tab, const std::optional<QString>& cursor) {
  load();
  const auto it = pages_.constFind(pageKey(tab, cursor));
  if (it == pages_.constEnd()) return std::nullopt;
  return *it;
}

void WaChatCache::put(WaTab tab, const WaChatPage& page, const std::optional<QString>& cursor) {
  // An earlier page kept under the same key stays as it was.
  if (page.syncing) return;
  // Without this, write() would replace all stored pages with the new one alone.
  load();
  pages_.insert(pageKey(tab, cursor), page);
  write();
}

void WaChatCache::markSelected(const QSet<QString>& chatKeys) {
  load();
  for (WaChatPage& page : pages_)
    for (WaChat& chat : page.items) chat = chat.withSelected(chatKeys.contains(chat.chatKey));
  write();
}

QCoro::Task<> WaChatCache::clear() {
  pages_.clear();
  // Stops a later load() from reading the old text back while the removal is still under way.
  loaded_ = true;
  // The local copy keeps the store alive during the removal, even if this cache is destroyed.
  auto store = store_;
  if (!uid_ || !store) co_return;
  co_await store->remove(keyFor(*uid_));
}

QCoro::Task<> WaChatCache::clearAll(std::shared_ptr<PreferenceStore> store) {
  if (!store) co_return;
  for (const QString& key : store->keys())
    if (key.startsWith(kPrefix)) co_await store->remove(key);
}

const Provider<std::shared_ptr<WaChatCache>> waChatCacheProvider =
    Provider<std::shared_ptr<WaChatCache>>("waChatCacheProvider", [](Ref& ref) {
      return std::make_shared<WaChatCache>(ref.watch(sharedPreferencesProvider), ref.watch(currentUidProvider));
    });

}  // namespace vemba
