/*
 * Answers requests from a script instead of a network. Each request is logged and matched to a
 * handler by method and path; the Reply it gives becomes a list of timed steps that drive an
 * HttpExchange, from which the caller's response or stream is made. Playback begins in a
 * microtask, after the caller has been handed its task. The fake and the clients made from it
 * share one core holding scripts, logs and live requests, and an owner number, 0 for the fake
 * itself, keeps their closing apart.
 */
#include "support/fake_http_client.h"

#include <algorithm>

#include "core/async/clock.h"
#include "core/async/scheduler.h"
#include "core/network/http_exchange.h"

namespace vemba {
namespace {

// The port shows only when the URL names one: host `api` with port 8080 gives `api:8080`, without
// a port just `api`.
QString peerOf(const QUrl& url) {
  return url.port() < 0 ? url.host() : QStringLiteral("%1:%2").arg(url.host()).arg(url.port());
}

// The same wording as the real client, so tests that look at messages see what users' logs would.
TransportError failure(TransportErrorKind kind, const QString& message, const QUrl& url) {
  if (!message.isEmpty()) return {kind, message};
  using K = TransportErrorKind;
  switch (kind) {
    case K::timeout: return {kind, QStringLiteral("Timed out talking to %1").arg(peerOf(url))};
    case K::connectionRefused: return {kind, QStringLiteral("Connection refused (%1)").arg(peerOf(url))};
    case K::hostLookupFailed: return {kind, QStringLiteral("Failed host lookup: '%1'").arg(url.host())};
    case K::networkUnreachable: return {kind, QStringLiteral("Network is unreachable")};
    case K::tls: return {kind, QStringLiteral("TLS handshake with %1 failed").arg(peerOf(url))};
    case K::tooLarge: return {kind, QStringLiteral("The reply from %1 is too large").arg(peerOf(url))};
    case K::refusedRedirect: return {kind, QStringLiteral("Redirect from %1 refused").arg(peerOf(url))};
    case K::other: break;
  }
  return {kind, QStringLiteral("Connection reset by peer")};
}

// Plays one scripted reply into its exchange, step by step on the clock.
struct Playback {
  // Weak, because the exchange's abort callback owns the playback; a strong pointer back would
  // keep both alive forever.
  std::weak_ptr<HttpExchange> exchange;
  TimerHandle timer;
  bool stopped = false;
};

}  // namespace

struct FakeHttpClient::Core {
  struct Live {
    // Weak, so that this list does not keep an exchange alive once its caller has dropped it.
    std::weak_ptr<HttpExchange> exchange;
    int owner = 0;
    bool streamed = false;
    bool held = false;
    QUrl url;
  };

  // Keyed by upper-case method, a space and the path, such as `GET /v1/me`.
  QHash<QByteArray, Handler> scripts;
  QList<HttpRequest> requests;
  QList<QDateTime> requestTimes;
  QList<Live> live;
  int clientsMade = 0;
  int closes = 0;

  std::shared_ptr<HttpExchange> start(HttpRequest request, bool streamed, int owner);
  // Fails what `owner` has under way; close() also counts the call.
  void abort(int owner);
  void close(int owner) {
    ++closes;
    abort(owner);
  }
  const Live* newestHeld() const;
  // Entries are not removed when an exchange ends, so whoever counts or adds calls this first.
  void prune() {
    live.removeIf([](const Live& l) {
      const auto ex = l.exchange.lock();
      return !ex || ex->done();
    });
  }
};

namespace {

using Step = std::function<void(HttpExchange&)>;

// Runs the steps in order; each first waits its delay (none: runs at once, in the same turn).
void play(std::shared_ptr<Playback> playback, std::shared_ptr<QList<std::pair<FakeHttpClient::Duration, Step>>> steps,
          qsizetype index, bool waited) {
  while (index < steps->size() && !playback->stopped) {
    const auto& [delay, step] = (*steps)[index];
    // `waited` is true just for the step whose timer has fired, so its delay is not started a
    // second time; the steps after it wait their own.
    if (delay.count() > 0 && !waited) {
      // The playback holds the timer, so a strong capture here would form a cycle.
      std::weak_ptr<Playback> weak = playback;
      playback->timer = Clock::current().startTimer(delay, [weak, steps, index] {
        if (auto p = weak.lock()) play(p, steps, index, true);
      });
      return;
    }
    waited = false;
    // Held for the length of the step, which may lead the caller to drop its own reference.
    auto ex = playback->exchange.lock();
    if (!ex) return;
    step(*ex);
    ++index;
  }
}

}  // namespace

std::shared_ptr<HttpExchange> FakeHttpClient::Core::start(HttpRequest request, bool streamed, int owner) {
  prune();
  if (request.abort.aborted()) {
    // Never sent, so not recorded.
    return std::make_shared<HttpExchange>(HttpExchange::Options{.streamed = streamed,
                                                                .headTimeout = {},
                                                                .bodyTimeout = {},
                                                                .peer = peerOf(request.url),
                                                                .abort = request.abort});
  }
  requests.append(request);
  requestTimes.append(Clock::current().now());

  Reply reply;
  auto it = scripts.constFind(request.method.toUpper() + ' ' + request.url.path().toUtf8());
  if (it == scripts.constEnd()) {
    const QByteArray head = request.method.toUpper() + ' ';
    const QByteArray path = request.url.path().toUtf8();
    for (auto s = scripts.constBegin(); s != scripts.constEnd(); ++s) {
      const QByteArray& key = s.key();
      // The longest such prefix wins.
      if (key.endsWith('*') && key.startsWith(head) && path.startsWith(key.mid(head.size(), key.size() - head.size() - 1)) &&
          (it == scripts.constEnd() || key.size() > it.key().size()))
        it = s;
    }
  }
  if (it != scripts.constEnd()) {
    // The handler runs at once and after the logging, so it finds its own request in requests().
    reply = (*it)(request);
  } else {
    reply = Reply::json({{"error", {{"code", "not_found"}, {"message", "No scripted reply for this request"}}}}, 404);
  }

  auto ex = std::make_shared<HttpExchange>(HttpExchange::Options{
      .streamed = streamed,
      .headTimeout = request.headTimeout,
      .bodyTimeout = request.bodyTimeout,
      .peer = peerOf(request.url),
      .abort = request.abort,
      .maxBodyBytes = request.maxBodyBytes,
  });
  live.append({ex, owner, streamed, reply.holdOpen_, request.url});

  auto steps = std::make_shared<QList<std::pair<Duration, Step>>>();
  const QUrl url = request.url;
  if (reply.headFailure_) {
    const auto e = failure(reply.headFailure_->kind(), reply.headFailure_->message(), url);
    steps->append({reply.delay_, [e](HttpExchange& x) { x.fail(e); }});
  } else if (!reply.never_) {
    // A reply scripted with never() skips this branch and gets no steps at all, which leaves the
    // exchange waiting for its deadline or an abort.
    HttpHeaders headers = reply.headers_;
    if (reply.fixedLength_ && headerValue(headers, "Content-Length").isNull()) {
      // Chunks of 5 and 7 bytes declare 12; with no chunks it is 0.
      qsizetype length = 0;
      for (const auto& c : reply.chunks_) length += c.bytes.size();
      headers.append({"Content-Length", QByteArray::number(length)});
    }
    steps->append(
        {reply.delay_, [s = reply.status_, h = std::move(headers)](HttpExchange& x) { x.headArrived(s, h); }});
    // The body delay is spent on the first step after the head. With bodyDelay 100 and chunks
    // after 0 and 50 ms, they arrive 100 and 150 ms after the head; without chunks it comes before
    // the failure or the end.
    Duration wait = reply.bodyDelay_;
    for (const auto& c : reply.chunks_) {
      steps->append({wait + c.after, [b = c.bytes](HttpExchange& x) { x.bodyArrived(b); }});
      wait = Duration{0};
    }
    // A scripted body failure wins over holdOpen(); with holdOpen() alone no ending step is added.
    if (reply.bodyFailure_) {
      const auto e = failure(reply.bodyFailure_->kind(), reply.bodyFailure_->message(), url);
      steps->append({wait + reply.bodyFailureAfter_, [e](HttpExchange& x) { x.fail(e); }});
    } else if (!reply.holdOpen_) {
      steps->append({wait, [](HttpExchange& x) { x.finish(); }});
    }
  }

  auto playback = std::make_shared<Playback>();
  playback->exchange = ex;
  // The exchange owns its playback; ending it early stops what is still to come.
  ex->setOnAbort([playback] {
    // Cancelling the timer stops a waiting step; the flag also stops a running loop and a
    // microtask that has not had its turn.
    playback->stopped = true;
    playback->timer.cancel();
  });
  // If the exchange is dropped before the microtask runs, its playback goes with it and nothing
  // plays.
  std::weak_ptr<Playback> weak = playback;
  Scheduler::microtask([weak, steps] {
    if (auto p = weak.lock()) play(p, steps, 0, false);
  });
  return ex;
}

void FakeHttpClient::Core::abort(int owner) {
  // Works on a copy, since ending an exchange may let its caller start another request and so
  // change the list.
  const auto current = live;
  for (const auto& l : current) {
    if (l.owner != owner) continue;
    if (auto ex = l.exchange.lock()) ex->abort(TransportError(TransportErrorKind::other, HttpExchange::closedMessage));
  }
  prune();
}

// The result points into `live`, so use it before anything adds to or prunes the list. Finished or
// dropped entries are passed over here because no pruning comes first.
const FakeHttpClient::Core::Live* FakeHttpClient::Core::newestHeld() const {
  for (auto it = live.crbegin(); it != live.crend(); ++it) {
    if (!it->held) continue;
    if (auto ex = it->exchange.lock(); ex && !ex->done()) return &*it;
  }
  return nullptr;
}

// ---- Reply ----

FakeHttpClient::Reply FakeHttpClient::Reply::json(const Json& body, int status) {
  return text(status, QByteArray::fromStdString(body.dump()), "application/json; charset=utf-8");
}

FakeHttpClient::Reply FakeHttpClient::Reply::text(int status, QByteArray body, QByteArray contentType) {
  Reply r;
  r.status_ = status;
  r.fixedLength_ = true;
  r.header("Content-Type", std::move(contentType));
  // An empty body adds no chunk, but its length is still declared, as 0.
  if (!body.isEmpty()) r.chunk(std::move(body));
  return r;
}

FakeHttpClient::Reply FakeHttpClient::Reply::status(int status) {
  Reply r;
  r.status_ = status;
  // 204 and 304 carry no body, so no length is declared for them.
  r.fixedLength_ = status != 204 && status != 304;
  return r;
}

FakeHttpClient::Reply FakeHttpClient::Reply::stream(int status, QByteArray contentType) {
  Reply r;
  r.status_ = status;
  r.header("Content-Type", std::move(contentType));
  return r;
}

FakeHttpClient::Reply FakeHttpClient::Reply::fail(TransportErrorKind kind, QString message) {
  Reply r;
  r.headFailure_ = TransportError(kind, message);
  return r;
}

FakeHttpClient::Reply FakeHttpClient::Reply::never() {
  Reply r;
  r.never_ = true;
  return r;
}

FakeHttpClient::Reply& FakeHttpClient::Reply::header(QByteArray name, QByteArray value) {
  // Appends without replacing: a Content-Type given after json() or text() is sent as a second
  // one.
  headers_.append({std::move(name), std::move(value)});
  return *this;
}

FakeHttpClient::Reply& FakeHttpClient::Reply::delay(Duration delay) {
  delay_ = delay;
  return *this;
}

FakeHttpClient::Reply& FakeHttpClient::Reply::bodyDelay(Duration delay) {
  bodyDelay_ = delay;
  return *this;
}

FakeHttpClient::Reply& FakeHttpClient::Reply::chunk(QByteArray bytes, Duration after) {
  chunks_.append({after, std::move(bytes)});
  return *this;
}

FakeHttpClient::Reply& FakeHttpClient::Reply::event(QByteArray data, Duration after) {
  // `data` should be a single line, as a line break inside it would begin a new field of the
  // event.
  return chunk("data: " + data + "\n\n", after);
}

FakeHttpClient::Reply& FakeHttpClient::Reply::failBody(TransportErrorKind kind, Duration after, QString message) {
  bodyFailure_ = TransportError(kind, message);
  bodyFailureAfter_ = after;
  return *this;
}

FakeHttpClient::Reply& FakeHttpClient::Reply::holdOpen() {
  holdOpen_ = true;
  return *this;
}

// ---- clients ----

namespace {

// A client made by makeClient(): the same script and record, its own close().
class ChildClient : public HttpClient {
public:
  ChildClient(std::shared_ptr<FakeHttpClient::Core> core, int id) : core_(std::move(core)), id_(id) {}
  // Ends this client's requests like close(), but without adding to closeCount().
  ~ChildClient() override { core_->abort(id_); }

  QCoro::Task<HttpResponse> send(HttpRequest request) override {
    // Not a coroutine itself: the request is logged and its playback queued on the call, even
    // before the task is awaited.
    return HttpExchange::response(core_->start(std::move(request), false, id_));
  }
  QCoro::Task<std::unique_ptr<HttpStream>> open(HttpRequest request) override {
    return HttpExchange::stream(core_->start(std::move(request), true, id_));
  }
  void close() override { core_->close(id_); }

private:
  std::shared_ptr<FakeHttpClient::Core> core_;
  int id_;
};

}  // namespace

FakeHttpClient::FakeHttpClient() : core_(std::make_shared<Core>()) {}

// Requests of clients from makeClient() go on, as those clients keep the core alive.
FakeHttpClient::~FakeHttpClient() { core_->abort(0); }

QCoro::Task<HttpResponse> FakeHttpClient::send(HttpRequest request) {
  return HttpExchange::response(core_->start(std::move(request), false, 0));
}

QCoro::Task<std::unique_ptr<HttpStream>> FakeHttpClient::open(HttpRequest request) {
  return HttpExchange::stream(core_->start(std::move(request), true, 0));
}

void FakeHttpClient::close() { core_->close(0); }

void FakeHttpClient::on(const QByteArray& method, const QString& path, Reply reply) {
  on(method, path, [reply](const HttpRequest&) { return reply; });
}

void FakeHttpClient::on(const QByteArray& method, const QString& path, QList<Reply> replies) {
  // Shared, so that copies of the handler keep one common position.
  auto next = std::make_shared<qsizetype>(0);
  on(method, path, [replies, next](const HttpRequest&) {
    // Two replies are used as 0, 1, 1 and so on. An empty list gives index -1, for which value()
    // falls back to the 500.
    const qsizetype i = std::min(*next, replies.size() - 1);
    ++*next;
    return replies.value(i, Reply::status(500));
  });
}

void FakeHttpClient::on(const QByteArray& method, const QString& path, Handler handler) {
  core_->scripts.insert(method.toUpper() + ' ' + path.toUtf8(), std::move(handler));
}

const QList<HttpRequest>& FakeHttpClient::requests() const { return core_->requests; }

const QList<QDateTime>& FakeHttpClient::requestTimes() const { return core_->requestTimes; }

QList<HttpRequest> FakeHttpClient::requestsTo(const QByteArray& method, const QString& path) const {
  QList<HttpRequest> out;
  for (const auto& r : core_->requests) {
    // The path must match exactly here; a trailing `*` is no wildcard, unlike in on().
    if (r.method.toUpper() == method.toUpper() && r.url.path() == path) out.append(r);
  }
  return out;
}

HttpRequest FakeHttpClient::lastRequest() const {
  return core_->requests.isEmpty() ? HttpRequest{} : core_->requests.last();
}

int FakeHttpClient::inFlight() const {
  // Counts requests of all owners, not just the fake's own.
  core_->prune();
  return int(core_->live.size());
}

int FakeHttpClient::openStreams() const {
  core_->prune();
  return int(std::count_if(core_->live.cbegin(), core_->live.cend(), [](const Core::Live& l) { return l.streamed; }));
}

void FakeHttpClient::push(const QByteArray& bytes) {
  // Skips the scripted steps and goes straight to the exchange, so let the clock play the head
  // first. Without a held reply under way the bytes are lost.
  if (const auto* held = core_->newestHeld()) held->exchange.lock()->bodyArrived(bytes);
}

void FakeHttpClient::endStream() {
  if (const auto* held = core_->newestHeld()) held->exchange.lock()->finish();
}

void FakeHttpClient::failStream(TransportErrorKind kind, QString message) {
  // The held URL lets an empty message fall back to wording that can name the peer.
  if (const auto* held = core_->newestHeld()) held->exchange.lock()->fail(failure(kind, message, held->url));
}

std::unique_ptr<HttpClient> FakeHttpClient::makeClient() {
  // Numbers start at 1, so a made client never shares owner 0 with the fake.
  return std::make_unique<ChildClient>(core_, ++core_->clientsMade);
}

int FakeHttpClient::clientsMade() const { return core_->clientsMade; }

int FakeHttpClient::closeCount() const { return core_->closes; }

FakeHttpClient::Installed::Installed(FakeHttpClient& fake) {
  // Captures the core, not the fake, so clients created later do not depend on the fake object
  // itself.
  HttpClient::setFactory([core = fake.core_] {
    return std::unique_ptr<HttpClient>(std::make_unique<ChildClient>(core, ++core->clientsMade));
  });
}

// Clears the factory without putting an earlier one back, so installs do not nest: when an inner
// one ends, the outer one stops working too.
FakeHttpClient::Installed::~Installed() { HttpClient::setFactory(nullptr); }

}  // namespace vemba
