// A thread of 200 replies scrolled end to end frame by frame, paired: each reply with a phone-sized photo
// (1600 x 1200 JPEG, served by the fake HTTP client, fetched once shown and decoded off the UI thread
// at the tile's size) against the same replies without it. Frame figures as the thread screen bench
// reports them, and the bytes the decoded pictures hold at the end against their budget.

#include "core/design/app_theme.h"
#include "core/design/theme_animator.h"
#include "features/media/presentation/media_providers.h"
#include "open_thread_kit.h"
#include "photo_jpeg.h"
#include "widget_bench_main.h"

namespace vemba {
namespace {

using namespace vemba::bench;

constexpr int kReplies = 200;

QByteArray photoJpeg() {
  static const QByteArray bytes = bench::photoJpeg(QSize(1600, 1200), 120, QSize(90, 60));
  return bytes;
}

MessageList replies(bool pictures) {
  const QDateTime start = QDateTime(QDate(2025, 6, 11), QTime(8, 0), Qt::UTC);
  std::vector<Message> list;
  for (int i = 0; i < kReplies; ++i) {
    Message m;
    m.id = QStringLiteral("m%1").arg(i);
    m.conversationId = QStringLiteral("c1");
    m.role = MessageRole::assistant;
    m.text = QStringLiteral("%1: here is the photo from the listing.").arg(i);
    m.createdAt = start.addSecs(i);
    if (pictures) {
      MediaRef photo;
      photo.id = QStringLiteral("p%1").arg(i);
      photo.name = QStringLiteral("photo%1.jpg").arg(i);
      photo.mime = QStringLiteral("image/jpeg");
      photo.width = 1600;
      photo.height = 1200;
      photo.bytes = photoJpeg().size();
      m.media = {photo};
    }
    list.push_back(std::move(m));
  }
  return MessageList(std::move(list));
}

void servePhotos(FakeHttpClient& http) {
  for (int i = 0; i < kReplies; ++i)
    http.on("GET", QStringLiteral("/v1/media/p%1").arg(i), FakeHttpClient::Reply::text(200, photoJpeg(), "image/jpeg"));
}

// range(0): 1 with a photo in every reply, 0 the same replies without.
void BM_ScrollTwoHundredReplies(benchmark::State& state) {
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  const bool pictures = state.range(0) == 1;
  OpenThread thread(replies(pictures), servePhotos);
  thread.open();
  thread.frame();
  ScrollRun run;
  for (auto _ : state) scrollEndToEnd(thread, static_cast<int>(state.range(1)), run);
  reportFrames(state, std::move(run), thread.screen->list()->viewport()->size());
  const std::shared_ptr<DecodedImages> decoded = thread.container.read(decodedImagesProvider);
  state.counters["decoded_MiB"] = static_cast<double>(decoded->heldBytes()) / (1024.0 * 1024.0);
  state.counters["decoded_budget_MiB"] = static_cast<double>(DecodedImages::kBudgetBytes) / (1024.0 * 1024.0);
  state.counters["http_requests"] = static_cast<double>(thread.http->requests().size());
}
BENCHMARK(BM_ScrollTwoHundredReplies)
    ->ArgNames({"pictures", "px"})
    ->Args({0, 120})
    ->Args({1, 120})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vemba

int main(int argc, char** argv) { return vemba::runWidgetBenchmarks(argc, argv, true); }
