#pragma once

// One open thread screen on the offscreen platform for the benchmarks that scroll or stream into it:
// real rows over a seeded thread (the refresh it starts never answers), frames painted as the app's
// window paints them, and the frame figures they report.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPaintEvent>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "core/async/fire_and_log.h"
#include "core/container/container.h"
#include "core/network/api_providers.h"
#include "core/network/app_event.h"
#include "core/network/frame_decoding.h"
#include "core/ui/virtual_list.h"
#include "features/auth/domain/auth_providers.h"
#include "features/conversations/data/thread_event_decoder.h"
#include "features/conversations/presentation/conversation_links.h"
#include "features/conversations/presentation/thread_screen.h"
#include "support/fake_http_client.h"
#include "support/fixed_token_provider.h"

namespace vemba::bench {

inline const QSize kWindow(480, 800);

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
      ++requests;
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
  qint64 requests = 0;  // update requests the window took
  qint64 pixels = 0;
  double paintMs = 0;
  bool inUpdate = false;
};

// One open thread in its own container and a window shown on the offscreen platform; the refresh
// it starts never answers.
struct OpenThread {
  // `serve` scripts the fake HTTP client before anything is built (the media a thread shows).
  explicit OpenThread(const MessageList& seeded, const std::function<void(FakeHttpClient&)>& serve = {})
      : container({httpClientProvider.overrideWithValue(http),
                   authTokenProvider.overrideWithValue(std::make_shared<FixedTokenProvider>()),
                   apiBaseUrlProvider.overrideWithValue(QStringLiteral("https://api.test")),
                   conversationsUidProvider.overrideWith([](Ref&) { return std::optional<QString>("u1"); }),
                   currentUidProvider.overrideWith([](Ref&) { return std::optional<QString>("u1"); })}) {
    if (serve) serve(*http);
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
    screen = new ThreadScreen(container, nullptr, QStringLiteral("c1"), ThreadLayout::chat, false, &window);
    screen->setGeometry(window.rect());
    window.show();
    QCoreApplication::sendPostedEvents();
    paints = std::make_unique<PaintCounter>(screen->list()->viewport());
  }
  // A streamed piece as the event stream brings it: the frame's JSON, UTF-8 (made before the clock runs:
  // the app never holds a piece as text before it decodes it).
  static QByteArray deltaFrame(const QString& piece) {
    const Json frame{{"seq", 1},
                     {"type", "message.delta"},
                     {"conversationId", "c1"},
                     {"data", {{"id", "r1"}, {"delta", piece.toStdString()}}}};
    return QByteArray::fromStdString(frame.dump());
  }
  // The frame decoded and applied as the live route does it: a long frame is decoded on a worker and
  // applied in the turn of the loop its decoding ends in (a later frame()).
  void streamFrame(const QByteArray& frame) { fireAndLog(apply(frame), QStringLiteral("[bench] frame")); }
  QCoro::Task<> apply(QByteArray frame) {
    const AppEvent event = co_await decodeFrame(std::move(frame));
    container.read(threadProvider(QStringLiteral("c1")).notifier())->applyEvent(threadEventOf(event));
  }
  void stream(const QString& piece) { streamFrame(deltaFrame(piece)); }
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
inline double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

inline qint64 residentKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  return 0;
}


// The frames of one pass from the newest end to the oldest message in steps of `step` pixels, one painted
// frame a step: wall and thread CPU time of each, and the pixels painted.
struct ScrollRun {
  std::vector<double> times;
  std::vector<double> cpuTimes;  // the thread's own time: what a frame costs without other programs
  qint64 pixels = 0;
};

inline void scrollEndToEnd(OpenThread& thread, int step, ScrollRun& run) {
  QScrollBar* bar = thread.screen->list()->verticalScrollBar();
  bar->setValue(bar->maximum());
  thread.frame();
  const qint64 painted = thread.paints->pixels;
  while (bar->value() > bar->minimum()) {
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = threadCpuMs();
    bar->setValue(bar->value() - step);
    thread.frame();
    run.times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    run.cpuTimes.push_back(threadCpuMs() - cpuStart);
  }
  run.pixels += thread.paints->pixels - painted;
}

// The frame figures of the runs as the benchmark's counters.
inline void reportFrames(benchmark::State& state, ScrollRun run, QSize viewport) {
  const auto frames = static_cast<double>(run.times.size());
  double total = 0;
  for (double ms : run.times) total += ms;
  std::sort(run.times.begin(), run.times.end());
  std::sort(run.cpuTimes.begin(), run.cpuTimes.end());
  auto quantile = [](const std::vector<double>& sorted, double q) {
    return sorted.empty()
               ? 0.0
               : sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * static_cast<double>(sorted.size())))];
  };
  auto over16 = [](const std::vector<double>& sorted) {
    return static_cast<double>(sorted.end() - std::upper_bound(sorted.begin(), sorted.end(), 16.0));
  };
  // Of the viewport, the share each frame painted.
  state.counters["painted_per_frame"] =
      frames > 0 ? static_cast<double>(run.pixels) / frames / (viewport.width() * viewport.height()) : 0;
  state.counters["frames"] = frames;
  state.counters["worst_frame_ms"] = run.times.empty() ? 0.0 : run.times.back();
  state.counters["mean_frame_ms"] = frames > 0 ? total / frames : 0;
  state.counters["frames_over_16ms"] = over16(run.times);
  state.counters["p50_frame_ms"] = quantile(run.times, 0.5);
  state.counters["p99_frame_ms"] = quantile(run.times, 0.99);
  state.counters["p999_frame_ms"] = quantile(run.times, 0.999);
  state.counters["cpu_p99_frame_ms"] = quantile(run.cpuTimes, 0.99);
  state.counters["cpu_worst_frame_ms"] = run.cpuTimes.empty() ? 0.0 : run.cpuTimes.back();
  state.counters["cpu_frames_over_16ms"] = over16(run.cpuTimes);
}

}  // namespace vemba::bench
