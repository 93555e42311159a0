#pragma once

#include <QString>

#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "core/platform/preference_store.h"

namespace vemba {

// Whether a user agreed to send their voice to be transcribed.
class AiConsentStore {
public:
  virtual ~AiConsentStore() = default;
  virtual QCoro::Task<bool> hasAgreed(QString userKey) = 0;
  virtual QCoro::Task<> recordAgreement(QString userKey) = 0;
};

// One boolean per user in the preference store. Without a store nothing is remembered.
class PrefsAiConsentStore : public AiConsentStore {
public:
  using StoreGetter = std::function<std::shared_ptr<PreferenceStore>()>;
  explicit PrefsAiConsentStore(StoreGetter store) : store_(std::move(store)) {}

  // "vemba.dictation.aiConsent." + the user id, or + "signed-out".
  static QString keyFor(const QString& userKey);

  QCoro::Task<bool> hasAgreed(QString userKey) override;
  QCoro::Task<> recordAgreement(QString userKey) override;

private:
  StoreGetter store_;
};

// Asks once per user: true at once when the user agreed before; otherwise the answer of `ask`, and an
// agreement is remembered (a decline is not, so the next time asks again).
class AiConsentGate {
public:
  using Ask = std::function<QCoro::Task<bool>()>;
  explicit AiConsentGate(std::shared_ptr<AiConsentStore> store) : store_(std::move(store)) {}

  QCoro::Task<bool> ensure(QString userKey, Ask ask);

private:
  std::shared_ptr<AiConsentStore> store_;
};

}  // namespace vemba
