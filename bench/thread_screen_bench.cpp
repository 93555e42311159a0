// The thread screen with real rows over a seeded thread (no network): opening 10,000 messages to the
// first painted frame, scrolling that thread end to end frame by frame, the memory it holds, and a
// 20 KB answer streamed as 2,000 pieces into a thread of 500 messages (over 20 and over 100 frames; as
// paragraphs and as one long paragraph) against the final text arriving in one piece and
// painted in one frame, beside Qt's own markdown document given that final text; and inputs that must not
// freeze the window. The window is shown on the offscreen platform and a frame paints what the
// app's would: the dirty region, through the window's backing store.

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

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
#include "features/markdown/presentation/selectable_text.h"
#include "features/tasks/data/browser_task_notifier.h"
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

// 2,000 activity lines in runs of five between replies, each run led by the goal of a browser task of
// 100 steps, so every run's timeline tells its lines and the task's steps: opened, then scrolled end to
// end frame by frame as above. The narration is told once per change of a run, not per paint.
MessageList activityRuns(int lines) {
  const QDateTime start = QDateTime(QDate(2025, 6, 11), QTime(8, 0), Qt::UTC);
  const QString kinds[] = {QStringLiteral("Browsing · Order a chicken biryani for two from Meghana's"),
                           QStringLiteral("Clicking · \"Add to cart\" [12]"),
                           QStringLiteral("Typing · chicken biryani"),
                           QStringLiteral("Reading a page · https://www.swiggy.com/menu/123"),
                           QStringLiteral("Looking at the page")};
  std::vector<Message> list;
  int n = 0;
  for (int i = 0; i < lines; ++i) {
    Message m;
    m.id = QStringLiteral("a%1").arg(i);
    m.conversationId = QStringLiteral("c1");
    m.role = MessageRole::activity;
    m.text = kinds[i % 5];
    m.createdAt = start.addSecs(n++);
    list.push_back(m);
    if (i % 5 == 4) {
      Message reply;
      reply.id = QStringLiteral("r%1").arg(i);
      reply.conversationId = QStringLiteral("c1");
      reply.role = MessageRole::assistant;
      reply.text = QStringLiteral("Added it. Anything else for the order?");
      reply.createdAt = start.addSecs(n++);
      list.push_back(std::move(reply));
    }
  }
  return MessageList(std::move(list));
}

void seedTask(OpenThread& thread, int steps) {
  auto notifier = thread.container.read(browserTaskProvider(QStringLiteral("c1")).notifier());
  const auto event = [](const Json& frame) { return AppEvent::decode(QByteArray::fromStdString(frame.dump())); };
  const Json task{{"id", "t1"},
                  {"conversationId", "c1"},
                  {"goal", "Order a chicken biryani for two from Meghana's"},
                  {"status", "running"},
                  {"createdAt", "2025-06-11T08:00:00Z"}};
  notifier->applyUpdated(event(Json{{"type", "task.updated"}, {"data", {{"taskId", "t1"}, {"task", task}}}}).data);
  const char* actions[] = {"click_e12", "type", "scroll_down", "submit", "select"};
  for (int i = 1; i <= steps; ++i) {
    const Json step{{"taskId", "t1"},
                    {"step", i},
                    {"action", actions[i % 5]},
                    {"target", "button \"Item " + std::to_string(i) + " = two\""},
                    {"url", "https://www.swiggy.com/restaurants/meghana"}};
    notifier->applyStep(event(Json{{"type", "task.step"}, {"data", step}}).data);
  }
}

void BM_ScrollActivityRunsWithATask(benchmark::State& state) {
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  OpenThread thread(activityRuns(2000));
  thread.http->on("GET", "/v1/tasks", FakeHttpClient::Reply::never());
  QElapsedTimer opening;
  opening.start();
  thread.open();
  thread.frame();
  const double openMs = static_cast<double>(opening.nsecsElapsed()) / 1e6;
  QElapsedTimer seeding;
  seeding.start();
  seedTask(thread, 100);
  thread.frame();
  const double taskMs = static_cast<double>(seeding.nsecsElapsed()) / 1e6;
  ScrollRun run;
  for (auto _ : state) scrollEndToEnd(thread, static_cast<int>(state.range(0)), run);
  reportFrames(state, std::move(run), thread.screen->list()->viewport()->size());
  state.counters["open_ms"] = openMs;
  state.counters["task_of_100_steps_ms"] = taskMs;
}
BENCHMARK(BM_ScrollActivityRunsWithATask)->ArgName("px")->Arg(120)->Iterations(1)->Unit(benchmark::kMillisecond);

// Every case below runs one answer an iteration and is repeated (--benchmark_repetitions): the minimum
// and the median of the repetitions are what bench/thread_stream_run pairs with its peer.
void repeated(benchmark::internal::Benchmark* b) {
  b->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

// range(1) of the streaming benchmarks: the answer's shape.
enum Shape { paragraphs = 0, oneParagraph = 1 };

// A stream's cases: 2,000 pieces over 20 or 100 frames, in either shape.
void streamed(benchmark::internal::Benchmark* b) {
  b->ArgNames({"pieces_per_frame", "one_paragraph"});
  for (const int shape : {paragraphs, oneParagraph})
    for (const int perFrame : {100, 20}) b->Args({perFrame, shape});
  repeated(b);
}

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

double msSince(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

// The big assistant text of an open thread (the streamed answer), if shown yet.
const AssistantMarkdown* bigAnswer(const OpenThread& thread) {
  for (const AssistantMarkdown* markdown : thread.screen->findChildren<AssistantMarkdown*>())
    if (markdown->shown().size() > 1000) return markdown;
  return nullptr;
}

// The width and height the streamed answer's text stands at in the open thread.
QSize answerSize(const MessageList& seeded, int shape) {
  auto thread = std::make_unique<OpenThread>(seeded);
  thread->open();
  thread->frame();
  thread->stream(finalAnswer(shape));
  thread->frame();
  const AssistantMarkdown* markdown = bigAnswer(*thread);
  const QSize size = markdown ? markdown->size() : QSize();
  thread.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return size;
}

// The final text arriving in one piece in the same open thread, laid out and painted in one frame as the
// app does: timed from the piece's arrival to its painted frame; opening the thread is not part of it.
void BM_FinalTextOnce(benchmark::State& state) {
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  const MessageList seeded = messages(500);
  const QByteArray full = OpenThread::deltaFrame(finalAnswer(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    auto thread = std::make_unique<OpenThread>(seeded);
    thread->open();
    thread->frame();
    QElapsedTimer timer;
    timer.start();
    thread->streamFrame(full);
    thread->frame();
    state.SetIterationTime(msSince(timer) / 1e3);
    thread.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
BENCHMARK(BM_FinalTextOnce)->ArgName("one_paragraph")->Arg(paragraphs)->Arg(oneParagraph)->Apply(repeated);

// The yardstick: Qt's own markdown document given the same final text at the answer's width and font,
// laid out, and painted at the same device pixel ratio where the thread shows it: its newest window-high
// part (the frame of the app paints its viewport, not the whole answer). With `whole`, every window-high
// part from the top down is painted into the same picture in turn: each line once, as a stream that
// shows every line as it comes must paint it at the least.
void markdownYardstick(benchmark::State& state, bool whole) {
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  const int shape = static_cast<int>(state.range(0));
  const QString text = finalAnswer(shape);
  const int width = std::max(1, answerSize(messages(500), shape).width());
  const int window = kWindow.height();
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setDefaultFont(TextStyle().withSize(16).withHeight(1.55).font());
    doc.setMarkdown(text, QTextDocument::MarkdownDialectGitHub);
    doc.setTextWidth(width);
    const qreal height = doc.size().height();
    QImage image(QSize(width, window) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    const qreal newest = std::max(0.0, height - window);
    for (qreal top = whole ? 0.0 : newest;; top += window) {
      image.fill(Qt::white);
      QPainter painter(&image);
      painter.translate(0, -top);
      doc.drawContents(&painter, QRectF(0, top, width, window));
      painter.end();
      if (top + window >= height) break;
    }
    state.SetIterationTime(msSince(timer) / 1e3);
    state.counters["width"] = width;
    state.counters["height"] = height;
  }
}

void BM_SetMarkdownYardstick(benchmark::State& state) { markdownYardstick(state, false); }
BENCHMARK(BM_SetMarkdownYardstick)->ArgName("one_paragraph")->Arg(paragraphs)->Arg(oneParagraph)->Apply(repeated);

void BM_SetMarkdownPaintedWhole(benchmark::State& state) { markdownYardstick(state, true); }
BENCHMARK(BM_SetMarkdownPaintedWhole)->ArgName("one_paragraph")->Arg(paragraphs)->Arg(oneParagraph)->Apply(repeated);

// range(0): pieces that arrive within one turn (one read of the event stream) before a frame; timed from
// the first piece to the last frame painted.
void BM_StreamTwentyKilobytes(benchmark::State& state) {
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  const MessageList seeded = messages(500);
  const int perFrame = static_cast<int>(state.range(0));
  const int shape = static_cast<int>(state.range(1));
  QList<QByteArray> pieces;
  for (int i = 0; i < 2000; ++i) pieces.append(OpenThread::deltaFrame(answerPiece(i, shape)));
  for (auto _ : state) {
    auto thread = std::make_unique<OpenThread>(seeded);
    thread->open();
    thread->frame();
    const quint64 start = thread->screen->list()->measureCount();
    const qint64 painted = thread->paints->pixels;
    const qint64 events = thread->paints->events;
    const qint64 requests = thread->paints->requests;
    const double paintStart = thread->paints->paintMs;
    const int frames = 2000 / perFrame + 1;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 2000; ++i) {
      thread->streamFrame(pieces.at(i));
      if ((i + 1) % perFrame == 0) thread->frame();
    }
    thread->frame();
    state.SetIterationTime(msSince(timer) / 1e3);
    const qint64 viewportArea =
        qint64(thread->screen->list()->viewport()->width()) * thread->screen->list()->viewport()->height();
    state.counters["rows_measured"] = static_cast<double>(thread->screen->list()->measureCount() - start);
    state.counters["paint_events"] = static_cast<double>(thread->paints->events - events);
    state.counters["updates_per_frame"] = static_cast<double>(thread->paints->requests - requests) / frames;
    // The time the update requests took: painting and flushing the dirty regions.
    state.counters["paint_ms"] = thread->paints->paintMs - paintStart;
    state.counters["painted_per_frame"] =
        viewportArea ? static_cast<double>(thread->paints->pixels - painted) / frames / viewportArea : 0;
    thread.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
BENCHMARK(BM_StreamTwentyKilobytes)->Apply(streamed);

// The stream's floor in Qt's own text view: a read-only QTextEdit as large as the thread's viewport, its
// text as wide as the answer's and in the yardstick's font, given each frame's pieces at its end as plain
// text (no markdown read at all), following the end as it grows, painted through the window's backing
// store as the thread is. What any stream shown by Qt's text machinery pays: each new line laid out
// and painted, the growing paragraph shaped again, the viewport scrolled.
void BM_QtTextEditStreamed(benchmark::State& state) {
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  const int perFrame = static_cast<int>(state.range(0));
  const int shape = static_cast<int>(state.range(1));
  const int width = std::max(1, answerSize(messages(500), shape).width());
  QSize viewport;
  {
    OpenThread thread(messages(500));
    thread.open();
    thread.frame();
    viewport = thread.screen->list()->viewport()->size();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QStringList pieces;
  for (int i = 0; i < 2000; ++i) pieces.append(answerPiece(i, shape));
  for (auto _ : state) {
    auto window = std::make_unique<QWidget>();
    window->resize(kWindow);
    auto* edit = new QTextEdit(window.get());
    edit->setFrameShape(QFrame::NoFrame);
    edit->setReadOnly(true);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setLineWrapMode(QTextEdit::FixedPixelWidth);
    edit->setLineWrapColumnOrWidth(width);
    edit->document()->setDocumentMargin(0);
    edit->document()->setDefaultFont(TextStyle().withSize(16).withHeight(1.55).font());
    const int bar = edit->verticalScrollBar()->sizeHint().width();
    edit->setGeometry(0, 0, viewport.width() + bar, viewport.height());
    window->show();
    const auto frame = [] {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    };
    frame();
    PaintCounter paints(edit->viewport());
    QTextCursor end(edit->document());
    QElapsedTimer timer;
    timer.start();
    QString due;
    const auto show = [&] {
      end.movePosition(QTextCursor::End);
      end.insertText(due);
      due.clear();
      // The end's place needs the layout down to it, as a view that follows the end does.
      edit->document()->documentLayout()->documentSize();
      edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
      frame();
    };
    for (int i = 0; i < 2000; ++i) {
      due += pieces.at(i);
      if ((i + 1) % perFrame == 0) show();
    }
    show();
    state.SetIterationTime(msSince(timer) / 1e3);
    state.counters["paint_ms"] = paints.paintMs;
    state.counters["height"] = edit->document()->size().height();
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
BENCHMARK(BM_QtTextEditStreamed)->Apply(streamed);

// Inputs that must not freeze the window, each arriving in one piece into a streamed reply.
enum Input { nestedLists = 0, fiveMegabyteDelta = 1, megabyteLine = 2, tenMegabyteMessage = 3 };

QString freezeInput(int input) {
  switch (input) {
    case nestedLists: return QStringLiteral("- ").repeated(10000) + QStringLiteral("x");
    case fiveMegabyteDelta: return QStringLiteral("delta text ").repeated((5 << 20) / 11);
    case megabyteLine: return QStringLiteral("many words ").repeated((1 << 20) / 11);
    default: {
      const QString paragraph =
          QStringLiteral("A very long answer goes on and on, paragraph after paragraph. ").repeated(12) +
          QStringLiteral("\n\n");
      return paragraph.repeated((10 << 20) / paragraph.size());
    }
  }
}

// The longest the window's thread is held at once (`longest_stall_ms`), from the piece's arrival through
// the frames that follow until the whole text has been read and what shows stops growing for 20 frames
// (frames with nothing to do included); the time is that whole run.
// The 5 MB delta lands on a reply already streaming.
void BM_FreezeInput(benchmark::State& state) {
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  const MessageList seeded = messages(500);
  const int input = static_cast<int>(state.range(0));
  const QString text = freezeInput(input);
  const QByteArray frame = OpenThread::deltaFrame(text);
  for (auto _ : state) {
    auto thread = std::make_unique<OpenThread>(seeded);
    thread->open();
    thread->frame();
    if (input == fiveMegabyteDelta) {
      thread->stream(QStringLiteral("The answer starts "));
      thread->frame();
    }
    const qint64 before = residentKiB();
    QElapsedTimer all;
    all.start();
    QElapsedTimer timer;
    timer.start();
    thread->streamFrame(frame);
    thread->frame();
    const double arrival = msSince(timer);
    double worst = arrival;
    qsizetype shown = -1;
    int still = 0;
    int frames = 1;
    qint64 peak = residentKiB();
    for (; still < 20 && all.elapsed() < 600000; ++frames) {
      timer.restart();
      thread->frame();
      worst = std::max(worst, msSince(timer));
      peak = std::max(peak, residentKiB());
      qsizetype chars = 0;
      const AssistantMarkdown* markdown = bigAnswer(*thread);
      if (markdown && markdown->shown().size() >= text.size() * 9 / 10)
        for (const SelectableText* label : markdown->labels()) chars += label->textLength();
      still = chars > 0 && chars == shown ? still + 1 : 0;
      shown = chars;
    }
    state.SetIterationTime(msSince(all) / 1e3);
    state.counters["longest_stall_ms"] = worst;
    state.counters["arrival_frame_ms"] = arrival;
    state.counters["frames"] = frames;
    state.counters["shown_chars"] = static_cast<double>(shown);
    state.counters["peak_growth_MiB"] = static_cast<double>(peak - before) / 1024.0;
    thread.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
BENCHMARK(BM_FreezeInput)
    ->ArgName("input")
    ->Arg(nestedLists)
    ->Arg(fiveMegabyteDelta)
    ->Arg(megabyteLine)
    ->Arg(tenMegabyteMessage)
    ->Apply(repeated);

}  // namespace
}  // namespace vemba

int main(int argc, char** argv) { return vemba::runWidgetBenchmarks(argc, argv, true); }

