// The live browser page fed a new 1,200-px frame every 500 ms, beside a bare QLabel shown the same
// frames (decoded and set as its pixmap on the UI thread), in one run, the sides taking turns:
//
//   live_browser_bench [seconds per side, default 120] [rounds, default 6]
//
// Both views stay shown. Each side first runs 10 s unmeasured (fonts, first decodes), then the rounds alternate bare, page,
// bare, page, ... each seconds/rounds long. Per round: the longest the UI thread kept a 4 ms timer waiting
// (a frame late past 16 ms shows here) and the UI thread's CPU time. Memory: the resident set and the
// heap in use (malloc's own count) when the page's first round starts and when its last round ends (and
// the resident set before the page's first frame and after each of its rounds), and the resident set once
// malloc gave back what it could (malloc_trim). The page's frames come through its
// real path: the frame entry, the frame store (in a private folder) over the HTTP seam's fake, decoding
// off the UI thread.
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

#include <malloc.h>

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

struct Round {
  double longestMs = 0, cpuMs = 0;
  int over16 = 0;
};

// Bytes malloc has handed out and not had back, in its arenas and in chunks of their own.
double heapInUseMiB() {
  const struct mallinfo2 info = mallinfo2();
  return (info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Feeds `frame` a new frame number every 500 ms for `ms`.
Round feed(int ms, int& n, const std::function<void(int)>& frame) {
  Stalls stalls;
  const double cpu0 = threadCpuMs();
  QTimer tick;
  tick.setInterval(500);
  QObject::connect(&tick, &QTimer::timeout, [&] { frame(n++); });
  tick.start();
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
  // The probe's own wake-ups are in both sides alike.
  return {stalls.longest, threadCpuMs() - cpu0, stalls.over16};
}

double median(QList<double> v) {
  std::sort(v.begin(), v.end());
  if (v.isEmpty()) return 0;
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void report(const char* name, const QList<Round>& rounds) {
  QList<double> stalls, cpu;
  int over = 0;
  for (const Round& r : rounds) {
    stalls << r.longestMs;
    cpu << r.cpuMs;
    over += r.over16;
  }
  std::printf("%-12s longest stall per round: median %.1f ms, min %.1f ms, max %.1f ms; %d stalls over 16 ms;"
              " UI CPU per round: median %.0f ms, min %.0f ms\n",
              name, median(stalls), *std::min_element(stalls.begin(), stalls.end()),
              *std::max_element(stalls.begin(), stalls.end()), over, median(cpu), *std::min_element(cpu.begin(), cpu.end()));
}

int runBench(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir cache;
  qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
  QApplication app(argc, argv);
  installAppFonts();
  const int seconds = argc > 1 ? std::max(15, atoi(argv[1])) : 120;
  const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 6;
  const int slot = seconds * 1000 / rounds;
  QList<QByteArray> pictures;
  for (int i = 0; i < kFrames; ++i) pictures << framePicture(i);

  // The bare peer: decode and show.
  QLabel label;
  label.resize(430, 700);
  auto bareFrame = [&](int n) {
    QImage image;
    image.loadFromData(pictures[n % kFrames], "JPEG");
    label.setPixmap(QPixmap::fromImage(image.scaledToWidth(430, Qt::SmoothTransformation)));
  };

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
  const QString address = QStringLiteral("https://www.opentable.com/r/lume");
  container.read(browserFrameProvider(id).notifier())->setState(BrowserFrame{QStringLiteral("f0"), address, std::nullopt, std::nullopt, std::nullopt});
  LiveBrowserScreen screen(container, nullptr, id);
  screen.resize(430, 900);
  int pageN = 0;
  auto pageFrame = [&](int n) {
    container.read(browserFrameProvider(id).notifier())
        ->setState(BrowserFrame{QStringLiteral("f") + QString::number(n + 1), address, std::nullopt, std::nullopt, std::nullopt});
  };
  int bareN = 0;
  // Both stay on screen; a side's round feeds only its own view.
  label.show();
  screen.show();
  auto side = [&](bool page, int ms) { return page ? feed(ms, pageN, pageFrame) : feed(ms, bareN, bareFrame); };
  side(false, 10000);
  const double rssCold = residentMiB();
  side(true, 10000);

  QList<Round> bare, page;
  double rssStart = 0, heapStart = 0, rssEnd = 0, heapEnd = 0;
  QStringList rssRounds;
  for (int i = 0; i < rounds; ++i) {
    bare << side(false, slot);
    if (i == 0) {
      rssStart = residentMiB();
      heapStart = heapInUseMiB();
    }
    page << side(true, slot);
    rssRounds << QString::number(residentMiB(), 'f', 1);
  }
  rssEnd = residentMiB();
  heapEnd = heapInUseMiB();
  malloc_trim(0);
  const double rssTrimmed = residentMiB();

  double bareCpu = 0, pageCpu = 0;
  for (const Round& r : bare) bareCpu += r.cpuMs;
  for (const Round& r : page) pageCpu += r.cpuMs;
  QList<double> ratios;
  for (int i = 0; i < rounds; ++i) ratios << (bare[i].cpuMs > 0 ? page[i].cpuMs / bare[i].cpuMs : 0);
  std::printf("%d s a side in %d alternating rounds, a frame every 500 ms, 1200 px JPEG\n", seconds, rounds);
  report("bare QLabel:", bare);
  report("live page:", page);
  std::printf("UI CPU page / bare: %.2f in all, per round median %.2f, max %.2f\n", bareCpu > 0 ? pageCpu / bareCpu : 0,
              median(ratios), *std::max_element(ratios.begin(), ratios.end()));
  std::printf("RSS before the page's first frame %.1f MiB; page's rounds: RSS %.1f -> %.1f MiB (after each: %s),"
              " heap in use %.1f -> %.1f MiB; RSS after malloc_trim %.1f MiB\n",
              rssCold, rssStart, rssEnd, qPrintable(rssRounds.join(QStringLiteral(", "))), heapStart, heapEnd, rssTrimmed);
  return 0;
}

}  // namespace
}  // namespace vemba

int main(int argc, char** argv) { return vemba::runBench(argc, argv); }
