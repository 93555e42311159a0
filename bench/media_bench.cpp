// Pictures and the address book at the sizes a user meets them: a camera photo shown as a thumbnail,
// and a large address book searched as the picker opens.
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>

#include "photo_jpeg.h"
#include "widget_bench_main.h"
#include "features/contacts/presentation/contact_picker_sheet.h"
#include "features/media/data/image_decode.h"
#include "support/fake_phone_contacts.h"
#include "support/task_outcome.h"

namespace vemba {
namespace {

QByteArray cameraJpeg() {
  static const QByteArray bytes = bench::photoJpeg(QSize(4000, 3000), 200, QSize(120, 80));
  return bytes;
}

// The decode itself, on the worker: a 4000 x 3000 JPEG to cover a 240 px tile.
void BM_ThumbnailDecode(benchmark::State& state) {
  const QByteArray bytes = cameraJpeg();
  for (auto _ : state) {
    QImage image = decodeImage(bytes, QSize(240, 240), Qt::KeepAspectRatioByExpanding);
    benchmark::DoNotOptimize(image);
  }
}
BENCHMARK(BM_ThumbnailDecode)->Unit(benchmark::kMillisecond);

// The UI thread while that decode runs off it: the longest gap between two turns of its event loop.
void BM_ThumbnailUiStall(benchmark::State& state) {
  const QByteArray bytes = cameraJpeg();
  double worst = 0;
  for (auto _ : state) {
    auto out = testing::start(decodeImageOffThread(bytes, QSize(240, 240), Qt::KeepAspectRatioByExpanding));
    QElapsedTimer gap;
    gap.start();
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
      worst = std::max(worst, gap.nsecsElapsed() / 1e6);
      gap.restart();
      if (out->done) loop.quit();
    });
    tick.start();
    loop.exec();
  }
  state.counters["worst_gap_ms"] = worst;
}
BENCHMARK(BM_ThumbnailUiStall)->Unit(benchmark::kMillisecond)->Iterations(10);

// The picker over 5,000 contacts: from opening to its first rows, and one search as the user types.
QList<PhoneContact> bigBook() {
  QList<PhoneContact> out;
  const QStringList first = {"Anna", "Ben", "Chloé", "Dev", "Emma", "Farid", "Grace", "Hiro", "Isla", "Jonas"};
  const QStringList last = {"Bell", "Rao", "Smith", "Núñez", "Okafor", "Lind", "Tanaka", "Weiss", "Kaur", "Moreau"};
  for (int i = 0; i < 5000; ++i)
    out.append({first[i % 10] + QLatin1Char(' ') + last[(i / 10) % 10] + QLatin1Char(' ') + QString::number(i),
                {{QStringLiteral("+44 7700 %1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("mobile")}}});
  return out;
}

void BM_ContactPickerFirstRows(benchmark::State& state) {
  auto book = std::make_shared<FakePhoneContacts>();
  book->contacts = bigBook();
  for (auto _ : state) {
    ContactPickerSheet sheet(book, nullptr);
    while (!sheet.loaded()) QCoreApplication::processEvents();
    benchmark::DoNotOptimize(sheet.findChildren<ContactRow*>().size());
  }
}
BENCHMARK(BM_ContactPickerFirstRows)->Unit(benchmark::kMillisecond);

void BM_ContactSearch(benchmark::State& state) {
  const QList<PhoneContact> book = bigBook();
  for (auto _ : state) benchmark::DoNotOptimize(searchContacts(book, QStringLiteral("an be")));
}
BENCHMARK(BM_ContactSearch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vemba

int main(int argc, char** argv) { return vemba::runWidgetBenchmarks(argc, argv, true); }
