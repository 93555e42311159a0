/*
 * Fetches logos over HTTP, keeps their bytes by address, and decodes them to images of a wanted
 * size. Both logo and load go through start, which allows one fetch per address at a time and
 * honours the pause after a failure. A finished fetch updates its entry, announces a success
 * through arrivals_, and completes the future that load callers wait on. Entries are reached
 * without a lock, so these calls belong on one thread; only decode runs on a pool thread, through
 * decodeAside.
 */
#include "features/apps/presentation/app_logos.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QPainter>
#include <QThreadPool>

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "core/async/fire_and_log.h"
#include "core/network/http_client.h"
#include "core/platform/svg_module.h"
#include "core/utils/debug_log.h"
#include "core/utils/error_text.h"
#include "features/apps/domain/logo_rules.h"

namespace vemba {

namespace {

// Doubles from 30 seconds: the first failure waits 30, the second 60, the fifth 480. The seventh
// would give 1920 and is cut to 1800. Stopping at the limit also keeps a high failure count from
// overflowing.
std::chrono::seconds retryPause(int failures) {
  auto pause = AppLogos::kFirstRetry;
  for (int i = 1; i < failures && pause < AppLogos::kLastRetry; ++i) pause *= 2;
  return std::min(pause, AppLogos::kLastRetry);
}

}  // namespace

AppLogos::AppLogos(std::shared_ptr<HttpClient> http) : AppLogos(std::move(http), Limits()) {}

AppLogos::AppLogos(std::shared_ptr<HttpClient> http, Limits limits) : http_(std::move(http)), limits_(limits) {}

AppLogos::~AppLogos() { close(); }

void AppLogos::close() {
  // Aborting first means that fetches failing because of it find the signal set and start no new
  // timer.
  abort_.abort();
  for (Entry& entry : entries_) entry.retry.cancel();
}

// Never waits for the network. A caller that gets nothing can listen to arrivals for this address.
std::optional<LogoBytes> AppLogos::logo(const QString& address) {
  auto it = entries_.find(address);
  if (it != entries_.end() && it->logo) return it->logo;
  start(address);
  return std::nullopt;
}

void AppLogos::start(const QString& address) {
  Entry& entry = entries_[address];
  if (entry.logo || entry.running) return;
  if (entry.failures > 0 && Clock::current().now() < entry.retryAt) return;
  if (!logoAddressOk(address)) {
    // Never fetched, never retried.
    entry.failures = 1;
    entry.retryAt = QDateTime::fromSecsSinceEpoch(std::numeric_limits<qint32>::max());
    return;
  }
  Completer<LogoBytes> done;
  // Set before the fetch starts, so another request for this address finds it running and joins
  // it.
  entry.running = done.future();
  QCoro::Task<LogoBytes> fetched = fetch(address);
  // Takes all it needs as parameters, since captures would not outlive this call. The weak pointer
  // tells whether the service still exists, and self must not be touched before that check.
  auto run = [](AppLogos* self, std::weak_ptr<int> alive, QString address, QCoro::Task<LogoBytes> fetched,
                Completer<LogoBytes> done) -> QCoro::Task<> {
    std::exception_ptr failure;
    LogoBytes logo;
    try {
      logo = co_await std::move(fetched);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!alive.expired()) {
      // Looked up again after the wait, because a hash that grew in the meantime may have moved
      // its entries.
      Entry& entry = self->entries_[address];
      entry.running.reset();
      if (failure) {
        entry.failures += 1;
        const auto pause = retryPause(entry.failures);
        entry.retryAt = Clock::current().now().addSecs(pause.count());
        // Failures one to five also start a timer. From the sixth on only retryAt is set, and the
        // next try waits for a view to ask.
        debugLog(QStringLiteral("[apps] logo ") + address + QStringLiteral(" failed: ") + errorText(failure));
        // Views already showing the letter pick the logo up when a later try lands (arrivals).
        if (entry.failures <= kAutomaticRetries && !self->abort_.aborted())
          entry.retry = Clock::current().startTimer(pause, [self, alive, address] {
            if (!alive.expired()) self->start(address);
          });
      } else {
        entry.logo = logo;
        entry.failures = 0;
        self->arrivals_.add(address);
      }
    }
    // Runs even when the service is gone, so that callers waiting in load are not left hanging.
    if (failure)
      done.completeError(failure);
    else
      done.complete(logo);
  };
  QCoro::Task<> task = run(this, alive_, address, std::move(fetched), done);
  fireAndLog(std::move(task), QStringLiteral("[apps] logo"));
}

QCoro::Task<LogoBytes> AppLogos::load(QString address) {
  // This call also starts a fetch if one is due. During a pause, or for a refused address, nothing
  // is running and load throws at once.
  if (auto held = logo(address)) co_return LogoBytes(*held);
  auto it = entries_.find(address);
  if (it == entries_.end() || !it->running) throw std::runtime_error("logo not available");
  // Copied, because the entry's own future is reset when the fetch ends.
  Future<LogoBytes> running = *it->running;
  co_return co_await running;
}

QCoro::Task<LogoBytes> AppLogos::fetch(QString address) {
  HttpRequest request;
  request.url = QUrl(address.trimmed());
  request.headers.append({QByteArray("Accept"), QByteArray("image/*")});
  request.headTimeout = limits_.timeLimit;
  request.bodyTimeout = limits_.timeLimit;
  request.maxBodyBytes = limits_.maxBytes;
  request.abort = abort_.signal();
  // A local copy keeps the client alive during the wait, and nothing after it uses a member.
  std::shared_ptr<HttpClient> http = http_;
  HttpResponse response = co_await http->send(request);
  if (response.status != 200) throw std::runtime_error("logo " + std::to_string(response.status));
  const QByteArray type = response.header("content-type");
  co_return LogoBytes{response.body,
                    looksLikeSvg(type.isEmpty() ? std::nullopt : std::optional<QString>(QString::fromLatin1(type)),
                                 response.body)};
}

QImage AppLogos::decode(const LogoBytes& logo, QSize box) {
  if (box.isEmpty()) return {};
  if (logo.isSvg) {
    const std::unique_ptr<SvgPicture> renderer = parseSvg(logo.bytes);
    if (!renderer->isValid()) return {};
    QSize natural = renderer->defaultSize();
    // An SVG may state no size of its own. It then fills the box.
    if (natural.isEmpty()) natural = box;
    QImage image(natural.scaled(box, Qt::KeepAspectRatio), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer->render(&painter);
    return image;
  }
  // QBuffer reads through a pointer to this array, so the copy must outlive the reader. The bytes
  // themselves are shared, not duplicated.
  QByteArray copy = logo.bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // SVG goes through the SVG renderer alone, never through an image plugin.
  const QByteArray format = reader.format().toLower();
  if (format.isEmpty() || format.startsWith("svg")) return {};
  const QSize natural = reader.size();
  // A header that claims a huge picture is refused before a single pixel is allocated.
  if (!natural.isValid() || qint64(natural.width()) * natural.height() > kMaxPixels) return {};
  // Scaling while reading avoids holding the full picture where the format supports it. A 200 by
  // 100 picture in a 64 by 64 box becomes 64 by 32.
  reader.setScaledSize(natural.scaled(box, Qt::KeepAspectRatio));
  return reader.read();
}

QCoro::Task<QImage> AppLogos::decodeAside(LogoBytes logo, QSize box) {
  Completer<QImage> decoded;
  // The result comes back through the application object, which outlives both sides.
  QThreadPool::globalInstance()->start([logo, box, decoded]() mutable {
    QImage image = decode(logo, box);
    // The queued call completes the future on the application object's thread, not on the worker,
    // so the waiting coroutine doesn't resume on the pool.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [decoded, image]() mutable { decoded.complete(image); }, Qt::QueuedConnection);
  });
  co_return co_await decoded.future();
}

const Provider<std::shared_ptr<AppLogos>> appLogoProvider =
    Provider<std::shared_ptr<AppLogos>>("appLogoProvider", [](Ref& ref) {
      auto logos = std::make_shared<AppLogos>(ref.watch(httpClientProvider));
      // Closing here stops fetches and timers even if someone still holds the service. The weak
      // pointer keeps this callback from extending its life.
      ref.onDispose([weak = std::weak_ptr<AppLogos>(logos)] {
        if (auto l = weak.lock()) l->close();
      });
      return logos;
    });

}  // namespace vemba
