#pragma once

#include <QString>
#include <QUrl>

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

  // The code of a "vemba://join/<code>" link, or none for any other link. Pure.
  // Reads the text as written: QUrl folds the host to lower case, and "Join" is not a join link.
  static std::optional<QString> codeFromLink(const QString& uri);
  static bool valid(const QString& code);
  // Desktop installs carry no referrer; completes at once.
  static QCoro::Task<> captureInstallReferrer(std::shared_ptr<PreferenceStore> store);
};

}  // namespace vemba
