#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/network/api_client.h"
#include "features/auth/domain/app_user.h"
#include "features/settings/domain/memory.h"
#include "features/settings/domain/routine.h"
#include "features/settings/domain/rule.h"
#include "features/settings/domain/saved_password.h"
#include "features/settings/domain/saved_session.h"

namespace vemba {

// What POST /v1/routines/{id}/run answered.
struct RoutineRun {
  std::optional<QString> conversationId;
  bool queued = true;
  bool operator==(const RoutineRun&) const = default;
};

// The settings endpoints: the account record and the five user lists. A list reply that is not an
// object is an empty list (entries that are not objects are skipped); a single record that is not an
// object fails. Every failure of the client reaches the caller unchanged.
class SettingsApi {
public:
  explicit SettingsApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}
  // The same calls, stopped when `abort` fires.
  SettingsApi withAbort(AbortSignal abort) const;

  // "/v1/<collection>/" + the id as one percent-encoded segment. An id the address would not keep as
  // one segment (empty, "." or "..") is refused with an AppException.
  static QString path(const QString& collection, const QString& id);

  QCoro::Task<AppUser> me() const;

  QCoro::Task<QList<Memory>> memories() const;
  QCoro::Task<Memory> addMemory(QString text) const;
  QCoro::Task<Memory> updateMemory(QString id, QString text) const;
  QCoro::Task<> deleteMemory(QString id) const;

  QCoro::Task<QList<Routine>> routines() const;
  QCoro::Task<Routine> addRoutine(std::optional<QString> connectionId, QString instruction, QString name,
                                  QString schedule) const;
  // Sends only the given keys, in the order enabled, name, instruction, schedule ({} when none).
  QCoro::Task<Routine> updateRoutine(QString id, std::optional<bool> enabled, std::optional<QString> instruction,
                                     std::optional<QString> name, std::optional<QString> schedule) const;
  QCoro::Task<> deleteRoutine(QString id) const;
  QCoro::Task<RoutineRun> runRoutine(QString id) const;

  QCoro::Task<QList<Rule>> rules() const;
  QCoro::Task<Rule> addRule(QString action, RuleDecision decision) const;
  QCoro::Task<> deleteRule(QString id) const;

  // The password goes out as given and only in the request body.
  QCoro::Task<QList<SavedPassword>> passwords() const;
  QCoro::Task<SavedPassword> addPassword(QString password, QString site, QString username) const;
  QCoro::Task<SavedPassword> changePassword(QString id, QString password) const;
  QCoro::Task<> deletePassword(QString id) const;

  QCoro::Task<SavedSessions> savedSessions() const;
  QCoro::Task<> deleteSavedSession(QString id) const;

  static Json routineChanges(std::optional<bool> enabled, std::optional<QString> instruction,
                             std::optional<QString> name, std::optional<QString> schedule);
  static RoutineRun runOf(const Json& reply);

private:
  std::shared_ptr<ApiClient> api_;
};

// The SettingsApi over the current API client.
extern const Provider<std::shared_ptr<SettingsApi>> settingsApiProvider;

}  // namespace vemba
