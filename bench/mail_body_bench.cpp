// An email's body to its first painted frame: a 200 KB newsletter, from the mail screen's construction (what
// the route builds) to the first frame of the web view that shows the newsletter's banner colour, against the
// mail endpoints on 127.0.0.1. Cold is the first mail of a process (the web view module loads and the
// engine starts); warm is another mail of the same size in the same process. Every round is a process of its
// own; the figures are the medians (and minimums) over the rounds.
//
//   QT_QPA_PLATFORM=offscreen build/release/bench/mail_body_bench [rounds] [bytes, 200000 unless given]
// (as root the engine needs QTWEBENGINE_DISABLE_SANDBOX=1, which the program sets for itself.)

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

#include "app/app_fonts.h"
#include "core/container/container.h"
#include "core/network/api_providers.h"
#include "core/ui/overlay_layer.h"
#include "features/mail/presentation/mail_body_frame.h"
#include "features/mail/presentation/mail_screen.h"
#include "support/fake_backend.h"
#include "support/mail_backend.h"
#include "support/scripted_tokens.h"

namespace vemba {
namespace {

constexpr QRgb kBanner = qRgb(0xd0, 0x3a, 0x2c);

// About `bytes` of a newsletter's HTML: tables, inline styles, links and remote images (not fetched).
std::string newsletter(int issue, std::size_t bytes) {
  std::string html =
      "<table width=\"100%\" cellpadding=\"0\" cellspacing=\"0\"><tr><td style=\"background:#d03a2c;height:160px;"
      "color:#fff;font:700 28px sans-serif;padding:24px\">The Weekly, issue " +
      std::to_string(issue) + "</td></tr></table>";
  for (int i = 0; html.size() < bytes; ++i) {
    html += "<table width=\"100%\" style=\"border-collapse:collapse;margin:12px 0\"><tr><td style=\"padding:8px\">"
            "<img src=\"https://img.example.org/story" +
            std::to_string(i) +
            ".jpg\" width=\"120\" height=\"80\" alt=\"\"></td><td style=\"font:15px/1.5 Georgia,serif;color:#333;"
            "padding:8px\"><h2 style=\"margin:0 0 6px;font:700 18px sans-serif\">Story " +
            std::to_string(i) +
            ": what changed this week</h2><p>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod "
            "tempor incididunt ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation "
            "ullamco laboris nisi ut aliquip ex ea commodo consequat.</p><p><a href=\"https://example.org/s/" +
            std::to_string(i) + "\" style=\"color:#d03a2c\">Read more</a></p></td></tr></table>";
  }
  return html;
}

bool showsBanner(QWidget* view) {
  const QImage image = view->grab().toImage();
  for (int y = 4; y < std::min(image.height(), 120); y += 8)
    for (int x = 4; x < image.width(); x += 16)
      if (image.pixel(x, y) == kBanner) return true;
  return false;
}

// Milliseconds from the screen's construction to a frame of its body with the banner in it.
double openToPaint(Container& container, QWidget& window, const QString& id) {
  QElapsedTimer timer;
  timer.start();
  auto* screen = new MailScreen(container, nullptr, id, std::nullopt, &window);
  screen->setGeometry(window.rect());
  screen->show();
  double ms = -1;
  const bool painted = QTest::qWaitFor([&] {
    MailBodyFrame* body = screen->body();
    if (body && body->loaded() && showsBanner(body)) {
      ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
      return true;
    }
    return false;
  }, 60'000);
  delete screen;
  return painted ? ms : -1;
}

int oneRound(int argc, char** argv, std::size_t bytes) {
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QApplication app(argc, argv);
  installAppFonts();
  FakeBackend api;
  MailBackend mail(api);
  for (int i : {1, 2})
    mail.put(QStringLiteral("n%1").arg(i), Json{{"id", "n" + std::to_string(i)},
                                                 {"from", "The Weekly <news@example.org>"},
                                                 {"subject", "The Weekly"},
                                                 {"html", newsletter(i, bytes)},
                                                 {"remoteImages", 40}});
  Container container({authTokenProvider.overrideWithValue(std::make_shared<ScriptedTokens>()),
                       apiBaseUrlProvider.overrideWithValue(api.url().toString(QUrl::StripTrailingSlash))});
  QWidget window;
  window.resize(480, 900);
  OverlayLayer::install(&window);
  container.attachTo(&window);
  window.show();
  QTest::qWait(50);
  const double cold = openToPaint(container, window, QStringLiteral("n1"));
  const double warm = openToPaint(container, window, QStringLiteral("n2"));
  std::printf("%.1f %.1f\n", cold, warm);
  return cold < 0 || warm < 0 ? 1 : 0;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace
}  // namespace vemba

int main(int argc, char** argv) {
  using namespace vemba;
  if (argc > 2 && std::string(argv[1]) == "--one") return oneRound(argc, argv, std::stoul(argv[2]));
  QCoreApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  const std::size_t bytes = argc > 2 ? std::stoul(argv[2]) : 200'000;
  std::vector<double> cold, warm;
  for (int i = 0; i < rounds; ++i) {
    QProcess round;
    round.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    round.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--one"), QString::number(bytes)});
    if (!round.waitForFinished(120'000) || round.exitCode() != 0) {
      std::fprintf(stderr, "round %d failed\n", i + 1);
      return 1;
    }
    const QList<QByteArray> figures = round.readAllStandardOutput().trimmed().split(' ');
    cold.push_back(figures.value(0).toDouble());
    warm.push_back(figures.value(1).toDouble());
  }
  std::printf("%zu-byte newsletter, screen to first body frame, %d rounds: cold median %.1f ms (min %.1f), warm "
              "median %.1f ms (min %.1f)\n",
              bytes, rounds, median(cold), *std::min_element(cold.begin(), cold.end()), median(warm),
              *std::min_element(warm.begin(), warm.end()));
  return 0;
}
