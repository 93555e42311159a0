#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/network/http_client.h"
#include "core/utils/json.h"

namespace vemba {

// An HttpClient for unit tests: scripted replies by method and path, played on the current Clock (a
// FakeClock in tests), with every request recorded.
//
//   FakeHttpClient http;
//   http.on("GET", "/v1/me", {FakeHttpClient::Reply::status(503), FakeHttpClient::Reply::json({{"id", "u1"}})});
//   http.on("POST", "/v1/x", FakeHttpClient::Reply::fail(TransportErrorKind::connectionRefused));
//   http.on("GET", "/v1/events", FakeHttpClient::Reply::stream().event(R"({"type":"ready"})").holdOpen());
//   ... clock.advance(1s); http.pushEvent(R"({"seq":1})"); http.endStream();
//   EXPECT_EQ(http.requestsTo("GET", "/v1/me").size(), 2);
//
// Nothing is answered synchronously: steps without a delay play in a microtask, the others on timers.
// Deadlines of the request apply as with the real client (a reply slower than headTimeout times out).
class FakeHttpClient : public HttpClient {
public:
  using Duration = std::chrono::milliseconds;

  class Reply {
  public:
    // Whole bodies (json, text, status) declare their Content-Length unless a header gives one.
    static Reply json(const Json& body, int status = 200);
    static Reply text(int status, QByteArray body, QByteArray contentType = "text/plain; charset=utf-8");
    static Reply status(int status);
    // A streamed body (no declared length): add chunk()s or event()s.
    static Reply stream(int status = 200, QByteArray contentType = "text/event-stream");
    // No head arrives: the request fails with this kind (after delay(), if any).
    static Reply fail(TransportErrorKind kind, QString message = {});
    // No head ever arrives; the request's head deadline decides.
    static Reply never();

    Reply& header(QByteArray name, QByteArray value);
    // Before the head.
    Reply& delay(Duration delay);
    // Between the head and the first body byte.
    Reply& bodyDelay(Duration delay);
    Reply& chunk(QByteArray bytes, Duration after = Duration{0});
    // A server-sent event frame: "data: <data>\n\n".
    Reply& event(QByteArray data, Duration after = Duration{0});
    // The body breaks, `after` the last chunk, instead of ending.
    Reply& failBody(TransportErrorKind kind, Duration after = Duration{0}, QString message = {});
    // The body stays open after its chunks until the test pushes, ends or fails it.
    Reply& holdOpen();

  private:
    friend class FakeHttpClient;
    struct Chunk {
      Duration after{0};
      QByteArray bytes;
    };
    int status_ = 200;
    HttpHeaders headers_;
    Duration delay_{0};
    Duration bodyDelay_{0};
    QList<Chunk> chunks_;
    std::optional<TransportError> headFailure_;
    std::optional<TransportError> bodyFailure_;
    Duration bodyFailureAfter_{0};
    bool never_ = false;
    bool holdOpen_ = false;
    bool fixedLength_ = false;  // declares Content-Length as a server would
  };

  using Handler = std::function<Reply(const HttpRequest&)>;

  FakeHttpClient();
  ~FakeHttpClient() override;
  FakeHttpClient(const FakeHttpClient&) = delete;
  FakeHttpClient& operator=(const FakeHttpClient&) = delete;

  QCoro::Task<HttpResponse> send(HttpRequest request) override;
  QCoro::Task<std::unique_ptr<HttpStream>> open(HttpRequest request) override;
  // Fails what this client (not one made by makeClient()) has under way with "Connection closed".
  void close() override;

  // Scripts by method and the address's path (the query is ignored; a handler can look at it). A later
  // script for the same pair replaces the earlier one. A path ending in "*" takes every path that begins
  // with what precedes it (exact scripts win). Unscripted requests get a 404 with a JSON error.
  void on(const QByteArray& method, const QString& path, Reply reply);
  // Replies in turn for repeated requests; the last one repeats.
  void on(const QByteArray& method, const QString& path, QList<Reply> replies);
  void on(const QByteArray& method, const QString& path, Handler handler);

  // Every request in the order sent, by this client and the ones it made, and when each was sent
  // (Clock::current().now()).
  const QList<HttpRequest>& requests() const;
  const QList<QDateTime>& requestTimes() const;
  QList<HttpRequest> requestsTo(const QByteArray& method, const QString& path) const;
  HttpRequest lastRequest() const;

  // Requests whose response or stream is still under way.
  int inFlight() const;
  int openStreams() const;
  // Act at once on the newest stream that is still open and was scripted with holdOpen().
  void push(const QByteArray& bytes);
  void pushEvent(const QByteArray& data) { push("data: " + data + "\n\n"); }
  void endStream();
  void failStream(TransportErrorKind kind, QString message = {});

  // A separate client over the same script and record; its close() ends only its own requests.
  std::unique_ptr<HttpClient> makeClient();
  int clientsMade() const;
  // close() calls, on this client and the ones it made.
  int closeCount() const;

  // While alive, HttpClient::create() hands out makeClient() of this fake.
  class Installed {
  public:
    explicit Installed(FakeHttpClient& fake);
    ~Installed();
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;
  };
  [[nodiscard]] Installed install() { return Installed(*this); }

  struct Core;

private:
  std::shared_ptr<Core> core_;
};

}  // namespace vemba
