/*
 * Runs a reconnect loop around a server-sent event stream. start() launches run(), which calls
 * attempt() again and again with pauses between; attempt() opens the request, sorts out refusals,
 * then passes chunks through the frame parser and decoder to handleEvent(), which moves lastSeq_
 * and calls the owner's callbacks. The next request carries lastSeq_, so the server can replay
 * what was missed. The coroutines share the object's fields, so after a wait they check a lifetime
 * guard before touching them, and a generation number to learn whether a newer call has replaced
 * them.
 */
#include "core/network/events_connection.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>

#include "core/async/fire_and_log.h"
#include "core/async/time_limit.h"
#include "core/network/api_client.h"
#include "core/network/frame_decoding.h"
#include "core/network/http_client.h"
#include "core/network/sse_frame_parser.h"
#include "core/utils/debug_log.h"
#include "core/utils/json_helpers.h"

#include <QRandomGenerator>

namespace vemba {

namespace {

// The frame decoded, on a worker when it is long; nullopt for an unreadable one.
QCoro::Task<std::optional<AppEvent>> readFrame(QByteArray data) {
  // A decoding error ends here, so one bad frame is skipped and the stream goes on.
  try {
    co_return co_await decodeFrame(std::move(data));
  } catch (const std::exception& error) {
    debugLog(QStringLiteral("[events] unreadable frame: ") + QString::fromUtf8(error.what()));
  }
  co_return std::nullopt;
}

// The body of a refused request, as far as it arrives within `pause` per chunk; a broken body gives
// what came before the break.
QCoro::Task<QByteArray> readBody(HttpStream* stream, Duration pause) {
  QByteArray body;
  try {
    while (auto chunk = co_await stream->nextWithin(pause)) {
      body += *chunk;
      // Tested after the append, so the result can exceed 64 KiB by part of the last chunk.
      if (body.size() > 64 * 1024) break;  // an error body is small; never buffer a stream
    }
  } catch (const std::exception&) {
  }
  co_return body;
}

// Parses with exceptions off: broken JSON gives a discarded value, which is not an object and so
// ends as nullopt like any other unexpected shape.
std::optional<QString> errorCodeOf(const QByteArray& body) {
  const Json json = Json::parse(body.begin(), body.end(), nullptr, false);
  if (!json.is_object()) return std::nullopt;
  auto error = json.find("error");
  if (error == json.end() || !error->is_object()) return std::nullopt;
  return readStringOrNull(*error, "code");
}

double systemRandom() { return QRandomGenerator::global()->generateDouble(); }

}  // namespace

QString toString(EventsStatus status) {
  switch (status) {
    case EventsStatus::connecting: return QStringLiteral("EventsStatus.connecting");
    case EventsStatus::connected: return QStringLiteral("EventsStatus.connected");
    case EventsStatus::reconnecting: return QStringLiteral("EventsStatus.reconnecting");
    case EventsStatus::stopped: return QStringLiteral("EventsStatus.stopped");
  }
  return {};
}

// Reads the middle of the three dot-separated parts as base64url JSON. "exp" is in seconds, so
// 1700000000 becomes 1700000000000 ms. The range test comes before the cast because converting a
// non-finite or oversized double to an integer is undefined.
std::optional<QDateTime> tokenExpiry(const QString& token) {
  const QStringList parts = token.split(u'.');
  if (parts.size() != 3) return std::nullopt;
  const auto decoded = QByteArray::fromBase64Encoding(
      parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  const QByteArray& payload = *decoded;
  if (!QByteArrayView(payload).isValidUtf8()) return std::nullopt;
  const Json json = Json::parse(payload.begin(), payload.end(), nullptr, false);
  if (!json.is_object()) return std::nullopt;
  auto exp = json.find("exp");
  if (exp == json.end() || !exp->is_number()) return std::nullopt;
  const double ms = exp->get<double>() * 1000.0;
  if (!std::isfinite(ms) || std::abs(ms) > 8.64e15) return std::nullopt;
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), Qt::UTC);
}

// Doubles the base for each failure after the first, caps it, then adds up to 30% jitter on top of
// the cap. With the defaults, 4 failures give 1000 << 3 = 8000 ms; 6 give 32000, cut to 30000, and
// a random of 0.5 makes that 34500. The shift stops at 10, so a long run of failures cannot
// overflow it, and a count below 1 is taken as 1.
Duration EventsConnection::backoffDelay(int failures, double random, Duration base, Duration cap) {
  const int shift = std::min(std::max(failures, 1) - 1, 10);
  const Duration step = std::min(Duration(base.count() << shift), cap);
  return step + Duration(static_cast<qint64>(static_cast<double>(step.count()) * random * 0.3));
}

EventsConnection::EventsConnection(std::shared_ptr<ApiClient> api, Callbacks callbacks, Limits limits, Random random)
    : api_(std::move(api)),
      callbacks_(std::move(callbacks)),
      limits_(limits),
      random_(random ? std::move(random) : Random(systemRandom)) {}

// The lifetime ends first, so a coroutine that resumes because of hangUp() or wake() finds its
// guard false and returns without touching the object.
EventsConnection::~EventsConnection() {
  lifetime_.end();
  running_ = false;
  hangUp();
  wake();
}

// The new generation number retires an older loop that is still suspended after a stop(): when it
// resumes it sees the mismatch and ends, so two loops never go on side by side.
void EventsConnection::start() {
  if (running_) return;
  running_ = true;
  fireAndLog(run(++loopGeneration_), QStringLiteral("[events] connect loop failed"));
}

// Raising resumeGeneration_ keeps a resume() that is still waiting for its token from starting the
// connection again afterwards.
void EventsConnection::stop() {
  ++resumeGeneration_;
  running_ = false;
  hangUp();
  current_.reset();
  wake();
  setStatus(EventsStatus::stopped);
}

// The loop may be in either of two places: skipBackoff_ serves an attempt under way, whose
// following pause is then left out, and wake() ends a pause already begun.
void EventsConnection::reconnectNow() {
  if (!running_) return;
  failures_ = 0;
  skipBackoff_ = true;
  hangUp();
  wake();
}

// Only the latest of several overlapping calls reconnects. The client and the wait are copied to
// locals because the object may be destroyed while the token is fetched.
QCoro::Task<> EventsConnection::resume() {
  if (rejection_) co_return;
  auto alive = lifetime_.guard();
  const quint64 generation = ++resumeGeneration_;
  const std::shared_ptr<ApiClient> api = api_;
  const Duration wait = limits_.refreshWait;
  const std::optional<QString> token = co_await api->token(false);
  if (!alive) co_return;
  if (token) {
    const auto expiry = tokenExpiry(*token);
    // With the default margin of 300000 ms a token with four minutes left (240000) is refreshed;
    // an expired one gives a negative difference and is refreshed too.
    if (expiry && Clock::current().now().msecsTo(*expiry) < limits_.expiryMargin.count()) {
      try {
        // A refresh that takes too long is given up and the reconnect goes ahead without its
        // result.
        co_await withTimeout(api->token(true), wait);
      } catch (const TimeoutError&) {
      }
      if (!alive) co_return;
    }
  }
  if (generation != resumeGeneration_ || rejection_) co_return;
  if (running_) {
    reconnectNow();
  } else {
    failures_ = 0;
    start();
  }
}

QCoro::Task<> EventsConnection::run(quint64 generation) {
  auto alive = lifetime_.guard();
  while (running_ && generation == loopGeneration_) {
    setStatus(hasConnected_ ? EventsStatus::reconnecting : EventsStatus::connecting);
    // Cleared before the attempt, so finding it set afterwards means that reconnectNow() was
    // called meanwhile.
    skipBackoff_ = false;
    bool good = false;
    try {
      good = co_await attempt(generation);
    } catch (...) {
      if (!alive) co_return;
      debugLog(QStringLiteral("[events] connection error: ") + errorText(std::current_exception()));
    }
    if (!alive || !running_ || generation != loopGeneration_) co_return;
    // A stream that was good and then ended is retried after the plain base delay, without jitter;
    // the delay grows only over failures in a row.
    failures_ = good ? 0 : failures_ + 1;
    setStatus(EventsStatus::reconnecting);
    if (skipBackoff_) continue;
    const Duration delay =
        good ? limits_.backoffBase : backoffDelay(failures_, random_(), limits_.backoffBase, limits_.backoffCap);
    co_await pause(delay);
    if (!alive) co_return;
  }
}

// Ends when the timer fires or wake() is called, whichever comes first. Nothing after the wait
// touches the object, which may be gone by then; run() checks that.
QCoro::Task<> EventsConnection::pause(Duration delay) {
  Completer<> woken;
  wake_ = woken;
  TimerHandle timer = Clock::current().startTimer(delay, [woken]() mutable { woken.complete(); });
  co_await woken.future();
  timer.cancel();
}

QCoro::Task<bool> EventsConnection::attempt(quint64 generation) {
  auto alive = lifetime_.guard();
  std::shared_ptr<HttpClient> http = HttpClient::create();
  current_ = http;
  // The attempt's client is closed however the attempt ends, so an aborted stream never lingers.
  struct CloseOnExit {
    EventsConnection* self;
    Lifetime::Guard alive;
    std::shared_ptr<HttpClient> http;
    ~CloseOnExit() {
      http->close();
      // A newer attempt may have put its own client in current_, which must stay reachable for
      // hangUp().
      if (alive && self->current_ == http) self->current_.reset();
    }
  } cleanup{this, alive, http};

  const std::shared_ptr<ApiClient> api = api_;
  const Limits limits = limits_;
  // Taken and cleared in one step, so a 401 forces a refresh for a single attempt.
  const bool force = std::exchange(forceRefresh_, false);
  const HttpHeaders auth = co_await api->authHeaders(force);
  if (!alive) co_return false;
  if (!running_ || generation != loopGeneration_) co_return true;
  const bool hadToken = !headerValue(auth, "Authorization").isEmpty();

  HttpRequest request;
  request.url = api->uri(QStringLiteral("/v1/events"),
                         lastSeq_ ? ApiQuery{{QStringLiteral("since"), QString::number(*lastSeq_)}} : ApiQuery{});
  // Remembered for handleEvent(), which must know how this request was made even after lastSeq_
  // has moved.
  sentSince_ = lastSeq_.has_value();
  request.headers = auth;
  request.headers.emplaceBack("Accept", "text/event-stream");
  request.headers.emplaceBack("Cache-Control", "no-cache");
  request.headTimeout = limits.connectTimeout;
  const std::unique_ptr<HttpStream> stream = co_await http->open(request);
  if (!alive) co_return false;

  const int status = stream->status();
  // The first 401 makes the next attempt ask for a fresh token; a second one, with no 200 in
  // between, rejects the session. A request that carried no token is never grounds for rejection,
  // it just keeps backing off.
  if (status == 401) {
    co_await readBody(stream.get(), limits.connectTimeout);
    if (!alive) co_return false;
    if (!refreshedAfter401_ || !hadToken) {
      forceRefresh_ = true;
      refreshedAfter401_ = true;
    } else {
      reject(SessionRejection::unauthorized);
    }
    co_return false;
  }
  // Only the two known codes end the session. A 403 with another code or an unreadable body counts
  // as an ordinary failure and is retried.
  if (status == 403) {
    const QByteArray body = co_await readBody(stream.get(), limits.connectTimeout);
    if (!alive) co_return false;
    const auto code = errorCodeOf(body);
    if (code == u"waitlisted")
      reject(SessionRejection::waitlisted);
    else if (code == u"account_disabled")
      reject(SessionRejection::disabled);
    co_return false;
  }
  if (status != 200) {
    co_await readBody(stream.get(), limits.connectTimeout);
    co_return false;
  }
  if (!running_ || generation != loopGeneration_) co_return true;

  refreshedAfter401_ = false;
  setStatus(EventsStatus::connected);
  // Read before hasConnected_ is set, so onReady gets false on the first connection and true on
  // later ones.
  resumed_ = hasConnected_;
  hasConnected_ = true;
  // A borrowed pointer that lets hangUp() cancel the read; the stream belongs to this coroutine,
  // so the pointer is cleared below before the stream is destroyed.
  currentStream_ = stream.get();

  // Only a stream that said "ready" counts as good: a proxy that answers 200 and closes, or a body
  // of garbage, backs off like any other failure instead of being retried every second.
  bool ready = false;
  SseFrameParser parser;
  std::vector<SseFrame> frames;
  try {
    while (true) {
      const auto chunk = co_await stream->nextWithin(limits.silence);
      if (!alive) co_return false;
      if (!chunk) break;
      frames.clear();
      // Frames are collected first because the parser's callback is a plain function and cannot
      // wait for the decoder.
      parser.feed(*chunk, [&](SseFrame&& frame) { frames.push_back(std::move(frame)); });
      // In order: the frames after a long one wait while it is decoded elsewhere.
      for (SseFrame& frame : frames) {
        const std::optional<AppEvent> event = co_await readFrame(std::move(frame.data));
        if (!alive) co_return false;
        if (event && handleEvent(*event)) ready = true;
        // The handler just called may have destroyed the connection.
        if (!alive) co_return false;
      }
      if (!running_ || generation != loopGeneration_) break;
    }
  } catch (const TransportError& error) {
    // An error after "ready" leaves `ready` true, so a good stream that falls silent or breaks is
    // still not counted as a failure.
    if (!alive) co_return false;
    if (error.kind() == TransportErrorKind::timeout)
      debugLog(QStringLiteral("[events] %1s of silence").arg(limits.silence.count() / 1000.0));
  } catch (const std::exception& error) {
    if (!alive) co_return false;
    debugLog(QStringLiteral("[events] stream error: ") + QString::fromUtf8(error.what()));
  }
  if (currentStream_ == stream.get()) currentStream_ = nullptr;
  co_return ready;
}

bool EventsConnection::handleEvent(const AppEvent& event) {
  if (event.type == u"ready") {
    const bool resync = event.data.boolean("resync");
    // The head is where a fresh stream starts. A stream resumed from lastSeq replays up to the head
    // after this frame: jumping ahead now would lose that replay if the stream broke midway, so
    // there the events themselves move lastSeq (unless the server gave up on replaying: resync).
    if (!sentSince_ || resync) lastSeq_ = std::max<qint64>(lastSeq_.value_or(0), event.data.integer("head"));
    try {
      if (callbacks_.onReady) callbacks_.onReady(resumed_, resync);
    } catch (...) {
      debugLog(QStringLiteral("[events] ready handler failed: ") + errorText(std::current_exception()));
    }
    return true;
  }
  // Every event is handed on, a repeated or older one too: the handlers apply them idempotently.
  if (event.seq > lastSeq_.value_or(0)) lastSeq_ = event.seq;
  // lastSeq_ has already moved, so an event whose handler throws is logged and not asked for again
  // on reconnecting.
  try {
    if (callbacks_.onEvent) callbacks_.onEvent(event);
  } catch (...) {
    debugLog(QStringLiteral("[events] handler failed for %1: %2").arg(event.type, errorText(std::current_exception())));
  }
  return false;
}

// rejection_ is set before the status callback runs, so a listener can already read the reason.
// From then on resume() does nothing, and run() ends once the attempt returns.
void EventsConnection::reject(SessionRejection rejection) {
  debugLog(QStringLiteral("[events] session refused (%1); stopping").arg(toString(rejection)));
  rejection_ = rejection;
  running_ = false;
  setStatus(EventsStatus::stopped);
  api_->reportRejection(rejection);
}

void EventsConnection::hangUp() {
  if (currentStream_) {
    // The field is emptied before cancel(), so a nested call cannot cancel the same stream twice.
    HttpStream* stream = std::exchange(currentStream_, nullptr);
    stream->cancel();
  }
  if (current_) current_->close();
}

void EventsConnection::wake() {
  // Emptied before completing, so a pause begun as a result keeps its own completer.
  if (wake_) std::exchange(wake_, std::nullopt)->complete();
}

void EventsConnection::setStatus(EventsStatus status) {
  if (status == status_) return;
  status_ = status;
  if (callbacks_.onStatus) callbacks_.onStatus(status);
}

}  // namespace vemba
