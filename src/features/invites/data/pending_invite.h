#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/platform/preference_store.h"

namespace vemba {

// The invitation code that arrived through a join link, kept until redeemed or refused. With no
// store, reads give nothing and writes do nothing.
struct PendingInvite {
  static inline const QString pendingKey = QStringLiteral("vemba.invite.pending");
  static inline const QString refusedKey = QStringLiteral("vemba.invite.refused");

  static std::optional<QString> pending(const std::shared_ptr<PreferenceStore>& store);
  static std::optional<QString> refused(const std::shared_ptr<PreferenceStore>& store);
  static QCoro::Task<> save(std::shared_ptr<PreferenceStore> store, QString code);
  static QCoro::Task<> clear(std::shared_ptr<PreferenceStore> store);
  static QCoro::Task<> markRefused(std::shared_ptr<PreferenceStore> store, QString code);
};

}  // namespace vemba
