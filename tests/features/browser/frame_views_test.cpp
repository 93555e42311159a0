/*
 * Drives the frame image widget and the zoomable page through loading, failure, taps, drags and
 * zoom. Pictures come from a scripted back-end through the cache in a temporary folder, and the
 * back-end's log of asked ids shows which loads took place. Two kinds of time are at work: timers
 * and animations follow the fake clock, while decoding needs the real event loop. Waits for a
 * picture therefore flush the clock inside a real wait.
 */
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include "features/browser/presentation/frame_placeholder.h"
#include "features/browser/presentation/frame_providers.h"
#include "features/browser/presentation/vemba_frame_image.h"
#include "features/browser/presentation/zoomable_page.h"
#include "features/browser/wait_until.h"
#include "support/browser_backend.h"
#include "support/fake_clock.h"
#include "support/signed_in_container.h"

namespace vemba {
namespace {

using test::waitUntil;

class FrameViewsTest : public ::testing::Test {
protected:
  // The routes are served before the container is built, so a widget made from it finds its frames
  // from the start. The id "gone", used further down, is deliberately not among them.
  void SetUp() override {
    for (int i = 0; i <= 10; ++i) frames.add(QStringLiteral("f") + QString::number(i));
    frames.add(QStringLiteral("w1"), BrowserFrames::Picture::webp);
    frames.add(QStringLiteral("broken"), BrowserFrames::Picture::broken);
    frames.add(QStringLiteral("huge"), BrowserFrames::Picture::huge);
    frames.serveOn(*services.http);
    container = std::make_unique<Container>(services.overrides({frameCacheFolderProvider.overrideWithValue(dir.path())}));
  }

  QStringList requested() const {
    QStringList ids;
    for (const BrowserFrames::Asked& a : frames.asked()) ids.append(a.id);
    return ids;
  }
  // Flushes the clock on every poll because a load may need a timer on the fake clock and then a
  // result from the real loop. The last flush runs what the finished load has queued.
  void settle(VembaFrameImage& image) {
    waitUntil([&] {
      clock.flush();
      return !image.pendingSource();
    });
    clock.flush();
  }
  static BrowserFrame frame(const QString& id) { return BrowserFrame{id}; }

  FakeClock clock;
  QTemporaryDir dir;
  test::SignedInServices services;
  BrowserFrames frames;
  std::unique_ptr<Container> container;
};

TEST_F(FrameViewsTest, ABurstLoadsTheFirstNewFrameAndThenTheNewestOnly) {
  VembaFrameImage image(*container, frame(QStringLiteral("f0")), FrameWidth::zoom, VembaFrameImage::Fit::width);
  image.resize(400, 250);
  waitUntil([&] {
    clock.flush();
    return image.painted();
  });
  EXPECT_EQ(image.picture().width(), 1200) << "zoom asks for 1200";
  for (int i = 1; i <= 10; ++i) {
    image.setFrame(frame(QStringLiteral("f") + QString::number(i)));
    clock.advance(std::chrono::milliseconds(50));
    // However fast frames arrive, the widget may hold two pictures at most, so a burst cannot pile
    // up decoded images in memory.
    EXPECT_LE(image.heldPictures(), 2);
  }
  settle(image);
  clock.advance(std::chrono::milliseconds(500));
  settle(image);
  // f1 comes after a quiet time and loads at once. f2 to f9 are replaced while they wait, and f10
  // loads when the burst is over.
  EXPECT_EQ(requested(), (QStringList{"f0", "f1", "f10"}));
  EXPECT_EQ(image.shownSource()->address.section(u'/', -1), QStringLiteral("f10?w=1200"));

  // A failed load keeps the picture on screen.
  clock.advance(std::chrono::milliseconds(600));
  // The clock has moved 600 ms first, so this frame counts as a new one and not as part of the
  // burst.
  image.setFrame(frame(QStringLiteral("broken")));
  settle(image);
  EXPECT_EQ(image.shownSource()->address.section(u'/', -1), QStringLiteral("f10?w=1200"));
  EXPECT_FALSE(image.showsBroken());
}

TEST_F(FrameViewsTest, OriginalWidthAsksForNoWidthAndBadPicturesShowTheBrokenPlaceholder) {
  VembaFrameImage webp(*container, frame(QStringLiteral("w1")), FrameWidth::original, VembaFrameImage::Fit::contain);
  EXPECT_TRUE(webp.findChild<FramePlaceholder*>()) << "the browsing placeholder before the first picture";
  waitUntil([&] {
    clock.flush();
    return webp.painted();
  });
  EXPECT_EQ(webp.picture().width(), 1600) << "a WebP frame decodes, as stored";
  EXPECT_FALSE(webp.findChild<FramePlaceholder*>());
  // Original width means no w in the address, so the picture arrives 1600 wide, more than the
  // largest served width.
  EXPECT_FALSE(services.http->requests().last().url.hasQuery());

  // Three ways to fail: a damaged picture, an id the back-end was never given, and a picture that
  // is too large. All end in the same broken placeholder.
  for (const char* id : {"broken", "gone", "huge"}) {
    VembaFrameImage image(*container, frame(QString::fromLatin1(id)), FrameWidth::original, VembaFrameImage::Fit::contain);
    waitUntil([&] {
      clock.flush();
      return image.showsBroken();
    });
    EXPECT_TRUE(image.showsBroken()) << id;
    auto* placeholder = image.findChild<FramePlaceholder*>();
    ASSERT_TRUE(placeholder) << id;
    EXPECT_TRUE(placeholder->isBroken()) << id;
  }
}

void click(QWidget* w, QPointF at) {
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at.toPoint());
}

// The move is built by hand so that it carries the held left button, which tells a drag from a
// mere hover.
void drag(QWidget* w, QPoint from, QPoint to) {
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
  QMouseEvent move(QEvent::MouseMove, QPointF(to), w->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(w, &move);
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
}

TEST_F(FrameViewsTest, ZoomablePageTapsDragsAndZooms) {
  QList<QPointF> taps, scrolls;
  ZoomablePage page(*container, frame(QStringLiteral("f0")), [&](double x, double y) { taps.append({x, y}); },
                    [&](double x, double y) { scrolls.append({x, y}); }, FrameWidth::screen);
  page.resize(400, 600);
  page.show();
  waitUntil([&] {
    clock.flush();
    return page.image()->painted();
  });
  EXPECT_EQ(page.hintText(), QStringLiteral("Tap the page, drag to scroll"));
  // The page is drawn 16 to 10 over the full width, so 400 px wide gives 250 px high, and the rest
  // of the 600 px lies below it.
  const double pageHeight = 400 * 10.0 / 16;
  click(&page, QPointF(400, 100));
  // y is 300 here, and 300 / 250 = 1.2 is cut to 1.0.
  click(&page, QPointF(200, pageHeight + 50));
  ASSERT_EQ(taps.size(), 2);
  EXPECT_DOUBLE_EQ(taps[0].x(), 1.0) << "the right edge";
  EXPECT_DOUBLE_EQ(taps[1].y(), 1.0) << "below the page clamps";

  // Two taps 500 ms apart: the mark follows the second and goes 900 ms after it.
  click(&page, QPointF(10, 10));
  clock.advance(std::chrono::milliseconds(500));
  click(&page, QPointF(50, 50));
  clock.advance(std::chrono::milliseconds(500));
  // The first tap is now 1000 ms old and its timer must not remove the mark of the second, which
  // is 500 ms old.
  EXPECT_EQ(page.tapMark(), QPointF(50, 50));
  clock.advance(std::chrono::milliseconds(400));
  EXPECT_FALSE(page.tapMark());

  drag(&page, QPoint(100, 100), QPoint(100, 111));
  EXPECT_TRUE(scrolls.isEmpty()) << "11 px is no scroll";
  // A drag counts as a scroll from 12 px on, and it is reported as a share of the page: 12 / 250 =
  // 0.048.
  drag(&page, QPoint(100, 100), QPoint(100, 112));
  ASSERT_EQ(scrolls.size(), 1);
  EXPECT_DOUBLE_EQ(scrolls[0].x(), 0);
  EXPECT_DOUBLE_EQ(scrolls[0].y(), 12 / pageHeight);
  EXPECT_EQ(page.offset(), QPointF()) << "the unzoomed page does not pan while drags are forwarded";

  // Once zoomed, the same drags have to move the enlarged page, so panning is switched on and the
  // hint goes away.
  page.zoomBy(1.2, QPointF(200, 100));
  EXPECT_TRUE(page.panning());
  EXPECT_FALSE(page.hintShown());
}

TEST_F(FrameViewsTest, ADoubleClickZoomsThreeTimesAroundThePointAndBack) {
  ZoomablePage page(*container, frame(QStringLiteral("f0")), nullptr, nullptr, FrameWidth::original);
  page.resize(400, 600);
  EXPECT_EQ(page.hintText(), QStringLiteral("Pinch or double-tap to zoom"));
  page.toggle(QPointF(100, 40));
  clock.advance(std::chrono::milliseconds(300));
  EXPECT_DOUBLE_EQ(page.scale(), 3);
  // Keeping the point p in place at scale 3 needs an offset of p - 3p: 100 - 300 = -200 and 40 -
  // 120 = -80.
  EXPECT_EQ(page.offset(), QPointF(-200, -80)) << "the tapped point stays where it is";
  page.toggle();
  clock.advance(std::chrono::milliseconds(300));
  EXPECT_DOUBLE_EQ(page.scale(), 1);
  EXPECT_EQ(page.offset(), QPointF());

  // The hint follows from the callbacks and the width: a tap callback without a scroll callback,
  // at zoom width, gives the wording for checks.
  ZoomablePage check(*container, frame(QStringLiteral("f0")), [](double, double) {}, nullptr, FrameWidth::zoom);
  EXPECT_EQ(check.hintText(), QStringLiteral("Pinch to zoom, then tap the check"));
}

}  // namespace
}  // namespace vemba
