#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

namespace vemba {

class DesktopModule;
class PreferenceStore;

// What survives a restart: the uid and the refresh token. Kept only in the desktop keyring.
struct StoredSession {
  QString uid;
  QString refreshToken;

  bool operator==(const StoredSession&) const = default;
};

class SessionStore {
public:
  virtual ~SessionStore() = default;
  // Nothing when no session is kept (or the keyring cannot be read).
  virtual QCoro::Task<std::optional<StoredSession>> load() = 0;
  virtual QCoro::Task<> save(StoredSession session) = 0;
  virtual QCoro::Task<> clear() = 0;
  // Whether a saved session outlives this run.
  virtual bool lasting() const { return true; }
};

// Held in memory, for as long as the store lives (the keyring's fallback for one run; tests hand one
// store to several starts).
class MemorySessionStore : public SessionStore {
public:
  QCoro::Task<std::optional<StoredSession>> load() override;
  QCoro::Task<> save(StoredSession session) override;
  QCoro::Task<> clear() override;

  const std::optional<StoredSession>& stored() const { return stored_; }

private:
  std::optional<StoredSession> stored_;
};

// The desktop keyring (Secret Service) through QtKeychain in the desktop module, under one service name.
// When no keyring answers (or the module is missing), the session lives in memory for this run and one
// debug line says so.
class KeyringSessionStore : public SessionStore {
public:
  explicit KeyringSessionStore(QString service = QStringLiteral("vemba"));
  QCoro::Task<std::optional<StoredSession>> load() override;
  QCoro::Task<> save(StoredSession session) override;
  QCoro::Task<> clear() override;

  // False once the keyring was found missing.
  bool usingKeyring() const { return keyring_; }
  bool lasting() const override { return keyring_; }

private:
  void fallBack(const QString& why);
  // The keyring's module, or null once it is known missing.
  DesktopModule* keyring();

  QString service_;
  bool keyring_ = true;
  MemorySessionStore memory_;
};

// Whose session the keyring keeps, in the preferences (the user's only file): start-up chooses the first
// screen from it without reading the keyring. The uid alone, never a token. Written once the keyring
// took a session and removed before it is cleared, so a hint never names a session the keyring lacks
// unless the keyring lost it on its own.
class SessionHint {
public:
  static inline const QString key = QStringLiteral("vemba.session.kept");

  explicit SessionHint(std::shared_ptr<PreferenceStore> store) : store_(std::move(store)) {}

  std::optional<QString> uid() const;
  // A failed write is logged: the next start then reads the keyring after its first screen.
  QCoro::Task<> keep(QString uid);
  QCoro::Task<> drop();

private:
  std::shared_ptr<PreferenceStore> store_;
};

}  // namespace vemba
