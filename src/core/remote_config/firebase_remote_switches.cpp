/*
 * Runs the app's remote switches from values kept on disk and refreshed over HTTP. start() loads
 * the kept file into a shared Core, makes those values active, then launches or schedules
 * fetchAndActivate, which registers the installation, fetches, saves and announces a change.
 * flag() reads only the active values and falls back to the built-in defaults, so it never waits
 * for the network. The fetch runs detached and holds the Core itself, which is why the destructor
 * aborts its requests instead of freeing anything under it.
 */
#include "core/remote_config/firebase_remote_switches.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTimeZone>

#include "core/async/completer.h"
#include "core/async/fire_and_log.h"
#include "core/async/time_limit.h"
#include "core/remote_config/default_remote_config.h"
#include "core/utils/debug_log.h"
#include "core/utils/json_helpers.h"

namespace vemba {

namespace {
constexpr char kSdkVersion[] = "vemba-desktop:1";
}

// Shared between the switches object and a running fetch, so it can outlive the former. Only
// `active` answers flag(); `fetched` is what gets saved, and the two are brought together at start
// and after a successful fetch.
struct FirebaseRemoteSwitches::Core {
  RemoteSwitchesSettings settings;
  std::shared_ptr<HttpClient> http;
  QString filePath;
  // Activated remote values, as the service sends them (text).
  QHash<QString, QString> active;
  // What the data folder holds: the installation id, the time of the last successful fetch and
  // the values it brought.
  QString fid;
  // Unset until a fetch has succeeded, which makes the interval check in fetchAndActivate let the
  // first one through.
  std::optional<QDateTime> fetchedAt;
  QHash<QString, QString> fetched;
  Broadcast<QSet<QString>> updates;
  // Completed by fetchAndActivate on success, on failure and when the fetch is skipped;
  // fetchDone() would otherwise wait forever.
  Completer<> fetchEnded;
  // Ends the fetch's requests once nobody waits for them (past its time limit, or the switches gone), so
  // that none runs on past the objects it would touch.
  AbortController stop;
};

namespace {

using SwitchesCorePtr = std::shared_ptr<FirebaseRemoteSwitches::Core>;

// A Firebase installation id: 17 random bytes whose first four bits are 0111, in URL-safe base64
// without padding, cut to 22 characters.
QString newInstallationId() {
  QByteArray bytes(17, Qt::Uninitialized);
  // Four 32-bit words fill bytes 0 to 15; the seventeenth is drawn separately below.
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 4);
  bytes[16] = static_cast<char>(QRandomGenerator::system()->generate() & 0xff);
  // Keeps the low four random bits and sets the high four to 0111, so 0xA5 becomes 0x75. 17 bytes
  // are 136 bits, or 23 base64 characters; cutting to 22 drops only the last four bits.
  bytes[0] = static_cast<char>(0x70 | (static_cast<unsigned char>(bytes[0]) & 0x0f));
  return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).left(22));
}

// Flattens JSON scalars to the text form the service uses, so remoteValueAsBool can read them all:
// true becomes "true" and 1 becomes "1". Nulls, arrays and nested objects are skipped, and
// anything but an object gives an empty map.
QHash<QString, QString> valuesFrom(const Json& object) {
  QHash<QString, QString> out;
  if (!object.is_object()) return out;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (it->is_string())
      out.insert(QString::fromStdString(it.key()), QString::fromStdString(it->get<std::string>()));
    else if (it->is_boolean())
      out.insert(QString::fromStdString(it.key()), it->get<bool>() ? QStringLiteral("true") : QStringLiteral("false"));
    else if (it->is_number())
      out.insert(QString::fromStdString(it.key()), QString::fromStdString(it->dump()));
  }
  return out;
}

Json valuesJson(const QHash<QString, QString>& values) {
  Json out = Json::object();
  QStringList keys = values.keys();
  keys.sort();
  for (const QString& k : keys) out[k.toStdString()] = values.value(k).toStdString();
  return out;
}

// A file that cannot be opened, as on a first run, leaves the Core as it was without a message.
// Parsing is told not to throw, so damaged text comes back as a non-object and is caught by the
// check below.
void loadStored(const SwitchesCorePtr& core) {
  QFile file(core->filePath);
  if (!file.open(QIODevice::ReadOnly)) return;
  const Json stored = Json::parse(file.readAll().toStdString(), nullptr, false);
  if (!stored.is_object()) {
    debugLog(QStringLiteral("[remote config] kept values unreadable, using the defaults"));
    return;
  }
  core->fid = readString(stored, "fid");
  core->fetchedAt = readDateOrNull(stored, "fetched_at");
  if (auto it = stored.find("values"); it != stored.end()) core->fetched = valuesFrom(*it);
}

void saveStored(const SwitchesCorePtr& core) {
  Json stored{{"fid", core->fid.toStdString()}};
  if (core->fetchedAt) stored["fetched_at"] = iso(*core->fetchedAt).toStdString();
  stored["values"] = valuesJson(core->fetched);
  // QSaveFile writes to a temporary file and replaces the real one only in commit(), so an
  // interrupted save leaves the earlier values intact. A failure is only logged; the values in
  // memory still apply.
  QSaveFile file(core->filePath);
  if (!file.open(QIODevice::WriteOnly)) {
    debugLog(QStringLiteral("[remote config] values not kept: ") + file.errorString());
    return;
  }
  file.write(QByteArray::fromStdString(stored.dump()));
  if (!file.commit()) debugLog(QStringLiteral("[remote config] values not kept: ") + file.errorString());
}

// The values fetched in an earlier run become the active ones.
QCoro::Task<> activateStored(SwitchesCorePtr core) {
  loadStored(core);
  core->active = core->fetched;
  co_return;
}

QUrl endpoint(QUrl base, const QString& path) {
  QString p = base.path();
  // Avoids a double slash, since `path` begins with one: a base path of "/api/" and "/v1/x" give
  // "/api/v1/x".
  if (p.endsWith(u'/')) p.chop(1);
  base.setPath(p + path);
  return base;
}

HttpRequest jsonPost(const SwitchesCorePtr& core, QUrl url, const Json& body, Duration timeout) {
  HttpRequest request;
  request.method = "POST";
  request.url = std::move(url);
  request.headers = {{"Content-Type", "application/json"},
                     {"Accept", "application/json"},
                     {"x-goog-api-key", core->settings.apiKey.toUtf8()}};
  request.body = QByteArray::fromStdString(body.dump());
  // The limit applies to the head and the body separately, so one request alone could take twice
  // as long; the withTimeout in fetchAndActivate bounds the whole exchange.
  request.headTimeout = timeout;
  request.bodyTimeout = timeout;
  request.abort = core->stop.signal();
  return request;
}

// Throws on any status outside 200 to 299 and on a body that is not a JSON object. The exception
// passes through fetchRemote and ends up in fetchAndActivate's catch, leaving the kept values in
// force.
Json okJson(const HttpResponse& response, const char* what) {
  if (response.status < 200 || response.status >= 300)
    throw std::runtime_error(std::string(what) + " answered HTTP " + std::to_string(response.status));
  Json body = Json::parse(response.body.toStdString(), nullptr, false);
  if (!body.is_object()) throw std::runtime_error(std::string(what) + " sent an unreadable body");
  return body;
}

// One installation, then the fetch; the new values, or nothing when the service reports no change.
QCoro::Task<std::optional<QHash<QString, QString>>> fetchRemote(SwitchesCorePtr core) {
  const Duration timeout = core->settings.fetchTimeout;
  const QString project = QString::fromUtf8(QUrl::toPercentEncoding(core->settings.projectId));
  const Json installation{{"fid", core->fid.toStdString()},
                          {"authVersion", "FIS_v2"},
                          {"appId", core->settings.appId.toStdString()},
                          {"sdkVersion", kSdkVersion}};
  // Requests are built as locals: temporaries inside a co_await expression are not safe with this compiler.
  HttpRequest createRequest = jsonPost(
      core, endpoint(core->settings.installationsBase, QStringLiteral("/v1/projects/%1/installations").arg(project)),
      installation, timeout);
  const HttpResponse createResponse = co_await core->http->send(std::move(createRequest));
  const Json created = okJson(createResponse, "the installations service");
  // The service may hand out another id than the one offered; the token is kept in memory only.
  if (const QString fid = readString(created, "fid"); !fid.isEmpty()) core->fid = fid;
  const Json authToken = created.contains("authToken") ? created["authToken"] : Json::object();
  const QString token = readString(authToken, "token");
  if (token.isEmpty()) throw std::runtime_error("the installations service sent no token");

  const Json request{{"sdkVersion", kSdkVersion},
                     {"appInstanceId", core->fid.toStdString()},
                     {"appInstanceIdToken", token.toStdString()},
                     {"appId", core->settings.appId.toStdString()},
                     {"appVersion", core->settings.appVersion.toStdString()},
                     {"languageCode", QLocale::system().bcp47Name().toStdString()},
                     {"timeZone", QString::fromUtf8(QTimeZone::systemTimeZoneId()).toStdString()}};
  HttpRequest fetchRequest =
      jsonPost(core,
               endpoint(core->settings.remoteConfigBase,
                        QStringLiteral("/v1/projects/%1/namespaces/firebase:fetch").arg(project)),
               request, timeout);
  const HttpResponse fetchResponse = co_await core->http->send(std::move(fetchRequest));
  const Json answer = okJson(fetchResponse, "remote config");
  const QString state = readString(answer, "state");
  if (state == u"NO_CHANGE") co_return std::nullopt;
  // An empty map differs from nothing: it wipes the kept remote values so that the defaults answer
  // again, whereas nullopt leaves them standing.
  if (state == u"NO_TEMPLATE" || state == u"EMPTY_CONFIG") co_return QHash<QString, QString>{};
  // Without entries, only an explicit UPDATE is taken as an emptied configuration; an unknown or
  // absent state counts as no change.
  if (!answer.contains("entries") && state != u"UPDATE") co_return std::nullopt;
  co_return valuesFrom(answer.contains("entries") ? answer["entries"] : Json::object());
}

QCoro::Task<> fetchAndActivate(SwitchesCorePtr core) {
  try {
    // Taken before the requests go out, so the minimum interval is measured from the start of a
    // fetch, not its end.
    const QDateTime now = Clock::current().now().toUTC();
    if (core->fetchedAt) {
      const qint64 since = core->fetchedAt->msecsTo(now);
      // Within the interval the kept values answer, and they are active already.
      if (since >= 0 && since < core->settings.minimumFetchInterval.count()) {
        core->fetchEnded.complete();
        co_return;
      }
    }
    if (core->fid.isEmpty()) {
      core->fid = newInstallationId();
      // Saved before any request, so that a failed fetch does not cost the installation its id and
      // the next start offers the same one.
      saveStored(core);
    }
    QCoro::Task<std::optional<QHash<QString, QString>>> fetching =
        withTimeout(fetchRemote(core), core->settings.fetchTimeout);
    std::optional<QHash<QString, QString>> values = co_await std::move(fetching);
    // Set even when the service reports no change, since that too was a successful fetch. A
    // failure skips this line, so the next start tries again.
    core->fetchedAt = now;
    if (values) core->fetched = *values;
    saveStored(core);
    // Listeners hear nothing when the fetch brought the values already active. Otherwise the
    // broadcast names every built-in switch, not just the changed ones, and `active` must be
    // replaced first because listeners may call flag() at once.
    if (core->active != core->fetched) {
      core->active = core->fetched;
      QSet<QString> keys;
      for (auto it = remoteConfigDefaults().begin(); it != remoteConfigDefaults().end(); ++it) keys.insert(it.key());
      core->updates.add(keys);
    }
  } catch (...) {
    // Past the limit the fetch is not wanted any more: what it still has under way ends here.
    core->stop.abort();
    // An abort is the normal end when the switches are destroyed during a fetch, so it is not
    // logged.
    if (!isAborted(std::current_exception()))
      debugLog(QStringLiteral("[remote config] fetch failed: ") + errorText(std::current_exception()));
  }
  core->fetchEnded.complete();
}

}  // namespace

// Surrounding spaces and letter case are ignored, so " Yes " is true. The match is on text, not
// numbers: "1" is true but "1.0" is false.
bool remoteValueAsBool(const QString& value) {
  static const QStringList truthy{QStringLiteral("1"),   QStringLiteral("true"), QStringLiteral("t"),
                                  QStringLiteral("yes"), QStringLiteral("y"),    QStringLiteral("on")};
  return truthy.contains(value.trimmed().toLower());
}

QCoro::Task<std::shared_ptr<RemoteConfig>> FirebaseRemoteSwitches::start(RemoteSwitchesSettings settings,
                                                                         std::shared_ptr<HttpClient> http) {
  try {
    if (settings.apiKey.isEmpty() || settings.projectId.isEmpty() || settings.appId.isEmpty())
      throw std::invalid_argument("the Firebase project is not configured");
    if (settings.dataDir.isEmpty() || !QDir().mkpath(settings.dataDir))
      throw std::runtime_error("the data folder cannot be created");
    auto core = std::make_shared<Core>();
    core->filePath = QDir(settings.dataDir).filePath(QStringLiteral("remote-config.json"));
    // Must follow the file path above, which still reads dataDir from the settings moved away
    // here.
    core->settings = std::move(settings);
    core->http = http ? std::move(http) : std::shared_ptr<HttpClient>(HttpClient::create());
    try {
      QCoro::Task<> activating = withTimeout(activateStored(core), core->settings.activationLimit);
      co_await std::move(activating);
    } catch (const TimeoutError&) {
      // Carry on with the defaults; the values may still become active when the read ends.
    }
    auto switches = std::make_shared<FirebaseRemoteSwitches>(core);
    if (core->settings.fetchWhen) {
      // The scheduled callback holds the Core weakly: if the switches are gone before it runs,
      // nothing is fetched and the callback has kept nothing alive.
      std::weak_ptr<Core> weak = core;
      core->settings.fetchWhen([weak] {
        if (auto c = weak.lock()) fetchAndActivate(c);
      });
    } else {
      // Not awaited, so start() returns while requests are under way; the coroutine's own copy of
      // the pointer keeps the Core alive until it ends.
      fetchAndActivate(core);
    }
    co_return switches;
  } catch (...) {
    debugLog(QStringLiteral("[remote config] did not start: ") + errorText(std::current_exception()));
  }
  co_return std::make_shared<DefaultRemoteConfig>();
}

// The Core must not be null: the destructor and the accessors use it unchecked.
FirebaseRemoteSwitches::FirebaseRemoteSwitches(std::shared_ptr<Core> core) : core_(std::move(core)) {}

FirebaseRemoteSwitches::~FirebaseRemoteSwitches() { core_->stop.abort(); }

bool FirebaseRemoteSwitches::flag(const QString& key) const {
  // A remote value wins even when it is not a recognised word: "0" or "maybe" for
  // discover_button_enabled turns it off although its default is true.
  if (auto it = core_->active.constFind(key); it != core_->active.constEnd()) return remoteValueAsBool(*it);
  return remoteConfigDefaults().value(key, false);
}

Broadcast<QSet<QString>>& FirebaseRemoteSwitches::updates() { return core_->updates; }

QCoro::Task<> FirebaseRemoteSwitches::fetchDone() const { co_await core_->fetchEnded.future(); }

}  // namespace vemba
