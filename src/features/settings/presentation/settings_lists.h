#pragma once

#include <QList>
#include <QString>

#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "features/settings/presentation/list_notifier.h"

namespace vemba {

// The five lists the user keeps in settings. Each change awaits the server; its failure reaches the
// caller and leaves the list as it was.

class MemoriesNotifier : public ListNotifier<Memory> {
public:
  // POST, then the memory goes first (or replaces the one with its id).
  QCoro::Task<Memory> add(QString text);
  QCoro::Task<Memory> edit(QString id, QString text);
  QCoro::Task<> delete_(QString id);

protected:
  QCoro::Task<QList<Memory>> fetch(std::shared_ptr<SettingsApi> api) override;
};

class RoutinesNotifier : public ListNotifier<Routine> {
public:
  QCoro::Task<Routine> add(std::optional<QString> connectionId, QString instruction, QString name, QString schedule);
  // Sends each of name, instruction and schedule only when it differs from the routine's (possibly
  // nothing), then shows the server's routine.
  QCoro::Task<Routine> edit(Routine routine, QString instruction, QString name, QString schedule);
  // Shows the new switch at once; on failure shows the routine as it was again and raises.
  QCoro::Task<> setEnabled(Routine routine, bool enabled);
  // Whether the run was queued (false: the previous run still goes on). A conversation the reply names
  // becomes the routine's.
  QCoro::Task<bool> runNow(Routine routine);
  QCoro::Task<> delete_(QString id);

protected:
  QCoro::Task<QList<Routine>> fetch(std::shared_ptr<SettingsApi> api) override;
};

class RulesNotifier : public ListNotifier<Rule> {
public:
  QCoro::Task<Rule> add(QString action, RuleDecision decision);
  QCoro::Task<> delete_(QString id);

protected:
  QCoro::Task<QList<Rule>> fetch(std::shared_ptr<SettingsApi> api) override;
};

// Saved site passwords. The password is handed on as typed and goes nowhere but the request body.
class PasswordsNotifier : public ListNotifier<SavedPassword> {
public:
  QCoro::Task<SavedPassword> add(QString password, QString site, QString username);
  // Tracks "password_changed" once the server took it.
  QCoro::Task<SavedPassword> change(QString id, QString password);
  QCoro::Task<> delete_(QString id);

protected:
  QCoro::Task<QList<SavedPassword>> fetch(std::shared_ptr<SettingsApi> api) override;
};

class SavedSessionsNotifier : public ListNotifier<SavedSession> {
public:
  // The server's switch for saved sign-ins, as savedSessionsEnabledProvider holds it.
  bool enabled();
  QCoro::Task<> delete_(QString id);

protected:
  QCoro::Task<QList<SavedSession>> fetch(std::shared_ptr<SettingsApi> api) override;
};

extern const NotifierProvider<MemoriesNotifier> memoriesProvider;
extern const NotifierProvider<RoutinesNotifier> routinesProvider;
extern const NotifierProvider<RulesNotifier> rulesProvider;
extern const NotifierProvider<PasswordsNotifier> passwordsProvider;
extern const NotifierProvider<SavedSessionsNotifier> savedSessionsProvider;
// The server's switch for saved sign-ins as the last fetch of the list said: true until one says
// otherwise, and again for each new user. Apart from the list, so that a switch that flips under an
// unchanged list is news to those who watch it (the empty sign-ins page).
extern const StateProvider<bool> savedSessionsEnabledProvider;

}  // namespace vemba
