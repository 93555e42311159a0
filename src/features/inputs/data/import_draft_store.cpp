/*
 * Keeps one import draft per user as JSON text in the preference store, under a key built from the
 * user's id. Reading turns a missing or malformed entry into no draft, with a debug line for the
 * malformed one. Writing and clearing are coroutines that finish at once when there is no store or
 * no user.
 */
#include "features/inputs/data/import_draft_store.h"

#include "core/platform/shared_preferences_provider.h"
#include "core/utils/debug_log.h"
#include "core/utils/json_helpers.h"
#include "features/auth/domain/auth_providers.h"

namespace vemba {

std::optional<ImportDraft> ImportDraftStore::read() const {
  if (!available()) return std::nullopt;
  const std::optional<QString> text = store_->getString(keyFor(*uid_));
  if (!text) return std::nullopt;
  Json json;
  try {
    json = Json::parse(text->toStdString());
  } catch (const std::exception& e) {
    debugLog(QStringLiteral("import draft unreadable: ") + QString::fromUtf8(e.what()));
    return std::nullopt;
  }
  if (!json.is_object()) {
    debugLog(QStringLiteral("import draft unreadable: not an object"));
    return std::nullopt;
  }
  return ImportDraft{readString(json, "assistant"), readStringListOrNull(json, "parts").value_or(QStringList())};
}

QCoro::Task<> ImportDraftStore::write(ImportDraft draft) const {
  if (!available()) co_return;
  // The local shared_ptr keeps the preference store alive across the co_await, even if this object
  // is destroyed meanwhile. The key is also built before suspending, while uid_ can still be read.
  auto store = store_;
  // Created as an array, so a draft without parts is stored as [] and not as null.
  Json parts = Json::array();
  for (const QString& p : draft.parts) parts.push_back(p.toStdString());
  const Json body{{"assistant", draft.assistant.toStdString()}, {"parts", std::move(parts)}};
  const QString key = keyFor(*uid_);
  co_await store->setString(key, QString::fromStdString(body.dump()));
}

QCoro::Task<> ImportDraftStore::clear() const {
  if (!available()) co_return;
  auto store = store_;
  const QString key = keyFor(*uid_);
  co_await store->remove(key);
}

const Provider<std::shared_ptr<ImportDraftStore>> importDraftStoreProvider =
    Provider<std::shared_ptr<ImportDraftStore>>("importDraftStoreProvider", [](Ref& ref) {
      return std::make_shared<ImportDraftStore>(ref.watch(sharedPreferencesProvider), ref.watch(currentUidProvider));
    });

}  // namespace vemba
