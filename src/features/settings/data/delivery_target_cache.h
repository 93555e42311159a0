#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/platform/preference_store.h"
#include "features/settings/domain/delivery_rules.h"

namespace vemba {

// The automatically chosen delivery target of each user, kept so that the next start shows it at once:
// "vemba.delivering." + uid, the JSON text of {"uid", "emoji", "label", "area", "live"}. Without a store
// nothing is kept or read.
class DeliveryTargetCache {
public:
  explicit DeliveryTargetCache(std::shared_ptr<PreferenceStore> store) : store_(std::move(store)) {}

  static inline const QString kPrefix = QStringLiteral("vemba.delivering.");
  static QString keyFor(const QString& uid) { return kPrefix + uid; }
  // The text kept for a target.
  static QString encode(const QString& uid, const DeliveryTarget& target);

  // Nothing for a missing, unreadable or foreign value (another uid, no label, no emoji).
  std::optional<DeliveryTarget> read(const QString& uid) const;
  // Keeps the target (only when its text differs from the one kept), or removes it for none.
  QCoro::Task<> write(QString uid, std::optional<DeliveryTarget> target);
  // Removes the kept targets of every user.
  QCoro::Task<> clear();

private:
  std::shared_ptr<PreferenceStore> store_;
};

extern const Provider<std::shared_ptr<DeliveryTargetCache>> deliveryTargetCacheProvider;

}  // namespace vemba
