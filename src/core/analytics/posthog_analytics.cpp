/*
 * Turns analytics calls into JSON events in a disk-backed queue and posts the queue in batches
 * from a single background drain. A call runs inside quietly(), goes through enqueue() and leaves
 * a timer behind; the timer starts sendAll(), which removes a batch once the service has accepted
 * or refused it and backs off otherwise. The object, the drain and the callbacks share one Core:
 * the drain owns it, while timers and subscriptions hold it weakly. Aborting `sending` is final,
 * so flushing has to come before it.
 */
#include "core/analytics/posthog_analytics.h"

#include <QDir>
#include <QEventLoop>
#include <QUrl>
#include <QUuid>

#include <functional>

#include "core/analytics/analytics_queue.h"
#include "core/analytics/no_analytics.h"
#include "core/async/completer.h"
#include "core/async/fire_and_log.h"
#include "core/async/time_limit.h"
#include "core/utils/debug_log.h"
#include "core/utils/json_helpers.h"

namespace vemba {

struct PostHogAnalytics::Core {
  PostHogSettings settings;
  std::shared_ptr<HttpClient> http;
  AnalyticsQueue queue;
  QUrl batchUrl;
  TimerHandle timer;
  // Set while sendAll() runs, which makes it both the mark of a drain under way and the thing
  // flush() waits for.
  std::optional<Future<>> drain;
  // Stops the drain's request under way: the analytics object is gone or the app is quitting.
  AbortController sending;
  int failures = 0;
  std::optional<Broadcast<AppLifecycleState>::Subscription> lifecycle;
  bool backgrounded = false;
  // No batch is scheduled until the first send is released (PostHogSettings::firstSendWhen).
  bool held = false;

  // The queue takes its cap from the settings member, as `s` has been moved from by then; settings
  // must stay declared before queue.
  Core(PostHogSettings s, std::shared_ptr<HttpClient> h, QString queuePath, QUrl url)
      : settings(std::move(s)),
        http(std::move(h)),
        queue(std::move(queuePath), settings.queueCap),
        batchUrl(std::move(url)) {}
};

namespace {

using CorePtr = std::shared_ptr<PostHogAnalytics::Core>;

// Every operation runs inside this: a failure is one debug line and never reaches the caller.
// Plain, not a coroutine: the work is done before the operation's task first suspends.
void quietly(const QString& label, const std::function<void()>& action) {
  try {
    action();
  } catch (...) {
    debugLog(QStringLiteral("[analytics] ") + label + QStringLiteral(" failed: ") +
             errorText(std::current_exception()));
  }
}

bool retryable(int status) { return status == 408 || status == 429 || status >= 500; }

void startDrain(const CorePtr& core);

void scheduleSend(const CorePtr& core) {
  // A hold ends with its own call to this function, and a running drain keeps reading the queue
  // until it is empty. A timer already running is left alone, so a new event cannot cut a back-off
  // short.
  if (core->held || core->drain || core->timer.isActive()) return;
  // With a batchSize of 50, 50 queued events go out without delay and 49 wait the full batchDelay.
  const Duration delay = core->queue.size() >= core->settings.batchSize ? Duration(0) : core->settings.batchDelay;
  std::weak_ptr<PostHogAnalytics::Core> weak = core;
  core->timer = Clock::current().startTimer(delay, [weak] {
    if (auto c = weak.lock()) startDrain(c);
  });
}

void backOff(const CorePtr& core, const QString& reason) {
  ++core->failures;
  // Doubles per failure in a row: with 5 s and a 5 min limit the waits are 5, 10, 20, 40, 80, 160
  // and then 300 s, as 320 is cut down. The loop stops at the limit, so a long outage cannot
  // overflow the delay.
  Duration delay = core->settings.firstBackoff;
  for (int i = 1; i < core->failures && delay < core->settings.maxBackoff; ++i) delay *= 2;
  delay = std::min(delay, core->settings.maxBackoff);
  debugLog(QStringLiteral("[analytics] send failed: ") + reason +
           QStringLiteral("; retrying in %1 s").arg(delay.count() / 1000.0));
  std::weak_ptr<PostHogAnalytics::Core> weak = core;
  core->timer = Clock::current().startTimer(delay, [weak] {
    if (auto c = weak.lock()) startDrain(c);
  });
}

// Sends batches until the queue is empty or a send fails. Holds the core: the queue is saved as
// each batch is acknowledged, so an abandoned drain loses nothing.
QCoro::Task<> sendAll(CorePtr core, Completer<> done) {
  // After a failure either backOff() has set the timer or sending was aborted, so the last line
  // must not schedule again.
  bool failed = false;
  while (!core->queue.isEmpty()) {
    const QList<Json> events = core->queue.front(core->settings.batchSize);
    Json batch = Json::array();
    for (const Json& e : events) batch.push_back(e);
    const Json body{{"api_key", core->settings.config.projectKey.toStdString()},
                    {"batch", std::move(batch)},
                    {"sent_at", iso(Clock::current().now()).toStdString()}};
    HttpRequest request;
    request.method = "POST";
    request.url = core->batchUrl;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = QByteArray::fromStdString(body.dump());
    request.headTimeout = core->settings.requestTimeout;
    request.bodyTimeout = core->settings.requestTimeout;
    request.abort = core->sending.signal();
    HttpResponse response;
    try {
      response = co_await core->http->send(std::move(request));
    } catch (...) {
      // An abandoned batch stays queued (it is saved on disk) for the next run.
      if (!isAborted(std::current_exception())) backOff(core, errorText(std::current_exception()));
      failed = true;
      break;
    }
    if (response.status >= 200 && response.status < 300) {
      core->failures = 0;
      core->queue.dropFront(static_cast<int>(events.size()));
    } else if (retryable(response.status)) {
      backOff(core, QStringLiteral("HTTP %1").arg(response.status));
      failed = true;
      break;
    } else {
      // The service will never take this batch: keeping it would block every later event.
      debugLog(QStringLiteral("[analytics] batch refused with HTTP %1: dropped %2 event(s)")
                   .arg(response.status)
                   .arg(events.size()));
      core->queue.dropFront(static_cast<int>(events.size()));
    }
  }
  // Cleared before the waiters resume and before scheduleSend(), which returns early while a drain
  // is set.
  core->drain.reset();
  done.complete();
  if (!failed && !core->queue.isEmpty()) scheduleSend(core);
}

// Does not look at `held` or at a pending back-off, which lets flush() send during both.
void startDrain(const CorePtr& core) {
  if (core->drain) return;
  core->timer.cancel();
  if (core->sending.aborted()) return;
  Completer<> done;
  // Set before the call: a QCoro task runs as soon as it is called and may finish there, and its
  // reset of drain would otherwise be overwritten with a finished one. Dropping the returned task
  // does not stop it.
  core->drain = done.future();
  sendAll(core, done);
}

// Takes the id as an argument because identify() builds its event under the new id before the
// queue has it. The timestamp and uuid are fixed here and stored with the event, so a resend
// carries the same ones.
Json baseEvent(const CorePtr& core, const QString& event, const QString& distinctId) {
  return Json{{"event", event.toStdString()},
              {"distinct_id", distinctId.toStdString()},
              {"timestamp", iso(Clock::current().now()).toStdString()},
              {"uuid", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()}};
  Q_UNUSED(core);
}

void enqueue(const CorePtr& core, Json event) {
  core->queue.append(std::move(event));
  scheduleSend(core);
}

void enqueueEvent(const CorePtr& core, const QString& name, std::optional<Json> properties) {
  Json event = baseEvent(core, name, core->queue.distinctId());
  if (properties) {
    if (!properties->is_object()) throw std::invalid_argument("properties must be a JSON object");
    event["properties"] = std::move(*properties);
  }
  enqueue(core, std::move(event));
}

Json appProperties(const CorePtr& core) {
  return Json{{"version", core->settings.appVersion.toStdString()}, {"build", core->settings.appBuild.toStdString()}};
}

void captureOpened(const CorePtr& core, bool fromBackground) {
  Json properties = appProperties(core);
  properties["from_background"] = fromBackground;
  enqueueEvent(core, QStringLiteral("Application Opened"), std::move(properties));
}

// What the last run remembered tells an install from an update.
void captureLaunch(const CorePtr& core) {
  // With 1.0 build 7 remembered and build 8 running, this queues Updated with previous_build 7,
  // then Opened. With nothing remembered it queues Installed, then Opened; with no change, Opened
  // alone.
  const std::pair<QString, QString> now(core->settings.appVersion, core->settings.appBuild);
  const std::optional<std::pair<QString, QString>> last = core->queue.lastApp();
  if (!last) {
    enqueueEvent(core, QStringLiteral("Application Installed"), appProperties(core));
  } else if (*last != now) {
    Json properties = appProperties(core);
    properties["previous_version"] = last->first.toStdString();
    properties["previous_build"] = last->second.toStdString();
    enqueueEvent(core, QStringLiteral("Application Updated"), std::move(properties));
  }
  // An empty optional differs from any value, so the first run is stored too; an unchanged version
  // costs no write.
  if (last != now) core->queue.setLastApp(now.first, now.second);
  captureOpened(core, false);
}

}  // namespace

QCoro::Task<std::shared_ptr<Analytics>> PostHogAnalytics::start(PostHogSettings settings,
                                                                std::shared_ptr<HttpClient> http) {
  if (!settings.config.enabled()) co_return std::make_shared<NoAnalytics>();
  try {
    QUrl host(settings.config.host.trimmed());
    if (!host.isValid() || (host.scheme() != u"https" && host.scheme() != u"http") || host.host().isEmpty())
      throw std::invalid_argument("the analytics host is not an http(s) address");
    // The slash is added first so that the host's own path is kept: an empty path becomes /batch/,
    // and /ingest becomes /ingest/batch/.
    QString path = host.path();
    if (!path.endsWith(u'/')) path += u'/';
    host.setPath(path + QStringLiteral("batch/"));
    if (settings.dataDir.isEmpty() || !QDir().mkpath(settings.dataDir))
      throw std::runtime_error("the data folder cannot be created");
    if (!http) http = std::shared_ptr<HttpClient>(HttpClient::create());
    const QString queuePath = QDir(settings.dataDir).filePath(QStringLiteral("analytics-queue.json"));
    auto core = std::make_shared<Core>(std::move(settings), std::move(http), queuePath, host);
    if (core->settings.firstSendWhen) {
      core->held = true;
      core->queue.holdWrites();
      std::weak_ptr<Core> weak = core;
      core->settings.firstSendWhen([weak] {
        auto c = weak.lock();
        // A second release, or one after the core is gone, does nothing.
        if (!c || !c->held) return;
        c->held = false;
        c->queue.releaseWrites();
        if (!c->queue.isEmpty()) scheduleSend(c);
      });
    }
    if (core->settings.captureApplicationLifecycle)
      quietly(QStringLiteral("lifecycle"), [&core] { captureLaunch(core); });
    // Events left from the last run go out with the first batch.
    if (!core->queue.isEmpty()) scheduleSend(core);
    co_return std::make_shared<PostHogAnalytics>(std::move(core));
  } catch (...) {
    debugLog(QStringLiteral("[analytics] setup failed, reporting nothing: ") + errorText(std::current_exception()));
  }
  co_return std::make_shared<NoAnalytics>();
}

PostHogAnalytics::PostHogAnalytics(std::shared_ptr<Core> core) : core_(std::move(core)) {}

// The drain holds the core, and with it the transport: ending its request lets both go with this object
// instead of running on past the app's objects (or the process's last moments).
PostHogAnalytics::~PostHogAnalytics() {
  // A drain still suspended keeps the core alive, so the weak pointers in the timer and the
  // subscription would go on working unless both are cancelled here.
  core_->timer.cancel();
  core_->sending.abort();
  if (core_->lifecycle) core_->lifecycle->cancel();
}

void PostHogAnalytics::followLifecycle(const std::shared_ptr<AppLifecycle>& lifecycle) {
  if (!lifecycle || !core_->settings.captureApplicationLifecycle) return;
  std::weak_ptr<Core> weak = core_;
  core_->lifecycle = lifecycle->changes().listen([weak](const AppLifecycleState& state) {
    auto core = weak.lock();
    if (!core) return;
    // Losing focus to another window is not leaving the app; minimised or hidden is.
    const bool away = state == AppLifecycleState::hidden || state == AppLifecycleState::paused;
    // The flag pairs the events: hidden, paused, resumed gives one Backgrounded and one Opened,
    // and a resumed with no leaving before it gives none.
    if (away && !core->backgrounded) {
      core->backgrounded = true;
      quietly(QStringLiteral("lifecycle"),
              [&core] { enqueueEvent(core, QStringLiteral("Application Backgrounded"), std::nullopt); });
    } else if (state == AppLifecycleState::resumed && core->backgrounded) {
      core->backgrounded = false;
      quietly(QStringLiteral("lifecycle"), [&core] { captureOpened(core, true); });
    }
  });
}

QCoro::Task<> PostHogAnalytics::capture(QString event, std::optional<Json> properties) {
  // The event takes the id in force now; a later identify() or reset() does not change events
  // already queued.
  quietly(QStringLiteral("capture ") + event,
          [core = core_, event, properties]() mutable { enqueueEvent(core, event, std::move(properties)); });
  co_return;
}

QCoro::Task<> PostHogAnalytics::identify(QString userId, std::optional<Json> setOnce, std::optional<Json> set) {
  quietly(QStringLiteral("identify"), [core = core_, userId, setOnce, set] {
    // Stops here with identity and queue untouched; setIdentity() would take an empty id for a
    // sign-out.
    if (userId.isEmpty()) throw std::invalid_argument("empty user id");
    Json properties = Json::object();
    // Read before setIdentity() replaces it. After anonymous id a1, identify(u7) sends distinct id
    // u7 with $anon_distinct_id a1, which links the two; a repeat with u7 sends no link, as the
    // queue is no longer anonymous.
    if (core->queue.anonymous() && core->queue.distinctId() != userId)
      properties["$anon_distinct_id"] = core->queue.distinctId().toStdString();
    if (set && !set->empty()) properties["$set"] = *set;
    if (setOnce && !setOnce->empty()) properties["$set_once"] = *setOnce;
    Json event = baseEvent(core, QStringLiteral("$identify"), userId);
    event["properties"] = std::move(properties);
    core->queue.setIdentity(userId, false);
    enqueue(core, std::move(event));
  });
  co_return;
}

QCoro::Task<> PostHogAnalytics::setPersonProperties(Json properties) {
  quietly(QStringLiteral("set person properties"), [core = core_, properties] {
    enqueueEvent(core, QStringLiteral("$set"), Json{{"$set", properties}});
  });
  co_return;
}

QCoro::Task<> PostHogAnalytics::reset() {
  // The empty id makes the queue draw a new random one, so the next user is not tied to the last.
  // No event is sent.
  quietly(QStringLiteral("reset"), [core = core_] { core->queue.setIdentity(QString(), true); });
  co_return;
}

QCoro::Task<> PostHogAnalytics::pushOpened(std::optional<QString> title, std::optional<QString> body, Json data) {
  quietly(QStringLiteral("push opened"), [core = core_, title, body, data] {
    Json properties = Json::object();
    if (title) properties["title"] = title->toStdString();
    if (body) properties["body"] = body->toStdString();
    if (data.is_object() && !data.empty()) properties["data"] = data;
    enqueueEvent(core, QStringLiteral("push_opened"), std::move(properties));
  });
  co_return;
}

QCoro::Task<> PostHogAnalytics::forgetPushToken() {
  // This desktop build registers no push token with the service: there is nothing to forget.
  quietly(QStringLiteral("forget push token"), [] {});
  co_return;
}

QCoro::Task<> PostHogAnalytics::captureException(QString type, QString message, bool handled) {
  quietly(QStringLiteral("exception"), [core = core_, type, message, handled] {
    Json entry{{"type", type.toStdString()},
               {"value", message.toStdString()},
               {"mechanism", {{"handled", handled}, {"synthetic", false}}}};
    enqueueEvent(core, QStringLiteral("$exception"),
                 Json{{"$exception_list", Json::array({entry})}, {"$exception_level", "error"}});
  });
  co_return;
}

QCoro::Task<> PostHogAnalytics::flush(Duration limit) {
  // The local copy keeps the core alive across the waits, even if this object goes meanwhile.
  CorePtr core = core_;
  if (core->queue.isEmpty() && !core->drain) co_return;
  // Does nothing if a drain is running, and flush() then waits for that one. With no drain
  // afterwards, sending was aborted or the drain has already ended.
  startDrain(core);
  if (!core->drain) co_return;
  try {
    QCoro::Task<> draining = withTimeout(core->drain->task(), limit);
    co_await std::move(draining);
  } catch (const TimeoutError&) {
    debugLog(QStringLiteral("[analytics] %1 event(s) left for the next run").arg(core->queue.size()));
  }
}

QCoro::Task<> PostHogAnalytics::flushForQuit() {
  CorePtr core = core_;
  QCoro::Task<> flushing = flush(core->settings.quitFlushLimit);
  co_await std::move(flushing);
  // A failed flush may have left a back-off timer. The abort comes after the flush, as no drain
  // can start once it is done.
  core->timer.cancel();
  core->sending.abort();
  // The aborted request ends at once; waiting for it leaves nothing under way once this returns.
  if (core->drain) {
    QCoro::Task<> ending = core->drain->task();
    co_await std::move(ending);
  }
}

void PostHogAnalytics::flushBeforeQuit() {
  if (core_->queue.isEmpty() && !core_->drain) return;
  QEventLoop loop;
  auto run = [](PostHogAnalytics* self, QEventLoop& l) -> QCoro::Task<> {
    QCoro::Task<> flushing = self->flushForQuit();
    co_await std::move(flushing);
    l.quit();
  };
  auto task = run(this, loop);
  // A task that finished at once has already called quit(), which has no effect before exec();
  // entering the loop then would block for good.
  if (!task.isReady()) loop.exec();
}

int PostHogAnalytics::queuedCount() const { return core_->queue.size(); }

// A copy, as identify() and reset() replace the stored id.
QString PostHogAnalytics::distinctId() const { return core_->queue.distinctId(); }

}  // namespace vemba
