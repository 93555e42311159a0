#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTest>

#include "core/container/container.h"
#include "core/design/asset_picture.h"
#include "core/network/api_providers.h"
#include "core/network/http_client.h"
#include "features/apps/domain/catalog.h"
#include "features/apps/domain/home_shortcuts.h"
#include "features/apps/presentation/widgets/app_logo_views.h"
#include "features/inputs/domain/memory_import.h"
#include "features/signin/domain/browser_app.h"
#include "features/apps/domain/logo_rules.h"
#include "features/apps/presentation/app_logos.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"
#include "support/fake_http_client.h"
#include "support/task_outcome.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

// Encodes a plain red picture as real PNG bytes, so the decoder and the type check work on valid
// raster data of a known size.
QByteArray pngOf(QSize size) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A declared SVG type settles the matter even when the body is something else. Without a type the
// body's start decides, ignoring leading whitespace and letter case.
TEST(LogoRules, SvgIsSniffedFromTheTypeOrTheFirstBytes) {
  struct Case {
    std::optional<QString> type;
    QByteArray body;
    bool svg;
  };
  // The XML declaration is 21 bytes, so after 300 spaces the svg tag starts at offset 321, too far
  // in for a check that reads just the beginning.
  const QByteArray late = "<?xml version=\"1.0\"?>" + QByteArray(300, ' ') + "<svg/>";
  const Case cases[] = {
      {QString("image/svg+xml"), "not svg at all", true},
      {std::nullopt, "  \n\t<SVG xmlns='http://www.w3.org/2000/svg'/>", true},
      {std::nullopt, "<?xml version=\"1.0\"?><svg/>", true},
      {std::nullopt, late, false},
      {QString("image/png"), pngOf(QSize(2, 2)), false},
      {std::nullopt, "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(looksLikeSvg(c.type, c.body), c.svg) << c.body.left(40).toStdString();
}

// The letter is upper-cased, accents included, and a blank name gives a question mark. The thumb
// with its skin tone is two code points but one visible character, so cutting at a single QChar or
// code point would break it.
TEST(LogoRules, LetterIsTheFirstCharacterOfTheTrimmedName) {
  const std::pair<const char*, const char*> cases[] = {
      {"gmail", "G"}, {"  notion", "N"}, {"élan", "É"}, {"", "?"}, {"   ", "?"}, {"👍🏽 thumbs", "👍🏽"},
  };
  for (const auto& [name, letter] : cases) EXPECT_EQ(logoLetter(QString::fromUtf8(name)), QString::fromUtf8(letter)) << name;
}

// Scheme and host are both required: the last address is https but has an empty host, so it is
// refused like the file and data ones.
TEST(LogoRules, OnlyWebAddressesWithAHostAreFetched) {
  const std::pair<const char*, bool> cases[] = {
      {"https://cdn.example.com/a.png", true}, {"http://cdn.example.com/a.svg", true},
      {"file:///etc/passwd", false},           {"ftp://cdn.example.com/a.png", false},
      {"data:image/png;base64,AAAA", false},   {"/relative/logo.png", false},
      {"https:///nohost.png", false},
  };
  for (const auto& [address, ok] : cases) EXPECT_EQ(logoAddressOk(QString::fromUtf8(address)), ok) << address;
}

TEST(LogoDecode, RasterAndSvgAreDrawnAtTheShownSizeAndJunkIsRefused) {
  const QSize box(52, 52);
  // A 400x200 picture keeps its proportions inside the 52x52 box: the width limits the scale to
  // 0.13, which makes the height 26.
  const QImage raster = AppLogos::decode({pngOf(QSize(400, 200)), false}, box);
  EXPECT_EQ(raster.size(), QSize(52, 26));
  const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10" fill="blue"/></svg>)";
  const QImage vector = AppLogos::decode({svg, true}, box);
  EXPECT_EQ(vector.size(), box);
  // The size alone would also fit an empty canvas, so the centre pixel shows that the 10x10
  // drawing was really scaled up and painted.
  EXPECT_EQ(QColor(vector.pixel(26, 26)), QColor(Qt::blue));
  EXPECT_TRUE(AppLogos::decode({"<svg", true}, box).isNull());
  EXPECT_TRUE(AppLogos::decode({"garbage bytes", false}, box).isNull());
  // An SVG body sent as a raster picture is not handed to any other decoder.
  EXPECT_TRUE(AppLogos::decode({svg, false}, box).isNull());
}

// A logo server over the real transport: bodies past the cap, bodies that never end, failures retried.
class AppLogosBackendTest : public ::testing::Test {
protected:
  // Runs the Qt event loop for up to five real seconds until the task ends. A failed load still
  // counts as done, so callers read either value or error from the outcome.
  std::shared_ptr<testing::Outcome<LogoBytes>> finish(QCoro::Task<LogoBytes> task) {
    auto out = testing::start(std::move(task));
    EXPECT_TRUE(QTest::qWaitFor([&] { return out->done; }, 5000));
    return out;
  }
  QString at(const char* path) { return backend.url(QString::fromUtf8(path)).toString(); }

  FakeBackend backend;
  std::shared_ptr<HttpClient> http = HttpClient::create();
  // Built from http, so it has to stay declared after it. The 400 ms deadline is well below the
  // five seconds finish() waits, so a load that hangs ends as a timeout error and not as a failed
  // wait.
  AppLogos logos{http, AppLogos::Limits{AppLogos::kMaxBytes, 400ms}};
};

TEST_F(AppLogosBackendTest, ABodyPastTheCapFailsWithoutReadingIt) {
  // Declared 50 MB: refused from the head.
  backend.on("GET", "/big.png", BackendReply::text(200, QByteArray(50 * 1024 * 1024, 'x'), "image/png"));
  // No length, and more than the cap: cut off by the running count, the rest never read.
  BackendReply endless = BackendReply::chunked(200, "image/png");
  // Forty chunks of 64 KiB make 2.5 MiB. The total must stay above kMaxBytes: the body is held
  // open, so a smaller one would run into the deadline and report timeout where tooLarge is
  // expected.
  for (int i = 0; i < 40; ++i) endless.write(QByteArray(64 * 1024, 'y'));
  endless.holdOpen();
  backend.on("GET", "/endless.png", endless);
  // A deadline far past the cap's reach: under a sanitizer on a busy machine a megabyte can take longer
  // than the fixture's 400 ms, and this is about the cap.
  AppLogos roomy{http, AppLogos::Limits{AppLogos::kMaxBytes, 4000ms}};
  for (const char* path : {"/big.png", "/endless.png"}) {
    auto out = finish(roomy.load(at(path)));
    const auto* error = out->errorAs<TransportError>();
    ASSERT_TRUE(error) << path;
    EXPECT_EQ(error->kind(), TransportErrorKind::tooLarge) << path;
    EXPECT_FALSE(roomy.logo(at(path)));
  }
  // The sockets close through the event loop, some time after the tasks have ended, so the count
  // is waited for and not read once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return backend.openConnections() == 0; }, 3000)) << "connections are closed";
}

TEST_F(AppLogosBackendTest, ABodyThatNeverEndsTimesOut) {
  // Three bytes arrive and then nothing, with the connection left open. That is far below the cap,
  // so the deadline is what has to end the load.
  backend.on("GET", "/slow.png", BackendReply::chunked(200, "image/png").write("abc").holdOpen());
  auto out = finish(logos.load(at("/slow.png")));
  const auto* error = out->errorAs<TransportError>();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), TransportErrorKind::timeout);
}

TEST_F(AppLogosBackendTest, ViewsShareOneFetchAndNoTokenIsSent) {
  backend.on("GET", "/logo.svg", BackendReply::text(200, "<svg xmlns='http://www.w3.org/2000/svg'/>", "image/svg+xml"));
  auto first = testing::start(logos.load(at("/logo.svg")));
  // Started while the first load is still waiting for its reply, so it has to join that request.
  // The single request counted below proves it.
  auto second = testing::start(logos.load(at("/logo.svg")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return first->done && second->done; }, 5000));
  ASSERT_TRUE(first->value);
  EXPECT_TRUE(first->value->isSvg);
  EXPECT_EQ(first->value, second->value);
  ASSERT_EQ(backend.requestsTo("GET", "/logo.svg").size(), 1);
  EXPECT_TRUE(backend.requestsTo("GET", "/logo.svg")[0].header("authorization").isEmpty());
  EXPECT_TRUE(logos.logo(at("/logo.svg")));
}

// A failed fetch is not final: once the pause is over the next view's ask fetches again.
TEST_F(AppLogosBackendTest, AFailureIsRetriedAfterAPause) {
  // The retry pause is measured on this clock, so the test can skip it, while the requests still
  // go over a real connection and are waited for in real time.
  FakeClock clock;
  // Replies are handed out in order: the 503 to the first request, the picture to the second.
  backend.on("GET", "/flaky.png", QList<BackendReply>{BackendReply::status(503),
                                                       BackendReply::text(200, pngOf(QSize(4, 4)), "image/png")});
  EXPECT_TRUE(finish(logos.load(at("/flaky.png")))->error);
  // Asking again during the pause finds nothing and must not send a request, so the count stays at
  // 1 until the clock moves.
  EXPECT_FALSE(logos.logo(at("/flaky.png")));
  EXPECT_EQ(backend.requestsTo("GET", "/flaky.png").size(), 1) << "not before the pause";
  clock.advance(AppLogos::kFirstRetry);
  auto retried = finish(logos.load(at("/flaky.png")));
  ASSERT_TRUE(retried->value);
  EXPECT_FALSE(retried->value->isSvg);
  EXPECT_EQ(backend.requestsTo("GET", "/flaky.png").size(), 2);
}

// Refusal has to end the load with an error. A task left pending would keep a view waiting and
// fail finish() here.
TEST_F(AppLogosBackendTest, NonWebAddressesAreNeverRequested) {
  for (const QString& address : {QStringLiteral("file:///etc/hostname"), QStringLiteral("ftp://127.0.0.1/x.png")}) {
    auto out = finish(logos.load(address));
    EXPECT_TRUE(out->error) << address.toStdString();
  }
  EXPECT_TRUE(backend.requests().isEmpty());
}

// Every logo the catalogue, the browser apps, the import assistants and the shortcuts name is among the
// app's pictures, drawn at the asked size.
TEST(LogoPictures, EveryNamedLogoIsAmongTheResources) {
  QStringList named{QStringLiteral("assets/connectors/call_assistant.png")};
  for (const CatalogApp& entry : catalog())
    if (auto asset = entry.logoAsset()) named.append(*asset);
  for (const BrowserApp& app : browserApps()) named.append(app.logoAsset());
  for (const ImportAssistant& assistant : importAssistants())
    if (assistant.logoAsset) named.append(*assistant.logoAsset);
  // One picture named above, 20 from the catalogue, 15 browser apps and 4 assistants make 40. The
  // fixed sum catches a list that lost its logos, which the loop below would pass over; adding a
  // logo means changing the sum.
  EXPECT_EQ(named.size(), 1 + 20 + 15 + 4);
  for (const QString& path : named) {
    const QImage picture = assetPicture(path, QSize(52, 52));
    EXPECT_EQ(picture.size(), QSize(52, 52)) << path.toStdString();
  }
  // An unknown path gives a null picture and no placeholder, so the size check in the loop does
  // tell a missing file apart.
  EXPECT_TRUE(assetPicture(QStringLiteral("assets/connectors/none.png")).isNull());
}

// An app the catalogue draws never has the address the back-end names for it fetched.
TEST(LogoPictures, AnAppTheCatalogueDrawsNeverFetchesItsServedLogo) {
  FakeClock clock;
  auto http = std::make_shared<FakeHttpClient>();
  http->on("GET", "/cal.png", FakeHttpClient::Reply::status(404));
  Container container({httpClientProvider.overrideWithValue(std::shared_ptr<HttpClient>(http))});
  QWidget window;
  container.attachTo(&window);
  // Name and logo address are the same for each circle, so the slug alone decides between the
  // shipped picture and a fetch. The window owns the circles.
  auto shown = [&](const char* slug) {
    ConnectedApp app;
    app.slug = QString::fromLatin1(slug);
    app.name = QStringLiteral("Calendar");
    app.logo = QStringLiteral("https://cdn.test/cal.png");
    return new AppLogoCircle(container, app, 52, &window);
  };
  AppLogoCircle* calendar = shown("googlecalendar");
  window.show();
  // Gives a wrongly started fetch time to show up before the request list is checked for being
  // empty.
  clock.advance(1s);
  EXPECT_TRUE(calendar->showsAsset());
  EXPECT_TRUE(http->requestsTo("GET", "/cal.png").isEmpty());
  // An app the catalogue does not know asks for it.
  shown("calendly")->show();
  clock.advance(1s);
  // The same address is now requested once, which shows that the empty list above came from the
  // catalogue match and not from a circle that never fetches.
  EXPECT_EQ(http->requestsTo("GET", "/cal.png").size(), 1);
}

}  // namespace
}  // namespace vemba
