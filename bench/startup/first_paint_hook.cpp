// Preloaded into a program (LD_PRELOAD) to end it at its first flushed frame that shows more than one colour:
// start-up measured from outside the program, the same way for the shipped `vemba` and for its peer, with no
// code of the benchmark inside either. After each frame a window paints (its exposure, an update request) the
// window's pixels are read back from the display server, which holds what was flushed; a frame of one colour
// (the empty window) is noted and passed over.
//
// Writes to the file VEMBA_FIRST_PAINT_OUT, one line per frame seen, "frame <ms> uniform|content", the ms
// counted from VEMBA_FIRST_PAINT_T0 (CLOCK_MONOTONIC ns, when the runner started the program), then the
// shared objects mapped at that moment ("mapped <path>"), and ends the process at once.
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <unistd.h>

namespace {

double sinceStart() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const char* t0 = std::getenv("VEMBA_FIRST_PAINT_T0");
  const double ms = double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6;
  return t0 ? ms - std::strtod(t0, nullptr) / 1e6 : ms;
}

bool uniform(const QImage& image) {
  if (image.isNull() || image.width() == 0 || image.height() == 0) return true;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  const QRgb first = rgb.pixel(0, 0);
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x)
      if (line[x] != first) return false;
  }
  return true;
}

void copySmaps(const char* path) {
  FILE* in = std::fopen("/proc/self/smaps", "r");
  FILE* out = std::fopen(path, "w");
  if (in && out) {
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) std::fwrite(buffer, 1, n, out);
  }
  if (in) std::fclose(in);
  if (out) std::fclose(out);
}

class FirstPaint : public QObject {
public:
  explicit FirstPaint(QObject* parent) : QObject(parent) {
    const char* path = std::getenv("VEMBA_FIRST_PAINT_OUT");
    out_ = path ? std::fopen(path, "w") : stderr;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Expose || type == QEvent::UpdateRequest) && !pending_ && qobject_cast<QWindow*>(watched)) {
      // The frame is painted and flushed while this event is handled: look once it is done.
      pending_ = true;
      QMetaObject::invokeMethod(this, [this] { look(); }, Qt::QueuedConnection);
    }
    return false;
  }

private:
  void look() {
    pending_ = false;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
      if (!window->isVisible() || !window->isExposed() || !window->screen()) continue;
      const QImage shown = window->screen()->grabWindow(window->winId()).toImage();
      const bool content = !uniform(shown);
      std::fprintf(out_, "frame %.3f %s\n", sinceStart(), content ? "content" : "uniform");
      if (!content) continue;
      std::set<std::string> mapped;
      if (FILE* maps = std::fopen("/proc/self/maps", "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, maps)) {
          const std::string text(line);
          const auto slash = text.find('/');
          if (slash != std::string::npos && text.find(".so") != std::string::npos)
            mapped.insert(text.substr(slash, text.size() - slash - 1));
        }
        std::fclose(maps);
      }
      for (const std::string& path : mapped) std::fprintf(out_, "mapped %s\n", path.c_str());
      std::fflush(out_);
      // Where the memory is at that frame, and the frame itself, for a look by hand
      // (VEMBA_FIRST_PAINT_SMAPS=<file>, VEMBA_FIRST_PAINT_PNG=<file>).
      if (const char* smaps = std::getenv("VEMBA_FIRST_PAINT_SMAPS")) copySmaps(smaps);
      if (const char* png = std::getenv("VEMBA_FIRST_PAINT_PNG")) shown.save(QString::fromLocal8Bit(png), "PNG");
      _exit(0);
    }
    std::fflush(out_);
  }

  FILE* out_;
  bool pending_ = false;
};

void install() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    QCoreApplication::instance()->installEventFilter(new FirstPaint(QCoreApplication::instance()));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
