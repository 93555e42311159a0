// The live browser page fed a new 1,200-px frame every 500 ms, beside a bare QLabel shown the same
// frames (decoded and set as its pixmap on the UI thread), in one run:
//
//   live_browser_bench [seconds per side, default 120]
//
// For each side: the longest the UI thread kept a 4 ms timer waiting (a frame late past 16 ms shows
// here), the UI thread's CPU time, and the resident memory after the first 10 s
// and at the end. The page's frames come through its real path: the frame entry, the frame store (in a
// private folder) over the HTTP seam's fake, decoding off the UI thread.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "app/app_fonts.h"
#include "core/network/api_providers.h"
#include "features/auth/domain/auth_providers.h"
#include "features/browser/presentation/frame_providers.h"
#include "features/tasks/run/live_browser_screen.h"
#include "support/fake_http_client.h"
#include "support/fixed_token_provider.h"

namespace vemba {
namespace {

constexpr int kFrames = 8;

QByteArray framePicture(int n) {
  QImage image(1200, 1800, QImage::Format_RGB32);
  image.fill(QColor::fromHsv((n * 40) % 360, 40, 250));
  QPainter p(&image);
  for (int i = 0; i < 40; ++i) p.fillRect(40, 60 + i * 42, 300 + (i * 37 + n * 11) % 800, 28, QColor(60, 60, 60 + n * 10));
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 82);
  return bytes;
}

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

double residentMiB() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> parts = f.readAll().split(' ');
  return parts.size() > 1 ? parts[1].toDouble() * 4096 / (1024.0 * 1024.0) : 0;
}

// The longest stall of the UI thread: how late a 4 ms precise timer fires at worst.
struct Stalls {
  Stalls() {
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(4);
    QObject::connect(&probe, &QTimer::timeout, [this] {
      if (last.isValid()) {
        const double late = last.nsecsElapsed() / 1e6 - 4;
        longest = std::max(longest, late);
        if (late > 16) ++over16;
        if (late > 50 && qEnvironmentVariableIsSet("LIVE_BENCH_TRACE")) std::fprintf(stderr, "stall %.1f ms\n", late);
      }
      last.restart();
    });
    probe.start();
  }
  QTimer probe;
  QElapsedTimer last;
  double longest = 0;
  int over16 = 0;  // stalls a frame would show
};

struct Figures {
  double longestMs, cpuMs, memStart, memEnd;
  int over16;
};

Figures run(int seconds, const std::function<void(int)>& frame) {
  Stalls stalls;
  const double cpu0 = threadCpuMs();
  double memStart = 0;
  QElapsedTimer clock;
  clock.start();
  int n = 0;
  QTimer tick;
  tick.setInterval(500);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    frame(n++);
    if (memStart == 0 && clock.elapsed() >= 10000) {
      memStart = residentMiB();
      stalls.longest = 0;  // warm-up (fonts, first decode) left out
      stalls.over16 = 0;
    }
  });
  tick.start();
  QEventLoop loop;
  QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
  loop.exec();
  // The probe's own wake-ups are in both sides alike.
  return {stalls.longest, threadCpuMs() - cpu0, memStart, residentMiB(), stalls.over16};
}

int runBench(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir cache;
  qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
  QApplication app(argc, argv);
  installAppFonts();
  const int seconds = argc > 1 ? std::max(15, atoi(argv[1])) : 120;
  QList<QByteArray> pictures;
  for (int i = 0; i < kFrames; ++i) pictures << framePicture(i);

  // The bare peer: decode and show.
  QLabel label;
  label.resize(430, 700);
  label.show();
  const Figures bare = run(seconds, [&](int n) {
    QImage image;
    image.loadFromData(pictures[n % kFrames], "JPEG");
    label.setPixmap(QPixmap::fromImage(image.scaledToWidth(430, Qt::SmoothTransformation)));
  });
  label.hide();

  auto http = std::make_shared<FakeHttpClient>();
  http->on("GET", "/v1/browser/frames/*", [&](const HttpRequest& r) {
    const QString id = r.url.path().section(u'/', -1);
    return FakeHttpClient::Reply::text(200, pictures[id.mid(1).toInt() % kFrames], "image/jpeg");
  });
  Container container(std::vector<Override>{
      httpClientProvider.overrideWithValue(std::shared_ptr<HttpClient>(http)),
      authTokenProvider.overrideWithValue(std::shared_ptr<AuthTokenProvider>(std::make_shared<FixedTokenProvider>())),
      apiBaseUrlProvider.overrideWithValue(QStringLiteral("https://api.test")),
      currentUidProvider.overrideWith([](Ref&) { return std::optional<QString>(QStringLiteral("u1")); })});
  const QString id = QStringLiteral("c1");
  container.read(browserFrameProvider(id).notifier())->setState(BrowserFrame{QStringLiteral("f0"), QStringLiteral("https://www.opentable.com/r/lume"), std::nullopt, std::nullopt, std::nullopt});
  LiveBrowserScreen screen(container, nullptr, id);
  screen.resize(430, 900);
  screen.show();
  const Figures page = run(seconds, [&](int n) {
    container.read(browserFrameProvider(id).notifier())->setState(
        BrowserFrame{QStringLiteral("f") + QString::number(n + 1), QStringLiteral("https://www.opentable.com/r/lume"),
                     std::nullopt, std::nullopt, std::nullopt});
  });

  std::printf("%d s a side, a frame every 500 ms, 1200 px JPEG\n", seconds);
  std::printf("bare QLabel:   longest stall %.1f ms (%d over 16 ms), UI CPU %.0f ms, RSS %.1f -> %.1f MiB\n", bare.longestMs,
              bare.over16, bare.cpuMs, bare.memStart, bare.memEnd);
  std::printf("live page:     longest stall %.1f ms (%d over 16 ms), UI CPU %.0f ms, RSS %.1f -> %.1f MiB\n", page.longestMs,
              page.over16, page.cpuMs, page.memStart, page.memEnd);
  std::printf("UI CPU ratio page / bare: %.2f\n", bare.cpuMs > 0 ? page.cpuMs / bare.cpuMs : 0);
  return 0;
}

}  // namespace
}  // namespace vemba

int main(int argc, char** argv) { return vemba::runBench(argc, argv); }
