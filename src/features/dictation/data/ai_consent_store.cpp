/*
 * Remembers each user's agreement to voice transcription and asks when none is stored. The gate
 * reads the store, then calls the question, then writes a yes.
 */
#include "features/dictation/data/ai_consent_store.h"

namespace vemba {

QString PrefsAiConsentStore::keyFor(const QString& userKey) {
  return QStringLiteral("vemba.dictation.aiConsent.") + (userKey.isEmpty() ? QStringLiteral("signed-out") : userKey);
}

QCoro::Task<bool> PrefsAiConsentStore::hasAgreed(QString userKey) {
  // The getter runs on each call, so a store that appears later is picked up; without one the
  // answer is no.
  std::shared_ptr<PreferenceStore> store = store_ ? store_() : nullptr;
  co_return store && store->getBool(keyFor(userKey)).value_or(false);
}

QCoro::Task<> PrefsAiConsentStore::recordAgreement(QString userKey) {
  std::shared_ptr<PreferenceStore> store = store_ ? store_() : nullptr;
  if (!store) co_return;
  co_await store->setBool(keyFor(userKey), true);
}

namespace {

// Takes everything by value, so the coroutine does not depend on the gate staying alive. An empty
// question counts as a decline.
QCoro::Task<bool> ensureWith(std::shared_ptr<AiConsentStore> store, QString userKey, AiConsentGate::Ask ask) {
  if (co_await store->hasAgreed(userKey)) co_return true;
  const bool agreed = ask ? co_await ask() : false;
  if (agreed) co_await store->recordAgreement(userKey);
  co_return agreed;
}

}  // namespace

QCoro::Task<bool> AiConsentGate::ensure(QString userKey, Ask ask) {
  return ensureWith(store_, std::move(userKey), std::move(ask));
}

}  // namespace vemba
