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
#include "open_thread_kit.h"
#include "widget_bench_main.h"

namespace vemba {
namespace {

using namespace vemba::bench;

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
  ScrollRun run;
  for (auto _ : state) scrollEndToEnd(thread, static_cast<int>(state.range(0)), run);
  reportFrames(state, std::move(run), thread.screen->list()->viewport()->size());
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

// A 10 MB reply arriving in one piece: the longest the window's thread is held at once, from the piece's
// arrival through the frames that follow until the whole text has been read and 50 more frames.
void BM_TenMegabyteMessage(benchmark::State& state) {
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  const MessageList seeded = messages(500);
  const QString paragraph =
      QStringLiteral("A very long answer goes on and on, paragraph after paragraph. ").repeated(12) +
      QStringLiteral("\n\n");
  const QString text = paragraph.repeated((10 << 20) / paragraph.size());
  double worst = 0;
  double arrival = 0;
  double readMs = 0;
  int steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto thread = std::make_unique<OpenThread>(seeded);
    thread->open();
    thread->frame();
    state.ResumeTiming();
    QElapsedTimer all;
    all.start();
    QElapsedTimer timer;
    timer.start();
    thread->stream(text);
    thread->frame();
    arrival = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    worst = arrival;
    steps = 1;
    const AssistantMarkdown* markdown = nullptr;
    for (int after = 0; after < 50 && steps < 100000; ++steps) {
      if (!markdown)
        for (const AssistantMarkdown* m : thread->screen->findChildren<AssistantMarkdown*>())
          if (m->shown().size() > 1000) markdown = m;
      if (markdown && markdown->shown().size() >= text.size() / 2) {
        if (after == 0) readMs = static_cast<double>(all.nsecsElapsed()) / 1e6;
        ++after;
      }
      timer.restart();
      thread->frame();
      worst = std::max(worst, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    state.PauseTiming();
    thread.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  state.counters["longest_stall_ms"] = worst;
  state.counters["arrival_frame_ms"] = arrival;
  state.counters["read_ms"] = readMs;
  state.counters["frames"] = steps;
}
BENCHMARK(BM_TenMegabyteMessage)->Iterations(1)->Unit(benchmark::kMillisecond);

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

