#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/async/abort.h"
#include "core/async/broadcast.h"
#include "core/async/clock.h"
#include "core/async/completer.h"
#include "core/container/container.h"
#include "core/network/api_providers.h"

namespace vemba {

class HttpClient;

struct LogoBytes {
  QByteArray bytes;
  bool isSvg = false;
  bool operator==(const LogoBytes&) const = default;
};

// Logos the back-end names, fetched once per address with the plain HTTP client (never the API's token)
// and kept as bytes. Only http(s) addresses are fetched, a body past kMaxBytes is cut off at once, and a
// failed fetch is tried again after a growing pause, so a start-up blip does not leave letters for good.
class AppLogos {
public:
  static constexpr qint64 kMaxBytes = 1024 * 1024;
  static constexpr std::chrono::seconds kTimeLimit{15};
  static constexpr std::chrono::seconds kFirstRetry{30};
  static constexpr std::chrono::seconds kLastRetry{30 * 60};
  // Failures after which an address is only tried again when a view asks for it.
  static constexpr int kAutomaticRetries = 5;
  // The largest picture decoded, in pixels of its own size.
  static constexpr qint64 kMaxPixels = 4096LL * 4096LL;

  struct Limits {
    qint64 maxBytes = kMaxBytes;
    std::chrono::milliseconds timeLimit = kTimeLimit;
  };

  explicit AppLogos(std::shared_ptr<HttpClient> http);
  AppLogos(std::shared_ptr<HttpClient> http, Limits limits);
  ~AppLogos();

  // The logo when it is at hand; starts the fetch (or a due retry) otherwise.
  std::optional<LogoBytes> logo(const QString& address);
  // Completes with the logo, or raises the fetch's failure. Views of one address share the fetch.
  QCoro::Task<LogoBytes> load(QString address);
  // The address of each logo that arrived.
  Broadcast<QString> arrivals() const { return arrivals_; }
  // Ends every fetch under way.
  void close();

  // Decodes for a box of `box` device pixels: SVG through the SVG renderer, anything else as a raster
  // picture fitted inside the box (never above kMaxPixels). A null image when the bytes are no picture.
  static QImage decode(const LogoBytes& logo, QSize box);
  // As decode, on a worker thread.
  static QCoro::Task<QImage> decodeAside(LogoBytes logo, QSize box);

private:
  struct Entry {
    std::optional<LogoBytes> logo;
    std::optional<Future<LogoBytes>> running;
    int failures = 0;
    QDateTime retryAt;
    TimerHandle retry;
  };
  QCoro::Task<LogoBytes> fetch(QString address);
  void start(const QString& address);

  std::shared_ptr<HttpClient> http_;
  Limits limits_;
  QHash<QString, Entry> entries_;
  Broadcast<QString> arrivals_;
  AbortController abort_;
  // Work that finishes after the service went leaves it alone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

extern const Provider<std::shared_ptr<AppLogos>> appLogoProvider;

}  // namespace vemba
