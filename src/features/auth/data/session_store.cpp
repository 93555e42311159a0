#include "features/auth/data/session_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <utility>

#include <qt6keychain/keychain.h>
#include <QCoro/QCoroSignal>

#include "core/platform/preference_store.h"
#include "core/utils/debug_log.h"
#include "core/utils/error_text.h"

namespace vemba {
namespace {

const QString kKey = QStringLiteral("session");

bool noKeyring(QKeychain::Error error) {
  return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented ||
         error == QKeychain::AccessDeniedByUser || error == QKeychain::AccessDenied || error == QKeychain::OtherError;
}

template <class Job>
QCoro::Task<> run(Job& job) {
  job.setAutoDelete(false);
  job.setInsecureFallback(false);  // a refresh token never goes to a plain file
  job.start();
  co_await qCoro(&job, &QKeychain::Job::finished);
}

}  // namespace

QCoro::Task<std::optional<StoredSession>> MemorySessionStore::load() { co_return std::as_const(stored_); }
QCoro::Task<> MemorySessionStore::save(StoredSession session) {
  stored_ = std::move(session);
  co_return;
}
QCoro::Task<> MemorySessionStore::clear() {
  stored_.reset();
  co_return;
}

KeyringSessionStore::KeyringSessionStore(QString service) : service_(std::move(service)) {}

void KeyringSessionStore::fallBack(const QString& why) {
  if (!keyring_) return;
  keyring_ = false;
  debugLog(QStringLiteral("[auth] no keyring (") + why + QStringLiteral("): the session lasts for this run only"));
}

QCoro::Task<std::optional<StoredSession>> KeyringSessionStore::load() {
  if (!keyring_) co_return co_await memory_.load();
  QKeychain::ReadPasswordJob job(service_);
  job.setKey(kKey);
  co_await run(job);
  if (job.error() == QKeychain::EntryNotFound) co_return std::nullopt;
  if (job.error() != QKeychain::NoError) {
    if (noKeyring(job.error())) fallBack(job.errorString());
    co_return std::nullopt;
  }
  const QJsonObject o = QJsonDocument::fromJson(job.textData().toUtf8()).object();
  StoredSession session{o.value(QStringLiteral("uid")).toString(), o.value(QStringLiteral("refreshToken")).toString()};
  if (session.uid.isEmpty() || session.refreshToken.isEmpty()) co_return std::nullopt;
  co_return session;
}

QCoro::Task<> KeyringSessionStore::save(StoredSession session) {
  if (keyring_) {
    QKeychain::WritePasswordJob job(service_);
    job.setKey(kKey);
    job.setTextData(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("uid"), session.uid},
                                                                {QStringLiteral("refreshToken"), session.refreshToken}})
                                          .toJson(QJsonDocument::Compact)));
    co_await run(job);
    if (job.error() == QKeychain::NoError) co_return;
    fallBack(job.errorString());
  }
  co_await memory_.save(std::move(session));
}

QCoro::Task<> KeyringSessionStore::clear() {
  co_await memory_.clear();
  if (!keyring_) co_return;
  QKeychain::DeletePasswordJob job(service_);
  job.setKey(kKey);
  co_await run(job);
  if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound) co_return;
  fallBack(job.errorString());
}

std::optional<QString> SessionHint::uid() const {
  if (!store_) return std::nullopt;
  std::optional<QString> uid = store_->getString(key);
  if (uid && uid->isEmpty()) return std::nullopt;
  return uid;
}

QCoro::Task<> SessionHint::keep(QString uid) {
  auto store = store_;
  if (!store || store->getString(key) == uid) co_return;
  try {
    co_await store->setString(key, uid);
  } catch (...) {
    debugLog(QStringLiteral("[auth] the kept session's hint could not be written: ") +
             errorText(std::current_exception()));
  }
}

QCoro::Task<> SessionHint::drop() {
  auto store = store_;
  if (!store || !store->containsKey(key)) co_return;
  try {
    co_await store->remove(key);
  } catch (...) {
    debugLog(QStringLiteral("[auth] the kept session's hint could not be removed: ") +
             errorText(std::current_exception()));
  }
}

}  // namespace vemba
