/*
 * Tests the blurred picture of the page that overlays paint behind themselves. The first test
 * inspects the pixels of one capture; the parameterised one opens a toast and a sheet and counts
 * how often their backdrop captures. Capturing is tied to painting, so the tests call grab() to
 * force a paint, and they drain the Scheduler first so that pending page changes have been
 * delivered. A capture should be reused until the page or the window size changes.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>

#include "core/async/scheduler.h"
#include "core/ui/modal_route.h"
#include "core/ui/overlay_backdrop.h"
#include "core/ui/overlay_layer.h"
#include "core/widgets/vemba_toast.h"
#include "support/fake_clock.h"
#include "support/overlay_window.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

// Red on the left half, blue on the right.
class TwoColours : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRect(0, 0, width() / 2, height()), Qt::red);
    // The width is what the first half leaves over, so an odd width has no unpainted column.
    p.fillRect(QRect(width() / 2, 0, width() - width() / 2, height()), Qt::blue);
  }
};

class Green : public OverlayEntry {
protected:
  // Pure red and pure blue contain no green, so green in a capture can come only from this
  // overlay.
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::green); }
};

TEST(OverlayBackdropTest, CapturesThePageBlurredWithoutOverlaysAndWithoutFadingEdges) {
  test::OverlayWindow host(QSize(200, 100));
  delete host.page;
  auto* page = new TwoColours(&host.window);
  page->setGeometry(host.window.rect());
  page->show();
  OverlayLayer::of(page)->insert(new Green());

  const QImage img = OverlayBackdrop::capturePage(&host.window, 16, 4).convertToFormat(QImage::Format_ARGB32);
  // The last argument scales the picture down: 200 by 100 divided by 4 is 50 by 25.
  ASSERT_EQ(img.size(), QSize(50, 25));
  // Two opposite corners and the middle. Full alpha at the corners shows that the blur does not
  // mix in transparency from beyond the page.
  for (const QPoint at : {QPoint(0, 0), QPoint(49, 24), QPoint(25, 12)}) {
    EXPECT_EQ(qAlpha(img.pixel(at)), 255) << at.x();
    EXPECT_LT(qGreen(img.pixel(at)), 10) << at.x();  // the overlay is not in it
  }
  EXPECT_GT(qRed(img.pixel(0, 12)), 200);  // red at the far left, up to the edge
  EXPECT_GT(qBlue(img.pixel(49, 12)), 200);
  // x = 25 is where the colours meet, so both must be present there; without the blur one of them
  // would be missing.
  EXPECT_GT(qRed(img.pixel(25, 12)), 60);  // blurred across the middle
  EXPECT_GT(qBlue(img.pixel(25, 12)), 60);
}

// The name also becomes the test's suffix, where GoogleTest accepts only letters, digits and
// underscores.
struct Opener {
  const char* name;
  std::function<OverlayEntry*(QWidget* page)> open;
};

class OverlayBackdropCaptureTest : public ::testing::TestWithParam<Opener> {
protected:
  ~OverlayBackdropCaptureTest() override { VembaToast::hide(); }
  FakeClock clock;
  test::OverlayWindow host{QSize(420, 600)};
};

TEST_P(OverlayBackdropCaptureTest, CapturesOnceWhileItAnimatesAndAgainWhenThePageChanges) {
  OverlayEntry* entry = GetParam().open(host.page);
  ASSERT_NE(entry, nullptr);
  auto* backdrop = entry->findChild<OverlayBackdrop*>();
  ASSERT_NE(backdrop, nullptr);
  Scheduler::drain();

  // Five paints over 200 ms of the entrance must share one capture; capturing per frame would
  // count 5.
  for (int frame = 0; frame < 5; ++frame) {
    entry->grab();
    clock.advance(40ms);  // the entry moves while it enters
  }
  EXPECT_EQ(backdrop->captures(), 1);

  // The router puts a new page on the host.
  auto* next = new QWidget(&host.window);
  next->setGeometry(host.window.rect());
  next->show();
  Scheduler::drain();
  entry->grab();
  // The second paint follows no change, so the count rises by one, not two.
  entry->grab();
  EXPECT_EQ(backdrop->captures(), 2);

  // A new size makes the old picture unfit even though the page is the same.
  host.window.resize(500, 600);
  Scheduler::drain();
  entry->grab();
  EXPECT_EQ(backdrop->captures(), 3);
}

INSTANTIATE_TEST_SUITE_P(Surfaces, OverlayBackdropCaptureTest,
                         ::testing::Values(Opener{"toast",
                                                  [](QWidget* page) -> OverlayEntry* {
                                                    VembaToast::show(page, QStringLiteral("Saved"));
                                                    return static_cast<OverlayEntry*>(VembaToast::current());
                                                  }},
                                           Opener{"sheet",
                                                  [](QWidget* page) -> OverlayEntry* {
                                                    auto* content = new QWidget();
                                                    // Gives the otherwise empty content a height, so
                                                    // that the sheet has an area to paint.
                                                    content->setMinimumHeight(200);
                                                    auto* route = new ModalRoute(content, ModalRoute::Kind::sheet);
                                                    OverlayLayer::of(page)->insert(route);
                                                    return route;
                                                  }}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vemba
