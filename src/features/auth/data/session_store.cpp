/*
 * Keeps the signed-in session between runs, in the desktop keyring where possible and otherwise in
 * memory. KeyringSessionStore starts with the keyring and moves over to its MemorySessionStore
 * through fallBack(), after which load, save and clear work on memory alone. SessionHint
 * separately records the uid in the preferences, where a failed write is logged and not passed on.
 */
#include "features/auth/data/session_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <utility>

#include "core/platform/desktop_module.h"
#include "core/platform/preference_store.h"
#include "core/utils/debug_log.h"
#include "core/utils/error_text.h"

namespace vemba {
namespace {

const QString kKey = QStringLiteral("session");

}  // namespace

// The const view makes the result a copy, so the session stays in place for the next load.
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

// A one-way switch: nothing here turns the keyring on again, and the early return keeps later
// failures from logging a second time.
void KeyringSessionStore::fallBack(const QString& why) {
  if (!keyring_) return;
  keyring_ = false;
  debugLog(QStringLiteral("[auth] no keyring (") + why + QStringLiteral("): the session lasts for this run only"));
}

DesktopModule* KeyringSessionStore::keyring() {
  if (!keyring_) return nullptr;
  QString error;
  DesktopModule* module = desktopModule(&error);
  if (!module) fallBack(error);
  return module;
}

QCoro::Task<std::optional<StoredSession>> KeyringSessionStore::load() {
  DesktopModule* module = keyring();
  if (!module) co_return co_await memory_.load();
  const SecretOutcome read = co_await module->readSecret(service_, kKey);
  if (read.kind == SecretOutcome::Kind::notFound) co_return std::nullopt;
  if (read.kind != SecretOutcome::Kind::done) {
    // Just a missing keyring causes the switch. After another read error the session counts as
    // absent, but the keyring stays in use for the next save.
    if (read.kind == SecretOutcome::Kind::noKeyring) fallBack(read.error);
    co_return std::nullopt;
  }
  const QJsonObject o = QJsonDocument::fromJson(read.text.toUtf8()).object();
  StoredSession session{o.value(QStringLiteral("uid")).toString(), o.value(QStringLiteral("refreshToken")).toString()};
  // Both parts are needed to restore a session, so unreadable JSON or an entry such as
  // {"uid":"u1"} counts as none.
  if (session.uid.isEmpty() || session.refreshToken.isEmpty()) co_return std::nullopt;
  co_return session;
}

QCoro::Task<> KeyringSessionStore::save(StoredSession session) {
  if (DesktopModule* module = keyring()) {
    const QString text = QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("uid"), session.uid}, {QStringLiteral("refreshToken"), session.refreshToken}})
            .toJson(QJsonDocument::Compact));
    const SecretOutcome written = co_await module->writeSecret(service_, kKey, text);
    if (written.kind == SecretOutcome::Kind::done) co_return;
    // Unlike in load(), a write failure of whatever kind ends the use of the keyring, and the
    // session then goes to memory below.
    fallBack(written.error);
  }
  co_await memory_.save(std::move(session));
}

QCoro::Task<> KeyringSessionStore::clear() {
  // Memory is cleared first because the method returns early once the keyring is known to be
  // missing.
  co_await memory_.clear();
  DesktopModule* module = keyring();
  if (!module) co_return;
  const SecretOutcome deleted = co_await module->deleteSecret(service_, kKey);
  // An entry that was not there is as good as deleted.
  if (deleted.kind == SecretOutcome::Kind::done || deleted.kind == SecretOutcome::Kind::notFound) co_return;
  fallBack(deleted.error);
}

std::optional<QString> SessionHint::uid() const {
  if (!store_) return std::nullopt;
  std::optional<QString> uid = store_->getString(key);
  if (uid && uid->isEmpty()) return std::nullopt;
  return uid;
}

QCoro::Task<> SessionHint::keep(QString uid) {
  auto store = store_;
  // An unchanged uid is not written again. The local pointer keeps the preferences alive while the
  // write is suspended.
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
  // Tests for the key and not through uid(), so that an entry with an empty value is removed as
  // well.
  if (!store || !store->containsKey(key)) co_return;
  try {
    co_await store->remove(key);
  } catch (...) {
    debugLog(QStringLiteral("[auth] the kept session's hint could not be removed: ") +
             errorText(std::current_exception()));
  }
}

}  // namespace vemba
