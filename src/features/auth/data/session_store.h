#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

namespace vemba {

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
};

// The session for this run only.
class MemorySessionStore : public SessionStore {
public:
  QCoro::Task<std::optional<StoredSession>> load() override;
  QCoro::Task<> save(StoredSession session) override;
  QCoro::Task<> clear() override;

  const std::optional<StoredSession>& stored() const { return stored_; }

private:
  std::optional<StoredSession> stored_;
};

// The desktop keyring (Secret Service) through QtKeychain, under one service name. When no keyring
// answers, the session lives in memory for this run and one debug line says so.
class KeyringSessionStore : public SessionStore {
public:
  explicit KeyringSessionStore(QString service = QStringLiteral("vemba"));
  QCoro::Task<std::optional<StoredSession>> load() override;
  QCoro::Task<> save(StoredSession session) override;
  QCoro::Task<> clear() override;

  // False once the keyring was found missing.
  bool usingKeyring() const { return keyring_; }

private:
  void fallBack(const QString& why);

  QString service_;
  bool keyring_ = true;
  MemorySessionStore memory_;
};

}  // namespace vemba
