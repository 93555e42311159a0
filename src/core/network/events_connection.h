#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/async/clock.h"
#include "core/async/completer.h"
#include "core/async/lifetime.h"
#include "core/network/app_event.h"
#include "core/network/session_rejection.h"

namespace vemba {

class ApiClient;
class HttpClient;
class HttpStream;
struct SseFrame;

enum class EventsStatus { connecting, connected, reconnecting, stopped };

// "EventsStatus.connected".
QString toString(EventsStatus status);

// The expiry ("exp") of a JSON Web Token, or nothing when the token has no readable one. The
// signature is not checked.
std::optional<QDateTime> tokenExpiry(const QString& token);

// Limits of the live connection; tests shorten them.
struct EventsLimits {
  Duration silence{45000};
  Duration connectTimeout{20000};
  Duration backoffBase{1000};
  Duration backoffCap{30000};
  // How long resume waits for a token refresh, and how close to expiry a token must be to need one.
  Duration refreshWait{20000};
  Duration expiryMargin{300000};
};

// Keeps the live event stream open for the signed-in user: resumes after the last sequence number
// seen, backs off with jitter after failures, drops a silent stream, refreshes the token once on 401
// and stops for good when the server refuses the session. Everything runs on the UI event loop.
class EventsConnection {
public:
  using Limits = EventsLimits;
  struct Callbacks {
    std::function<void(const AppEvent&)> onEvent;
    std::function<void(bool resumed, bool resync)> onReady;
    std::function<void(EventsStatus)> onStatus;
  };
  // Uniform in [0, 1); the back-off jitter.
  using Random = std::function<double()>;

  EventsConnection(std::shared_ptr<ApiClient> api, Callbacks callbacks, Limits limits = {}, Random random = {});
  ~EventsConnection();
  EventsConnection(const EventsConnection&) = delete;
  EventsConnection& operator=(const EventsConnection&) = delete;

  void start();
  void stop();
  // Drops the stream or back-off under way and connects again at once; nothing when stopped.
  void reconnectNow();
  // On return to the foreground: refreshes a token about to expire, then reconnects.
  QCoro::Task<> resume();

  EventsStatus status() const { return status_; }
  std::optional<qint64> lastSeq() const { return lastSeq_; }
  bool isRunning() const { return running_; }
  int failures() const { return failures_; }
  std::optional<SessionRejection> rejection() const { return rejection_; }

  // The wait before the next attempt after `failures` failed ones in a row (n >= 1).
  static Duration backoffDelay(int failures, double random, Duration base = Duration(1000),
                               Duration cap = Duration(30000));

private:
  QCoro::Task<> run(quint64 generation);
  QCoro::Task<bool> attempt(quint64 generation);
  QCoro::Task<> pause(Duration delay);
  // True for the "ready" event.
  bool handleEvent(const AppEvent& event);
  void reject(SessionRejection rejection);
  void hangUp();
  void wake();
  void setStatus(EventsStatus status);

  std::shared_ptr<ApiClient> api_;
  Callbacks callbacks_;
  Limits limits_;
  Random random_;

  std::optional<qint64> lastSeq_;
  bool running_ = false;
  quint64 loopGeneration_ = 0;
  quint64 resumeGeneration_ = 0;
  int failures_ = 0;
  bool skipBackoff_ = false;
  bool hasConnected_ = false;
  bool forceRefresh_ = false;
  bool refreshedAfter401_ = false;
  bool resumed_ = false;
  bool sentSince_ = false;
  std::optional<SessionRejection> rejection_;
  std::shared_ptr<HttpClient> current_;
  HttpStream* currentStream_ = nullptr;
  std::optional<Completer<>> wake_;
  EventsStatus status_ = EventsStatus::stopped;
  Lifetime lifetime_;
};

}  // namespace vemba
