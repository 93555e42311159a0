// Live frames, paired in one run: 800-px WebP frames arriving every 500 ms shown through the frame image
// (fetched from the user's store, decoded on a worker, painted) against the plain way, QImageReader and
// QLabel::setPixmap of the same bytes on the UI thread. Prints the CPU time of each side (all threads),
// the longest UI-thread stall (a 2 ms timer's worst lateness), the most decoded pictures the view held,
// and the store after 1,000 frames and after a sign-out. The sides take turns in rounds; each figure is
// per round, its median and extremes over the rounds.
//   frame_image_bench [frames a round] [rounds]   (default 16 and 4: 8 s a side a round)

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <cstdio>

#include "core/container/container.h"
#include "core/network/api_providers.h"
#include "features/auth/domain/auth_providers.h"
#include "features/browser/data/frame_stores.h"
#include "features/browser/presentation/frame_providers.h"
#include "features/browser/presentation/vemba_frame_image.h"
#include "support/fake_auth_service.h"
#include "support/fake_http_client.h"
#include "support/run_task.h"

namespace vemba {
namespace {

double processCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

QByteArray webpFrame(int i) {
  QImage image(800, 500, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.fillRect(image.rect(), QColor::fromHsv((i * 37) % 360, 90, 240));
  for (int y = 0; y < 500; y += 20)
    for (int x = (y / 20 + i) % 2 * 20; x < 800; x += 40) painter.fillRect(x, y, 20, 20, QColor(30, 30, 40, 60));
  painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 28));
  painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Checkout · frame %1").arg(i));
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "webp");
  writer.setQuality(75);
  writer.write(image);
  return bytes;
}

// The worst lateness of a 2 ms timer while `run` goes on: how long the UI thread was kept busy.
struct StallMeter {
  QTimer timer;
  QElapsedTimer clock;
  qint64 last = 0, worst = 0;
  StallMeter() {
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(2);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      const qint64 now = clock.nsecsElapsed();
      if (last) worst = std::max(worst, now - last - 2'000'000);
      last = now;
    });
    clock.start();
    timer.start();
  }
  double worstMs() const { return worst / 1e6; }
};

double median(QList<double> v) {
  std::sort(v.begin(), v.end());
  if (v.isEmpty()) return 0;
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}
double minOf(const QList<double>& v) { return v.isEmpty() ? 0 : *std::min_element(v.begin(), v.end()); }
double maxOf(const QList<double>& v) { return v.isEmpty() ? 0 : *std::max_element(v.begin(), v.end()); }

// Runs the event loop (idle, not spinning) for `ms`.
void spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace
}  // namespace vemba

int main(int argc, char** argv) {
  using namespace vemba;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int frames = argc > 1 ? std::max(2, atoi(argv[1])) : 16;
  const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 4;
  QList<QByteArray> bytes;
  for (int i = 0; i < frames; ++i) bytes.append(webpFrame(i));
  if (bytes[0].isEmpty()) {
    std::printf("no WebP writer: install qt6-image-formats-plugins\n");
    return 1;
  }

  QTemporaryDir dir;
  auto http = std::make_shared<FakeHttpClient>();
  http->on("GET", "/v1/browser/frames/*", [&](const HttpRequest& r) {
    const int i = r.url.path().section(u'f', -1).toInt();
    return FakeHttpClient::Reply::text(200, bytes[i % bytes.size()], "image/webp");
  });
  auto auth = std::make_shared<FakeAuthService>();
  auth->signInAs(QStringLiteral("u1"));
  Container container({httpClientProvider.overrideWithValue(std::shared_ptr<HttpClient>(http)),
                       authServiceProvider.overrideWithValue(std::shared_ptr<AuthService>(auth)),
                       authTokenProvider.overrideWithValue(std::shared_ptr<AuthTokenProvider>(auth)),
                       apiBaseUrlProvider.overrideWithValue(QStringLiteral("https://api.test")),
                       frameCacheFolderProvider.overrideWithValue(dir.path())});

  // The sides take turns, round after round, each showing the same frames: the frame image (the
  // window stays up between its rounds) and the plain way, decoding on the UI thread and setting a
  // label's pixmap.
  struct Side {
    QList<double> cpu, stall;
  };
  Side ours, plain;
  int held = 0, shownFrames = 0;
  QWidget window;
  window.resize(400, 700);
  auto* image = new VembaFrameImage(container, BrowserFrame{QStringLiteral("f0")}, FrameWidth::screen,
                                    VembaFrameImage::Fit::width, &window);
  image->setGeometry(0, 0, 400, 250);
  QObject::connect(image, &VembaFrameImage::pictureChanged, [&] {
    ++shownFrames;
    image->repaint();
  });
  window.show();
  QLabel label;
  label.resize(400, 250);
  label.setScaledContents(true);
  label.show();
  spin(300);
  int next = 1;
  for (int round = 0; round < rounds; ++round) {
    {
      StallMeter stalls;
      const double start = processCpuMs();
      for (int i = 0; i < frames; ++i, ++next) {
        image->setFrame(BrowserFrame{QStringLiteral("f%1").arg(next)});
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] { held = std::max(held, image->heldPictures()); });
        watch.start(5);
        spin(500);
      }
      ours.cpu << processCpuMs() - start;
      ours.stall << stalls.worstMs();
    }
    {
      StallMeter stalls;
      const double start = processCpuMs();
      for (int i = 0; i < frames; ++i) {
        QByteArray copy = bytes[(round * frames + i) % bytes.size()];
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        label.setPixmap(QPixmap::fromImage(reader.read()));
        label.repaint();
        spin(500);
      }
      plain.cpu << processCpuMs() - start;
      plain.stall << stalls.worstMs();
    }
  }
  QList<double> ratios;
  for (int i = 0; i < rounds; ++i) ratios << (plain.cpu[i] > 0 ? ours.cpu[i] / plain.cpu[i] : 0);

  // The store: 1,000 frames, then the user signs out.
  auto store = container.read(frameCacheManagerProvider);
  const QString folder = store->folder();
  for (int i = 0; i < 1000; ++i)
    runTask(store->bytes(QStringLiteral("https://api.test/v1/browser/frames/s%1").arg(i)));
  const int filesAfter = static_cast<int>(QDir(folder).entryList(QDir::Files).size()) - 1;
  auth->set(std::nullopt);
  container.read(frameCacheManagerProvider);
  spin(500);
  const bool emptied = !QDir(folder).exists();

  std::printf("%d rounds of %d frames a side at 500 ms, 800 px WebP (%lld bytes each)\n", rounds, frames,
              static_cast<long long>(bytes[1].size()));
  std::printf("frame image:   CPU per round median %.1f ms, min %.1f ms; worst UI stall per round median %.2f ms, "
              "min %.2f ms, max %.2f ms; %d pictures shown, at most %d held\n",
              median(ours.cpu), minOf(ours.cpu), median(ours.stall), minOf(ours.stall), maxOf(ours.stall), shownFrames, held);
  std::printf("QLabel+reader: CPU per round median %.1f ms, min %.1f ms; worst UI stall per round median %.2f ms, "
              "min %.2f ms, max %.2f ms\n",
              median(plain.cpu), minOf(plain.cpu), median(plain.stall), minOf(plain.stall), maxOf(plain.stall));
  std::printf("CPU ratio per round: median %.2fx, min %.2fx, max %.2fx\n", median(ratios), minOf(ratios), maxOf(ratios));
  std::printf("store after 1000 frames: %d files; emptied after sign-out: %s\n", filesAfter, emptied ? "yes" : "no");
  return 0;
}
