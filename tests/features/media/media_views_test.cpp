/*
 * Runs the picture, thumbnail and viewer widgets against a local server. A test stores bytes under
 * an id, shows a widget on the host page and lets the event loop turn until the download has
 * settled or failed. It then reads the widget's state and the requests the server recorded.
 * Answers arrive over a real socket, so the tests wait for a condition with a time limit instead
 * of stepping a clock.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QTest>

#include "core/network/api_providers.h"
#include "features/media/presentation/media_providers.h"
#include "features/media/presentation/media_views.h"
#include "support/fake_backend.h"
#include "support/media_backend.h"
#include "support/overlay_window.h"
#include "support/scripted_tokens.h"

namespace vemba {
namespace {

// Encodes a plain picture in memory. The buffer writes straight into bytes, so the array has to be
// declared before it and outlive it.
QByteArray pngOf(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The width and height are only what the reference claims: the first test stores a 2000 × 1000
// picture under an id described here as 800 × 600.
MediaRef picture(QString id, int w = 800, int h = 600) { return MediaRef{id, id + ".png", "image/png", w, h, 0}; }
MediaRef document(QString id) { return MediaRef{id, id + ".pdf", "application/pdf", 0, 0, 2048}; }

// Media views in a window whose container reaches a real server on 127.0.0.1.
class MediaViewsTest : public ::testing::Test {
protected:
  MediaViewsTest()
      : media(backend),
        container({authTokenProvider.overrideWithValue(std::make_shared<ScriptedTokens>()),
                   apiBaseUrlProvider.overrideWithValue(backend.url().toString(QUrl::StripTrailingSlash))}) {
    // The widgets below are given no container of their own, so it has to be attached to their
    // window before they are made.
    container.attachTo(&host.window);
    host.page->show();
  }

  // Order matters: media and container are both built from backend. Members are destroyed in
  // reverse, so the window and its widgets go before the container and the server they use.
  FakeBackend backend;
  MediaBackend media;
  Container container;
  test::OverlayWindow host{QSize(480, 640)};
};

TEST_F(MediaViewsTest, APictureDownloadsOnceAndDecodesAtItsShownSize) {
  media.store("m1", pngOf(QSize(2000, 1000)));
  auto* first = new MediaImage(picture("m1"), true, 96, host.page);
  first->resize(96, 96);
  first->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !first->image().isNull(); }, 5000));
  // The source is twice as wide as it is high. Covering a 96 px square at a ratio of 1 therefore
  // gives 192 × 96, and a ratio of 2 doubles both.
  const qreal dpr = first->devicePixelRatioF();
  EXPECT_EQ(first->image().height(), qRound(96 * dpr));  // covers the square, not the whole picture
  EXPECT_LT(first->image().width(), 2000);
  // A second widget for the same id has to show the picture without another download, which the
  // request count below proves.
  auto* again = new MediaImage(picture("m1"), true, 96, host.page);
  again->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !again->image().isNull(); }, 5000));
  EXPECT_EQ(backend.requestsTo("GET", "/v1/media/m1").size(), 1);
  EXPECT_EQ(backend.requestsTo("GET", "/v1/media/m1").first().header("Authorization"), "Bearer t1");

  // Gone from the server, or not a picture: the broken-picture box, and the next view asks again.
  auto* missing = new MediaImage(picture("m2"), true, 96, host.page);
  missing->show();
  // This download succeeds and only the decoding fails, unlike m2, which the server does not have.
  media.store("m3", "not a picture");
  auto* garbage = new MediaImage(picture("m3"), true, 96, host.page);
  garbage->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return missing->failed() && garbage->failed(); }, 5000));
  // A failure must not be remembered like a success. The new view sends its own request, which
  // brings the count for m2 to two.
  auto* retried = new MediaImage(picture("m2"), true, 96, host.page);
  retried->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return retried->failed(); }, 5000));
  EXPECT_EQ(backend.requestsTo("GET", "/v1/media/m2").size(), 2);
}

TEST_F(MediaViewsTest, DocumentsBecomeCardsUnderThePicturesWhenAsked) {
  struct Case {
    QList<MediaRef> media;
    bool cards;
    int tiles;
    int fileCards;
  };
  const QList<Case> cases = {
      {{picture("p1"), document("d1"), picture("p2")}, true, 2, 1},
      {{picture("p1"), document("d1")}, false, 2, 0},
      {{document("d1"), document("d2")}, true, 0, 2},
  };
  // With cards off a document still gets a tile, so the second row expects two tiles and no card.
  // Tiles are found by the object name made from the media id.
  for (const Case& c : cases) {
    MediaThumbnails view(c.media, 96, Qt::AlignLeft, c.cards);
    int tiles = 0;
    for (const MediaRef& m : c.media) tiles += view.findChild<QWidget*>(MediaThumbnails::thumbKey(m.id)) ? 1 : 0;
    EXPECT_EQ(tiles, c.tiles);
    EXPECT_EQ(view.findChildren<FileCard*>().size(), c.fileCards);
  }
  // Only documents: the cards start at the top, with no gap for an empty row of tiles.
  MediaThumbnails docs({document("d1")}, 96, Qt::AlignLeft, true);
  auto* card = docs.findChild<FileCard*>(FileCard::cardKey("d1"));
  ASSERT_TRUE(card);
  EXPECT_EQ(docs.heightForWidth(360), card->heightForWidth(360));
  EXPECT_EQ(card->accessibleName(), "Open d1.pdf");
  // Tiles wrap: three 96 px tiles in 210 px make two rows.
  MediaThumbnails three({picture("a"), picture("b"), picture("c")}, 96, Qt::AlignRight, false);
  EXPECT_EQ(three.heightForWidth(210), 96 + 6 + 96);
  // Three tiles with two gaps need 3 × 96 + 2 × 6 = 300 px, so 400 holds them in one row. At 210
  // only two fit, taking 198.
  EXPECT_EQ(three.heightForWidth(400), 96);
}

// Counts the paint events a widget gets.
struct PaintCounter : QObject {
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  // Returning false passes the event on. Returning true would swallow the paint and the widget
  // would never draw.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
  int count = 0;
};

TEST_F(MediaViewsTest, TheViewerZoomsToFourTimesDragsAndClosesOnEscape) {
  media.store("m1", pngOf(QSize(800, 600)));
  auto* thumbs = new MediaThumbnails({picture("m1")}, 96, Qt::AlignLeft, false, host.page);
  thumbs->resize(96, 96);
  thumbs->show();
  auto* tile = thumbs->findChild<QAbstractButton*>(MediaThumbnails::thumbKey("m1"));
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->accessibleName(), "Open m1.png");
  tile->click();
  auto* viewer = host.window.findChild<MediaViewer*>(QStringLiteral("media-viewer"));
  ASSERT_TRUE(viewer);
  // The viewer paints the picture once it has settled, not only the empty frame before it.
  PaintCounter paints(viewer);
  // Minus one means the settled signal has not come yet, which a count of zero paints could not
  // tell apart. The check after the wait relies on this.
  int paintsBefore = -1;
  QObject::connect(viewer->image(), &MediaImage::settled, viewer, [&] { paintsBefore = paints.count; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->image()->image().isNull(); }, 5000));
  ASSERT_GE(paintsBefore, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return paints.count > paintsBefore; }, 2000));

  const QPoint centre = viewer->rect().center();
  // Each event is one wheel notch of 120 units. Twelve of them are enough to reach the limit, so
  // the zoom must stop at kMaxZoom exactly.
  for (int i = 0; i < 12; ++i) {
    QWheelEvent wheel(centre, viewer->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewer, &wheel);
  }
  EXPECT_DOUBLE_EQ(viewer->zoom(), MediaViewer::kMaxZoom);
  // A drag moves the zoomed picture and does not close it.
  const QPointF before = viewer->offset();
  QTest::mousePress(viewer, Qt::LeftButton, {}, centre);
  QTest::mouseMove(viewer, centre + QPoint(60, 40));
  QTest::mouseRelease(viewer, Qt::LeftButton, {}, centre + QPoint(60, 40));
  EXPECT_EQ(viewer->offset() - before, QPointF(60, 40));
  ASSERT_TRUE(host.window.findChild<MediaViewer*>());
  // A double-click goes back to the fitted picture, another zooms in again.
  QTest::mouseDClick(viewer, Qt::LeftButton, {}, centre);
  EXPECT_DOUBLE_EQ(viewer->zoom(), 1.0);
  QTest::mouseDClick(viewer, Qt::LeftButton, {}, centre);
  // Zooming in by double-click goes to 2.0, not back to the wheel's earlier maximum.
  EXPECT_DOUBLE_EQ(viewer->zoom(), 2.0);

  QTest::keyClick(viewer, Qt::Key_Escape);
  // The viewer need not be gone when the key press returns, so the event loop runs until the
  // window no longer has one.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !host.window.findChild<MediaViewer*>(); }, 2000));
}

}  // namespace
}  // namespace vemba
