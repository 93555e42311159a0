// The thread screen with real rows over a seeded thread (no network): opening 10,000 messages to the
// first painted frame, scrolling that thread end to end frame by frame, the memory it holds, and a
// 20 KB answer streamed as 2,000 pieces into a thread of 500 messages (in one frame, over 20 and over
// 100; as paragraphs and as one long paragraph) against the final text arriving in one piece and
// painted in one frame. The window is shown on the offscreen platform and a frame paints what the
// app's would: the dirty region, through the window's backing store.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

#include "app/app_fonts.h"
#include "core/container/container.h"
#include "core/design/app_theme.h"
#include "core/design/theme_animator.h"
#include "core/network/api_providers.h"
#include "core/ui/virtual_list.h"
#include "core/utils/json_helpers.h"
#include "features/conversations/presentation/conversation_links.h"
#include "features/conversations/presentation/thread/thread_rows.h"
#include "features/conversations/presentation/thread_screen.h"
#include "features/conversations/presentation/widgets/message_view.h"
#include "support/fake_http_client.h"
#include "support/fixed_token_provider.h"
#include "widget_bench_main.h"

namespace vemba {
namespace {

const QSize kWindow(480, 800);

MessageList messages(int count) {
  const QString words = QStringLiteral("lorem ipsum dolor sit amet consectetur ");
  const QDateTime start = QDateTime(QDate(2025, 6, 11), QTime(8, 0), Qt::UTC);
  std::vector<Message> list;
  list.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Message m;
    m.id = QStringLiteral("m%1").arg(i);
    m.conversationId = QStringLiteral("c1");
    m.role = i % 2 ? MessageRole::assistant : MessageRole::user;
    m.text = QStringLiteral("%1: ").arg(i) + words.repeated(1 + (i * 7) % 20);
    m.createdAt = start.addSecs(i);
    list.push_back(std::move(m));
  }
  return MessageList(std::move(list));
}

// What a frame really painted through the window's backing store: the viewport's paint events (their
// region is the frame's dirty area in the list; its rows are see-through) and how many widgets inside
// it, rows and their parts, were painted.
struct PaintCounter : QObject {
  explicit PaintCounter(QWidget* viewport) : viewport(viewport) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The window's update request paints and flushes its dirty region: timed by delivering it here.
    if (event->type() == QEvent::UpdateRequest && watched == viewport->window() && !inUpdate) {
      inUpdate = true;
      QElapsedTimer timer;
      timer.start();
      watched->event(event);
      paintMs += static_cast<double>(timer.nsecsElapsed()) / 1e6;
      inUpdate = false;
      return true;
    }
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(watched);
      if (widget == viewport) {
        for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) pixels += qint64(r.width()) * r.height();
      } else if (viewport->isAncestorOf(widget)) {
        ++events;
      }
    }
    return false;
  }
  QWidget* viewport;
  qint64 events = 0;
  qint64 pixels = 0;
  double paintMs = 0;
  bool inUpdate = false;
};

// One open thread in its own container and a window shown on the offscreen platform; the refresh
// it starts never answers.
struct OpenThread {
  explicit OpenThread(const MessageList& seeded)
      : container({httpClientProvider.overrideWithValue(http),
                   authTokenProvider.overrideWithValue(std::make_shared<FixedTokenProvider>()),
                   apiBaseUrlProvider.overrideWithValue(QStringLiteral("https://api.test")),
                   conversationsUidProvider.overrideWith([](Ref&) { return std::optional<QString>("u1"); })}) {
    http->on("GET", "/v1/conversations/c1", FakeHttpClient::Reply::never());
    http->on("GET", "/v1/conversations/c1/messages", FakeHttpClient::Reply::never());
    Conversation conversation;
    conversation.id = QStringLiteral("c1");
    conversation.title = QStringLiteral("Bench");
    conversation.status = ConversationStatus::working;
    container.read(threadSeedsProvider)->insert(QStringLiteral("c1"), ThreadSeed{conversation, seeded});
    window.resize(kWindow);
    container.attachTo(&window);
  }
  void open() {
    screen = new ThreadScreen(container, QStringLiteral("c1"), ThreadLayout::chat, false, &window);
    screen->setGeometry(window.rect());
    window.show();
    QCoreApplication::sendPostedEvents();
    paints = std::make_unique<PaintCounter>(screen->list()->viewport());
  }
  void stream(const QString& piece) {
    container.read(threadProvider(QStringLiteral("c1")).notifier())
        ->applyEvent(ThreadEvent{QStringLiteral("message.delta"), QStringLiteral("c1"),
                                 Json{{"id", "r1"}, {"delta", piece.toStdString()}}});
  }
  // One frame as the running app has it: what is due runs, then the window's update request paints
  // the dirty region into its backing store and flushes it (a moved or grown row, a blitted scroll's
  // exposed strip), never the whole viewport unless all of it changed.
  void frame() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // The update request is posted at low priority by what ran above: delivered here, as the next turn
    // of the loop would.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    // An event loop deletes what was let go each turn; sendPostedEvents() alone never does.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
  Container container;
  QWidget window;
  ThreadScreen* screen = nullptr;
  std::unique_ptr<PaintCounter> paints;
};

// CPU time of this thread, in milliseconds: on a shared machine a frame's wall time also holds the
// time other programs ran.
double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

qint64 residentKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  return 0;
}

void BM_OpenTenThousandToFirstFrame(benchmark::State& state) {
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  const MessageList seeded = messages(10000);
  for (auto _ : state) {
    state.PauseTiming();
    auto thread = std::make_unique<OpenThread>(seeded);
    state.ResumeTiming();
    thread->open();
    thread->frame();
    state.PauseTiming();
    state.counters["live_rows"] = thread->screen->list()->liveRowCount();
    thread.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenTenThousandToFirstFrame)->Unit(benchmark::kMillisecond);

// From the newest end to the oldest message in wheel-sized steps, one painted frame a step.
void BM_ScrollTenThousandEndToEnd(benchmark::State& state) {
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  const qint64 before = residentKiB();
  OpenThread thread(messages(10000));
  thread.open();
  thread.frame();
  const qint64 opened = residentKiB();
  QScrollBar* bar = thread.screen->list()->verticalScrollBar();
  const int step = static_cast<int>(state.range(0));
  std::vector<double> times;
  std::vector<double> cpuTimes;  // the thread's own time: what a frame costs without other programs
  double worst = 0;
  double total = 0;
  int frames = 0;
  int over16 = 0;
  qint64 pixels = 0;
  for (auto _ : state) {
    bar->setValue(bar->maximum());
    thread.frame();
    const qint64 painted = thread.paints->pixels;
    while (bar->value() > bar->minimum()) {
      QElapsedTimer timer;
      timer.start();
      const double cpuStart = threadCpuMs();
      bar->setValue(bar->value() - step);
      thread.frame();
      const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
      cpuTimes.push_back(threadCpuMs() - cpuStart);
      times.push_back(ms);
      worst = std::max(worst, ms);
      total += ms;
      over16 += ms > 16 ? 1 : 0;
      ++frames;
    }
    pixels += thread.paints->pixels - painted;
  }
  const QSize viewport = thread.screen->list()->viewport()->size();
  // Of the viewport, the share each frame painted.
  state.counters["painted_per_frame"] =
      frames ? static_cast<double>(pixels) / frames / (viewport.width() * viewport.height()) : 0;
  state.counters["frames"] = frames;
  state.counters["worst_frame_ms"] = worst;
  state.counters["mean_frame_ms"] = frames ? total / frames : 0;
  state.counters["frames_over_16ms"] = over16;
  std::sort(times.begin(), times.end());
  std::sort(cpuTimes.begin(), cpuTimes.end());
  auto quantile = [](const std::vector<double>& sorted, double q) {
    return sorted.empty()
               ? 0.0
               : sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * static_cast<double>(sorted.size())))];
  };
  state.counters["p50_frame_ms"] = quantile(times, 0.5);
  state.counters["p99_frame_ms"] = quantile(times, 0.99);
  state.counters["p999_frame_ms"] = quantile(times, 0.999);
  state.counters["cpu_p99_frame_ms"] = quantile(cpuTimes, 0.99);
  state.counters["cpu_worst_frame_ms"] = cpuTimes.empty() ? 0.0 : cpuTimes.back();
  state.counters["cpu_frames_over_16ms"] =
      static_cast<double>(cpuTimes.end() - std::upper_bound(cpuTimes.begin(), cpuTimes.end(), 16.0));
  state.counters["open_thread_MiB"] = static_cast<double>(opened - before) / 1024.0;
  state.counters["after_scroll_MiB"] = static_cast<double>(residentKiB() - before) / 1024.0;
}
BENCHMARK(BM_ScrollTenThousandEndToEnd)->ArgName("px")->Arg(120)->Iterations(1)->Unit(benchmark::kMillisecond);

// range(1) of the streaming benchmarks: the answer's shape.
enum Shape { paragraphs = 0, oneParagraph = 1 };

QString answerPiece(int i, int shape) {
  // 2,000 pieces of 10 characters: 20 KB; as paragraphs of eight sentences, or one paragraph throughout.
  static const QString sentence = QStringLiteral("The answer goes on and on, paragraph after paragraph. ");
  static const QString asParagraphs = (sentence.repeated(8).trimmed() + QStringLiteral("\n\n")).repeated(50);
  static const QString asOne = sentence.repeated(400);
  return (shape == oneParagraph ? asOne : asParagraphs).mid(i * 10, 10);
}

QString finalAnswer(int shape) {
  QString full;
  for (int i = 0; i < 2000; ++i) full += answerPiece(i, shape);
  return full;
}

// The yardstick: the final 20 KB text arriving in one piece in the same open thread, laid out and
// painted in one frame as the app does.
double finalTextOnceMs(const MessageList& seeded, int shape, int repeats) {
  const QString full = finalAnswer(shape);
  double best = 0;
  for (int i = 0; i < repeats; ++i) {
    auto thread = std::make_unique<OpenThread>(seeded);
    thread->open();
    thread->frame();
    QElapsedTimer timer;
    timer.start();
    thread->stream(full);
    thread->frame();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    best = i == 0 ? ms : std::min(best, ms);
    thread.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return best;
}

// The peer: Qt's own markdown document given the same final text at the same width and font, laid
// out and painted once at the same device pixel ratio.
double setMarkdownYardstickMs(const QString& text, int width, int repeats) {
  double best = 0;
  for (int i = 0; i < repeats; ++i) {
    QElapsedTimer timer;
    timer.start();
    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setDefaultFont(TextStyle().withSize(16).withHeight(1.55).font());
    doc.setMarkdown(text, QTextDocument::MarkdownDialectGitHub);
    doc.setTextWidth(width);
    const QSizeF size = doc.size();
    QImage image(QSize(width, static_cast<int>(size.height()) + 1) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::white);
    QPainter painter(&image);
    doc.drawContents(&painter);
    painter.end();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    best = i == 0 ? ms : std::min(best, ms);
  }
  return best;
}

// The width the streamed answer's text is laid out at in the open thread.
int answerWidth(const MessageList& seeded, int shape) {
  auto thread = std::make_unique<OpenThread>(seeded);
  thread->open();
  thread->frame();
  thread->stream(finalAnswer(shape));
  thread->frame();
  int width = 0;
  for (const AssistantMarkdown* markdown : thread->screen->findChildren<AssistantMarkdown*>())
    if (markdown->shown().size() > 1000) width = markdown->width();
  thread.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return width;
}

// range(0): pieces that arrive within one turn (one read of the event stream) before a frame.
// Reports `vs_final_once`: the stream's cost over laying out and painting the final text once.
void BM_StreamTwentyKilobytes(benchmark::State& state) {
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  const MessageList seeded = messages(500);
  const int perFrame = static_cast<int>(state.range(0));
  const int shape = static_cast<int>(state.range(1));
  quint64 measures = 0;
  qint64 pixels = 0;
  qint64 paintEvents = 0;
  int frames = 0;
  qint64 viewportArea = 0;
  double paintMs = 0;
  double streamed = 0;
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto thread = std::make_unique<OpenThread>(seeded);
    thread->open();
    thread->frame();
    const quint64 start = thread->screen->list()->measureCount();
    const qint64 painted = thread->paints->pixels;
    const qint64 events = thread->paints->events;
    const double paintStart = thread->paints->paintMs;
    frames = 2000 / perFrame + 1;
    QElapsedTimer timer;
    timer.start();
    state.ResumeTiming();
    for (int i = 0; i < 2000; ++i) {
      thread->stream(answerPiece(i, shape));
      if ((i + 1) % perFrame == 0) thread->frame();
    }
    thread->frame();
    state.PauseTiming();
    streamed += static_cast<double>(timer.nsecsElapsed()) / 1e6;
    ++runs;
    measures = thread->screen->list()->measureCount() - start;
    pixels = thread->paints->pixels - painted;
    paintEvents = thread->paints->events - events;
    paintMs = thread->paints->paintMs - paintStart;
    viewportArea = thread->screen->list()->viewport()->width() * thread->screen->list()->viewport()->height();
    thread.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  const double once = finalTextOnceMs(seeded, shape, 5);
  const double yardstick = setMarkdownYardstickMs(finalAnswer(shape), answerWidth(seeded, shape), 5);
  state.counters["yardstick_ms"] = yardstick;
  state.counters["vs_yardstick"] = yardstick > 0 ? streamed / runs / yardstick : 0;
  state.counters["once_vs_yardstick"] = yardstick > 0 ? once / yardstick : 0;
  state.counters["rows_measured"] = static_cast<double>(measures);
  state.counters["paint_events"] = static_cast<double>(paintEvents);
  // Of the last run, the time its update requests took: painting and flushing the dirty regions.
  state.counters["paint_ms"] = paintMs;
  state.counters["painted_per_frame"] = viewportArea ? static_cast<double>(pixels) / frames / viewportArea : 0;
  state.counters["final_once_ms"] = once;
  state.counters["vs_final_once"] = once > 0 ? streamed / runs / once : 0;
}
BENCHMARK(BM_StreamTwentyKilobytes)
    ->ArgNames({"pieces_per_frame", "one_paragraph"})
    ->Args({2000, paragraphs})
    ->Args({100, paragraphs})
    ->Args({20, paragraphs})
    ->Args({2000, oneParagraph})
    ->Args({100, oneParagraph})
    ->Args({20, oneParagraph})
    ->Unit(benchmark::kMillisecond);

void BM_FinalTextOnce(benchmark::State& state) {
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  const MessageList seeded = messages(500);
  // Timed from the piece's arrival to its painted frame; opening the thread is not part of it.
  for (auto _ : state) state.SetIterationTime(finalTextOnceMs(seeded, static_cast<int>(state.range(0)), 1) / 1e3);
}
BENCHMARK(BM_FinalTextOnce)
    ->ArgName("one_paragraph")
    ->Arg(paragraphs)
    ->Arg(oneParagraph)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vemba

int main(int argc, char** argv) { return vemba::runWidgetBenchmarks(argc, argv, true); }

