/*
 * Carries each change of a settings list to the server first and to the shown list after. An
 * adding or editing coroutine notes the owner, awaits the api, and puts the server's answer in the
 * list only if that owner still holds; the caller gets the answer either way. A failed request
 * throws at the await, so the put after it is skipped. Switching a routine departs from this
 * order: it shows the change first and takes it back on failure. Saved sign-ins fill two states
 * from one reply, the list and the separate enabled switch.
 */
#include "features/settings/presentation/settings_lists.h"

#include "core/analytics/analytics_provider.h"
#include "core/analytics/track_product_event.h"
#include "features/auth/domain/auth_providers.h"

namespace vemba {

QCoro::Task<QList<Memory>> MemoriesNotifier::fetch(std::shared_ptr<SettingsApi> api) { return api->memories(); }

QCoro::Task<Memory> MemoriesNotifier::add(QString text) {
  auto api = this->api();
  // Noted before the await, because the owner may have changed by the time the reply comes; the
  // later owns(asked) keeps one owner's memory out of another's list.
  const Owner asked = owner();
  Memory memory = co_await api->addMemory(text);
  if (owns(asked)) put(memory);
  co_return memory;
}

QCoro::Task<Memory> MemoriesNotifier::edit(QString id, QString text) {
  auto api = this->api();
  const Owner asked = owner();
  Memory memory = co_await api->updateMemory(id, text);
  if (owns(asked)) put(memory);
  co_return memory;
}

// Hands the shared removal the api call to make for this id, as the other lists' delete_ do; the
// underscore is there because delete is a C++ keyword.
QCoro::Task<> MemoriesNotifier::delete_(QString id) { return removeWith(id, &SettingsApi::deleteMemory); }

QCoro::Task<QList<Routine>> RoutinesNotifier::fetch(std::shared_ptr<SettingsApi> api) { return api->routines(); }

QCoro::Task<Routine> RoutinesNotifier::add(std::optional<QString> connectionId, QString instruction, QString name,
                                           QString schedule) {
  auto api = this->api();
  const Owner asked = owner();
  Routine routine = co_await api->addRoutine(connectionId, instruction, name, schedule);
  if (owns(asked)) put(routine);
  co_return routine;
}

QCoro::Task<Routine> RoutinesNotifier::edit(Routine routine, QString instruction, QString name, QString schedule) {
  auto api = this->api();
  const Owner asked = owner();
  // An unset optional marks a field as unchanged. If only the name differs, the call below gets
  // the id, then unset, unset, the new name, unset. The first unset is the enabled switch, which
  // this form does not touch.
  const std::optional<QString> newName = name != routine.name ? std::optional<QString>(name) : std::nullopt;
  const std::optional<QString> newInstruction =
      instruction != routine.instruction ? std::optional<QString>(instruction) : std::nullopt;
  const std::optional<QString> newSchedule =
      schedule != routine.schedule ? std::optional<QString>(schedule) : std::nullopt;
  Routine updated = co_await api->updateRoutine(routine.id, std::nullopt, newInstruction, newName, newSchedule);
  if (owns(asked)) put(updated);
  co_return updated;
}

QCoro::Task<> RoutinesNotifier::setEnabled(Routine routine, bool enabled) {
  auto api = this->api();
  const Owner asked = owner();
  // Put before the request, so the switch moves without waiting for the network. The parameter
  // `routine` keeps the earlier state and is what the failure path puts back.
  put(routine.copyWith(enabled));
  std::exception_ptr failure;
  try {
    Routine updated = co_await api->updateRoutine(routine.id, enabled, std::nullopt, std::nullopt, std::nullopt);
    // The server's routine replaces the guessed one, so anything else the server changed shows
    // too.
    if (owns(asked)) put(updated);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  // The list is restored before the error goes on, so a caller that handles it already finds the
  // old switch. With another owner by now the list is left alone, but the error still reaches the
  // caller.
  if (owns(asked)) put(routine);
  std::rethrow_exception(failure);
}

QCoro::Task<bool> RoutinesNotifier::runNow(Routine routine) {
  auto api = this->api();
  const Owner asked = owner();
  const RoutineRun run = co_await api->runRoutine(routine.id);
  // Without a conversation in the reply the list is not touched. The first argument of copyWith is
  // the enabled switch, left unset here because a run does not change it.
  if (run.conversationId && owns(asked)) put(routine.copyWith(std::nullopt, run.conversationId));
  co_return run.queued;
}

QCoro::Task<> RoutinesNotifier::delete_(QString id) { return removeWith(id, &SettingsApi::deleteRoutine); }

QCoro::Task<QList<Rule>> RulesNotifier::fetch(std::shared_ptr<SettingsApi> api) { return api->rules(); }

QCoro::Task<Rule> RulesNotifier::add(QString action, RuleDecision decision) {
  auto api = this->api();
  const Owner asked = owner();
  Rule rule = co_await api->addRule(action, decision);
  if (owns(asked)) put(rule);
  co_return rule;
}

QCoro::Task<> RulesNotifier::delete_(QString id) { return removeWith(id, &SettingsApi::deleteRule); }

QCoro::Task<QList<SavedPassword>> PasswordsNotifier::fetch(std::shared_ptr<SettingsApi> api) {
  return api->passwords();
}

QCoro::Task<SavedPassword> PasswordsNotifier::add(QString password, QString site, QString username) {
  auto api = this->api();
  const Owner asked = owner();
  SavedPassword saved = co_await api->addPassword(password, site, username);
  if (owns(asked)) put(saved);
  co_return saved;
}

QCoro::Task<SavedPassword> PasswordsNotifier::change(QString id, QString password) {
  auto api = this->api();
  // Read before the await and held through it, so tracking after the reply needs nothing more from
  // ref().
  std::shared_ptr<Analytics> analytics = ref().read(analyticsProvider);
  const Owner asked = owner();
  SavedPassword saved = co_await api->changePassword(id, password);
  if (owns(asked)) put(saved);
  // Outside the owner check: the change took place on the server even if the owner has changed
  // since. A failed request has thrown before this point, so it is not tracked. The event carries
  // the id, not the password.
  track(*analytics, QStringLiteral("password_changed"), Json{{"password_id", id.toStdString()}});
  co_return saved;
}

QCoro::Task<> PasswordsNotifier::delete_(QString id) { return removeWith(id, &SettingsApi::deletePassword); }

QCoro::Task<QList<SavedSession>> SavedSessionsNotifier::fetch(std::shared_ptr<SettingsApi> api) {
  const Owner asked = owner();
  SavedSessions saved = co_await api->savedSessions();
  // The switch comes in the same reply as the items but is stored apart, and under the same owner
  // check, so a late reply cannot set it for the next user.
  if (owns(asked)) ref().read(savedSessionsEnabledProvider.notifier())->setState(saved.enabled);
  co_return QList<SavedSession>(saved.items);
}

bool SavedSessionsNotifier::enabled() { return ref().read(savedSessionsEnabledProvider); }

QCoro::Task<> SavedSessionsNotifier::delete_(QString id) {
  return removeWith(id, &SettingsApi::deleteSavedSession);
}

const NotifierProvider<MemoriesNotifier> memoriesProvider =
    NotifierProvider<MemoriesNotifier>("memoriesProvider").autoDispose();
const NotifierProvider<RoutinesNotifier> routinesProvider =
    NotifierProvider<RoutinesNotifier>("routinesProvider").autoDispose();
const NotifierProvider<RulesNotifier> rulesProvider = NotifierProvider<RulesNotifier>("rulesProvider").autoDispose();
const NotifierProvider<PasswordsNotifier> passwordsProvider =
    NotifierProvider<PasswordsNotifier>("passwordsProvider").autoDispose();
const NotifierProvider<SavedSessionsNotifier> savedSessionsProvider =
    NotifierProvider<SavedSessionsNotifier>("savedSessionsProvider").autoDispose();
// The uid itself is thrown away; watching it is what counts, since a change of user runs this
// again and puts the switch back to true until that user's fetch reports.
const StateProvider<bool> savedSessionsEnabledProvider = StateProvider<bool>("savedSessionsEnabledProvider", [](Ref& ref) {
  (void)ref.watch(currentUidProvider);
  return true;
});

}  // namespace vemba
