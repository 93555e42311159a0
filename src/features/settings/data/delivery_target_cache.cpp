/*
 * Stores one delivery target per user as JSON text in the preferences and checks it strictly on
 * the way back. encode() and read() must agree on field names and types, because read() turns down
 * text whose owner, emoji or label does not fit. A rejected entry looks the same to the caller as
 * a missing one.
 */
#include "features/settings/data/delivery_target_cache.h"

#include "core/platform/shared_preferences_provider.h"
#include "core/utils/json.h"

namespace vemba {

QString DeliveryTargetCache::encode(const QString& uid, const DeliveryTarget& target) {
  // A target without a place would give an empty label, which read() refuses; write() removes the
  // entry in that case and does not get here.
  const PlaceLabel place = target.place.value_or(PlaceLabel());
  Json out{{"uid", uid.toStdString()}, {"emoji", place.emoji.toStdString()}, {"label", place.label.toStdString()}};
  out["area"] = place.area ? Json(place.area->toStdString()) : Json(nullptr);
  out["live"] = target.live;
  return QString::fromStdString(out.dump());
}

std::optional<DeliveryTarget> DeliveryTargetCache::read(const QString& uid) const {
  if (!store_) return std::nullopt;
  const std::optional<QString> text = store_->getString(keyFor(uid));
  if (!text) return std::nullopt;
  Json value;
  try {
    // Only parse errors are caught, so the fields below are type-checked before each get(), which
    // would throw a different error.
    value = Json::parse(text->toStdString());
  } catch (const Json::parse_error&) {
    return std::nullopt;
  }
  if (!value.is_object()) return std::nullopt;
  const auto owner = value.find("uid");
  const auto emoji = value.find("emoji");
  const auto label = value.find("label");
  // The uid inside the text must match as well as the key. An empty label is refused, while an
  // empty emoji is accepted.
  if (owner == value.end() || !owner->is_string() || QString::fromStdString(owner->get<std::string>()) != uid ||
      label == value.end() || !label->is_string() ||
      label->get<std::string>().empty() || emoji == value.end() || !emoji->is_string())
    return std::nullopt;
  const auto area = value.find("area");
  // Area and live are optional: a missing or wrongly typed area becomes none, and live becomes
  // false.
  const std::optional<QString> areaText =
      area != value.end() && area->is_string() ? std::optional(QString::fromStdString(area->get<std::string>()))
                                               : std::nullopt;
  const auto live = value.find("live");
  return DeliveryTarget{live != value.end() && live->is_boolean() && live->get<bool>(),
                        PlaceLabel{QString::fromStdString(emoji->get<std::string>()),
                                   QString::fromStdString(label->get<std::string>()), areaText}};
}

QCoro::Task<> DeliveryTargetCache::write(QString uid, std::optional<DeliveryTarget> target) {
  // The coroutine holds its own reference, so the store outlives the waits even if this cache is
  // gone.
  std::shared_ptr<PreferenceStore> store = store_;
  if (!store) co_return;
  const QString key = keyFor(uid);
  // A target without a place counts as none and removes what was kept.
  if (!target || !target->place) {
    if (store->containsKey(key)) co_await store->remove(key);
    co_return;
  }
  const QString text = encode(uid, *target);
  if (store->getString(key) != text) co_await store->setString(key, text);
}

// Matches on the prefix alone, so other preferences stay untouched.
QCoro::Task<> DeliveryTargetCache::clear() {
  std::shared_ptr<PreferenceStore> store = store_;
  if (!store) co_return;
  for (const QString& key : store->keys())
    if (key.startsWith(kPrefix)) co_await store->remove(key);
}

const Provider<std::shared_ptr<DeliveryTargetCache>> deliveryTargetCacheProvider =
    Provider<std::shared_ptr<DeliveryTargetCache>>("deliveryTargetCacheProvider", [](Ref& ref) {
      return std::make_shared<DeliveryTargetCache>(ref.watch(sharedPreferencesProvider));
    });

}  // namespace vemba
