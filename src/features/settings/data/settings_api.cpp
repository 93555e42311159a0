/*
 * Wraps the account's settings on the back-end: profile, memories, routines, rules, passwords and
 * saved browser sessions. The calls share one pattern: build the path and body, await the client,
 * then turn the JSON reply into a domain type. Ids go through path(), which rejects those that
 * would address something else. Errors from the client and from path() are not caught, so they
 * reach the caller when the task is awaited.
 */
#include "features/settings/data/settings_api.h"

#include <QUrl>

#include "core/network/api_providers.h"
#include "core/network/app_exception.h"
#include "core/utils/json_helpers.h"

namespace vemba {

namespace {

// Converts the items in reply order. An exception from one fromJson ends the whole conversion, so
// there are no partial lists.
template <class T>
QList<T> recordsOf(const Json& reply) {
  QList<T> out;
  for (const Json& item : itemsOf(reply)) out.append(T::fromJson(item));
  return out;
}

std::string wireText(const QString& value) { return value.toStdString(); }

}  // namespace

// Returns a separate SettingsApi around a client with the abort signal; this object keeps its own
// client and is not affected by the signal.
SettingsApi SettingsApi::withAbort(AbortSignal abort) const {
  return SettingsApi(std::make_shared<ApiClient>(api_->withAbort(std::move(abort))));
}

// Encodes the id as a single segment: "memories" with "a/b" gives "/v1/memories/a%2Fb". The
// collection is inserted as it stands, so it must be a fixed text from this code and not input.
QString SettingsApi::path(const QString& collection, const QString& id) {
  // Percent-encoding leaves dots alone, and the address resolves "." and "..": such an id, or none,
  // would name the collection or another path of the API.
  if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
    throw AppException(QStringLiteral("Couldn't find that item. Refresh and try again."));
  return QStringLiteral("/v1/") + collection + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QCoro::Task<AppUser> SettingsApi::me() const {
  // The coroutine keeps its own reference to the client, so the request does not depend on this
  // object surviving the wait. The other calls do the same.
  auto api = api_;
  const Json reply = co_await api->getJson(QStringLiteral("/v1/me"));
  co_return AppUser::fromJson(asJson(reply));
}

QCoro::Task<QList<Memory>> SettingsApi::memories() const {
  auto api = api_;
  const Json reply = co_await api->getJson(QStringLiteral("/v1/memories"));
  co_return recordsOf<Memory>(reply);
}

// Returns the memory as the back-end answers it, not as it was typed, so callers get its id from
// the result.
QCoro::Task<Memory> SettingsApi::addMemory(QString text) const {
  auto api = api_;
  Json body{{"text", wireText(text)}};
  const Json reply = co_await api->postJson(QStringLiteral("/v1/memories"), std::move(body));
  co_return Memory::fromJson(asJson(reply));
}

QCoro::Task<Memory> SettingsApi::updateMemory(QString id, QString text) const {
  auto api = api_;
  // Built before the request, so an unusable id fails without anything being sent.
  const QString at = path(QStringLiteral("memories"), id);
  Json body{{"text", wireText(text)}};
  const Json reply = co_await api->patchJson(at, std::move(body));
  co_return Memory::fromJson(asJson(reply));
}

QCoro::Task<> SettingsApi::deleteMemory(QString id) const {
  auto api = api_;
  const QString at = path(QStringLiteral("memories"), id);
  // Without the check in path(), an empty id would turn this into a delete on the whole
  // collection's address.
  co_await api->delete_(at);
}

QCoro::Task<QList<Routine>> SettingsApi::routines() const {
  auto api = api_;
  const Json reply = co_await api->getJson(QStringLiteral("/v1/routines"));
  co_return recordsOf<Routine>(reply);
}

QCoro::Task<Routine> SettingsApi::addRoutine(std::optional<QString> connectionId, QString instruction, QString name,
                                             QString schedule) const {
  auto api = api_;
  Json body{{"name", wireText(name)}, {"instruction", wireText(instruction)}, {"schedule", wireText(schedule)}};
  // The key is left out when there is no connection, rather than sent as null.
  if (connectionId) body["connectionId"] = wireText(*connectionId);
  const Json reply = co_await api->postJson(QStringLiteral("/v1/routines"), std::move(body));
  co_return Routine::fromJson(asJson(reply));
}

// Holds only the fields that were given, so a missing one means "leave unchanged". A new name
// alone gives {"name": "..."}, and enabled = false is still sent because the test is for presence,
// not value. With nothing given the body is {}.
Json SettingsApi::routineChanges(std::optional<bool> enabled, std::optional<QString> instruction,
                                 std::optional<QString> name, std::optional<QString> schedule) {
  Json body = Json::object();
  if (enabled) body["enabled"] = *enabled;
  if (name) body["name"] = wireText(*name);
  if (instruction) body["instruction"] = wireText(*instruction);
  if (schedule) body["schedule"] = wireText(*schedule);
  return body;
}

// `instruction`, `name` and `schedule` share a type and follow alphabetical order, so a swapped
// pair would compile and change the wrong field.
QCoro::Task<Routine> SettingsApi::updateRoutine(QString id, std::optional<bool> enabled,
                                                std::optional<QString> instruction, std::optional<QString> name,
                                                std::optional<QString> schedule) const {
  auto api = api_;
  const QString at = path(QStringLiteral("routines"), id);
  Json body = routineChanges(enabled, instruction, name, schedule);
  const Json reply = co_await api->patchJson(at, std::move(body));
  co_return Routine::fromJson(asJson(reply));
}

QCoro::Task<> SettingsApi::deleteRoutine(QString id) const {
  auto api = api_;
  const QString at = path(QStringLiteral("routines"), id);
  co_await api->delete_(at);
}

// A reply without "queued" counts as queued, and one without "conversationId" gives a run with no
// conversation to open.
RoutineRun SettingsApi::runOf(const Json& reply) {
  return RoutineRun{readStringOrNull(reply, "conversationId"), readBool(reply, "queued", true)};
}

QCoro::Task<RoutineRun> SettingsApi::runRoutine(QString id) const {
  auto api = api_;
  // "/run" is added after encoding, because path() would encode its slash.
  const QString at = path(QStringLiteral("routines"), id) + QStringLiteral("/run");
  const Json reply = co_await api->postJson(at, Json::object());
  co_return runOf(reply);
}

QCoro::Task<QList<Rule>> SettingsApi::rules() const {
  auto api = api_;
  const Json reply = co_await api->getJson(QStringLiteral("/v1/rules"));
  co_return recordsOf<Rule>(reply);
}

// The decision is sent as its wire text, which RuleDecisions defines, so the enum's order can
// change without affecting requests.
QCoro::Task<Rule> SettingsApi::addRule(QString action, RuleDecision decision) const {
  auto api = api_;
  Json body{{"action", wireText(action)}, {"decision", wireText(RuleDecisions::wire(decision))}};
  const Json reply = co_await api->postJson(QStringLiteral("/v1/rules"), std::move(body));
  co_return Rule::fromJson(asJson(reply));
}

QCoro::Task<> SettingsApi::deleteRule(QString id) const {
  auto api = api_;
  const QString at = path(QStringLiteral("rules"), id);
  co_await api->delete_(at);
}

QCoro::Task<QList<SavedPassword>> SettingsApi::passwords() const {
  auto api = api_;
  const Json reply = co_await api->getJson(QStringLiteral("/v1/passwords"));
  co_return recordsOf<SavedPassword>(reply);
}

// The parameters run password, site, username, all of one type. A mix-up would compile and send
// the password in another field.
QCoro::Task<SavedPassword> SettingsApi::addPassword(QString password, QString site, QString username) const {
  auto api = api_;
  Json body{{"site", wireText(site)}, {"username", wireText(username)}, {"password", wireText(password)}};
  const Json reply = co_await api->postJson(QStringLiteral("/v1/passwords"), std::move(body));
  co_return SavedPassword::fromJson(asJson(reply));
}

// Sends only the password; site and username are not part of the request.
QCoro::Task<SavedPassword> SettingsApi::changePassword(QString id, QString password) const {
  auto api = api_;
  const QString at = path(QStringLiteral("passwords"), id);
  Json body{{"password", wireText(password)}};
  const Json reply = co_await api->patchJson(at, std::move(body));
  co_return SavedPassword::fromJson(asJson(reply));
}

QCoro::Task<> SettingsApi::deletePassword(QString id) const {
  auto api = api_;
  const QString at = path(QStringLiteral("passwords"), id);
  co_await api->delete_(at);
}

QCoro::Task<SavedSessions> SettingsApi::savedSessions() const {
  auto api = api_;
  const Json reply = co_await api->getJson(QStringLiteral("/v1/browser/sessions"));
  co_return SavedSessions::fromJson(reply);
}

QCoro::Task<> SettingsApi::deleteSavedSession(QString id) const {
  auto api = api_;
  // The slash in the collection is intended and stays, giving "/v1/browser/sessions/" plus the
  // encoded id.
  const QString at = path(QStringLiteral("browser/sessions"), id);
  co_await api->delete_(at);
}

// Watches the client's provider, so a new client leads to a new SettingsApi, while calls already
// running finish on the client they copied.
const Provider<std::shared_ptr<SettingsApi>> settingsApiProvider = Provider<std::shared_ptr<SettingsApi>>(
    "settingsApiProvider", [](Ref& ref) { return std::make_shared<SettingsApi>(ref.watch(apiClientProvider)); });

}  // namespace vemba
