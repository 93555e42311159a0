/*
 * Checks that a mail on display contacts nobody by itself and that a link leaves it only by the
 * user's click. Two tests cover the plain functions, one deciding about each navigation and one
 * disarming refresh directives. The last shows a hostile mail in a real web engine, with local
 * servers in the roles of the API, the sender's site and an image host. It waits for the loaded
 * document, gives stray requests time to arrive, and then counts connections, first without images
 * and then with them. The click on the link ends in a fake launcher.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "app/external_links.h"
#include "core/network/api_providers.h"
#include "core/platform/url_opener_provider.h"
#include "core/ui/overlay_layer.h"
#include "features/mail/presentation/mail_body_frame.h"
#include "features/mail/presentation/mail_screen.h"
#include "support/fake_backend.h"
#include "support/fake_url_launcher.h"
#include "support/mail_backend.h"
#include "support/require_peer.h"
#include "support/scripted_tokens.h"
#include "support/screenshots.h"
#include "support/web_engine.h"

namespace vemba {
namespace {

TEST(MailBodyNavigation, OnlyALinkTheUserClickedLeavesTheDocument) {
  const auto at = [](const char* url) {
    WebNavigation n;
    n.url = QUrl(QString::fromUtf8(url));
    return n;
  };
  struct Case {
    const char* what;
    WebNavigation n;
    // Whether the document has finished loading, which decides about data: addresses. Before that,
    // such an address is the mail itself and stays; afterwards it would replace the mail and is
    // refused unless the user clicked it.
    bool loaded;
    BodyNavigation expected;
  };
  WebNavigation click = at("https://shop.example.org/offer");
  click.linkClicked = true;
  WebNavigation frame = at("https://tracker.example.org/frame");
  frame.mainFrame = false;
  WebNavigation popup = at("https://shop.example.org/new");
  popup.newWindow = true;
  popup.userInitiated = true;
  // Differs from the popup above only in who asked for it, which alone turns handing out into
  // refusing.
  WebNavigation forcedPopup = popup;
  forcedPopup.userInitiated = false;
  WebNavigation anchor = at("data:text/html,x#part");
  anchor.withinDocument = true;
  // A jump is also a link click, so being within the document has to win; judged as a click, it
  // would be handed out.
  anchor.linkClicked = true;
  WebNavigation dataClick = at("data:text/html,other");
  dataClick.linkClicked = true;
  const QList<Case> cases = {
      {"the document itself", at("data:text/html;charset=UTF-8,%3Cp%3E"), false, BodyNavigation::stay},
      {"a data: address once loaded", at("data:text/html,x"), true, BodyNavigation::refuse},
      {"a data: link the user clicked", dataClick, true, BodyNavigation::handOut},
      {"about:blank", at("about:blank"), true, BodyNavigation::stay},
      {"an anchor of about:blank", at("about:blank#top"), true, BodyNavigation::stay},
      {"a jump within the document", anchor, true, BodyNavigation::stay},
      {"a link click", click, true, BodyNavigation::handOut},
      {"a refresh or redirect", at("https://tracker.example.org/r"), true, BodyNavigation::refuse},
      {"the same before loading", at("https://tracker.example.org/r"), false, BodyNavigation::refuse},
      {"a frame", frame, true, BodyNavigation::refuse},
      {"a window the user asked for", popup, true, BodyNavigation::handOut},
      {"a window the page asked for", forcedPopup, true, BodyNavigation::refuse},
  };
  for (const Case& c : cases) EXPECT_EQ(bodyNavigation(c.n, c.loaded), c.expected) << c.what;
}

// The attribute is renamed in place and the tag kept, so spacing, case and quotes stay as they
// were. The policy's own http-equiv and the same words in the running text must come through
// unchanged, which rules out a plain replacement over the whole document.
TEST(MailBodyNavigation, RefreshDirectivesAreMadeInert) {
  const QString doc = QStringLiteral(
      "<meta http-equiv=\"Content-Security-Policy\" content=\"x\"><META HTTP-EQUIV = 'Refresh' content=\"0;url=a\">"
      "<meta content=\"0\" http-equiv=refresh><p>http-equiv=refresh</p>");
  EXPECT_EQ(withoutRefresh(doc),
            QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"x\"><META data-refused-equiv = "
                           "'Refresh' content=\"0;url=a\"><meta content=\"0\" data-refused-equiv=refresh>"
                           "<p>http-equiv=refresh</p>"));
}

// A sender's mail that tries every way a page reaches the network by itself, against real servers
// that record every connection: the sender's site (plain http) and an https image host (which a TLS
// greeting reaches, though it cannot answer it).
class MailPrivacyTest : public ::testing::Test {
protected:
  void SetUp() override {
    QString why;
    REQUIRE_PEER(test::webEngineReady(&why), why);
    mail.seed();
    mail.put(QStringLiteral("hostile"), Json{{"id", "hostile"},
                                             {"threadId", "hostile"},
                                             {"from", "Tracker <t@example.org>"},
                                             {"to", "ana@example.com"},
                                             {"subject", "You won"},
                                             {"remoteImages", 3},
                                             {"html", hostileHtml().toStdString()}});
    // The opener is the app's own and only the launcher beneath it is a fake, so a click takes the
    // real way out and is recorded instead of starting a browser.
    container = std::make_unique<Container>(std::vector<Override>{
        authTokenProvider.overrideWithValue(std::make_shared<ScriptedTokens>()),
        apiBaseUrlProvider.overrideWithValue(api.url().toString(QUrl::StripTrailingSlash)),
        urlLauncherProvider.overrideWithValue(std::static_pointer_cast<UrlLauncher>(launcher)),
        urlOpenerProvider.overrideWithValue(UrlOpener(&openExternalUrl)),
    });
    test::loadTestFonts();
    window.resize(700, 1100);
    OverlayLayer::install(&window);
    container->attachTo(&window);
    window.show();
  }
  void TearDown() override {
    // The screen refers to the container and has to go first. It is also a child of the window,
    // and deleting it here takes it out of the window's children, so it is not deleted twice.
    delete screen;
    container.reset();
  }

  QString site(const char* path) const { return sender.url(QString::fromUtf8(path)).toString(); }
  QString hostileHtml() const {
    const QString image = QStringLiteral("https://127.0.0.1:%1/pixel.png").arg(imageHost.port());
    // The second refresh writes its R as the entity &#82;, which a search of the raw text for
    // "refresh" misses but an HTML parser decodes. The link comes first in the visible page and
    // has a fixed height, which gives the test's click a known target.
    return QStringLiteral(
               "<meta http-equiv=\"refresh\" content=\"0;url=%1\">"
               "<meta http-equiv=\"&#82;efresh\" content=\"1;url=%2\">"
               "<style>@import url(\"%3\"); .bg{background:url(\"%4\")}</style>"
               "<link rel=\"stylesheet\" href=\"%5\"><link rel=\"prefetch\" href=\"%6\"><link rel=\"icon\" href=\"%7\">"
               "<a id=\"go\" href=\"%8\" ping=\"%9\" style=\"display:block;height:80px;background:#eee\">Read more</a>")
               .arg(site("/refresh"), site("/refresh-late"), site("/import.css"), site("/css-bg.png"),
                    site("/sheet.css"), site("/prefetch"), site("/icon.png"), site("/link"), site("/ping")) +
           QStringLiteral(
               "<div class=\"bg\" style=\"height:20px\"></div>"
               "<img src=\"%1\" width=\"10\" height=\"10\"><img src=\"%2\"><img srcset=\"%3 2x\">"
               "<form id=\"f\" action=\"%4\" method=\"post\"><input name=\"q\" value=\"opened\"></form>"
               "<script>document.getElementById('f').submit();fetch('%5');</script><script src=\"%6\"></script>"
               "<iframe src=\"%7\"></iframe><object data=\"%8\"></object><video poster=\"%9\"></video>")
               .arg(image, site("/plain.png"), site("/srcset.png"), site("/form"), site("/fetch"), site("/script.js"),
                    site("/frame"), site("/object"), site("/poster.png"));
  }

  // Waits until the loaded document contains the given text, and returns null when that does not
  // happen in time. The text tells the two loads apart: after the click on the images button, the
  // first document may still be there and loaded, so asking for a loaded body alone could return
  // the old one.
  MailBodyFrame* loadedBody(const QString& documentPart) {
    MailBodyFrame* body = nullptr;
    const bool settled = QTest::qWaitFor(
        [&] {
          body = screen ? screen->body() : nullptr;
          return body && body->loaded() && body->document().contains(documentPart);
        },
        15000);
    Q_UNUSED(settled);
    return body && body->loaded() && body->document().contains(documentPart) ? body : nullptr;
  }
  // What a page would have sent by now arrives well within this (loopback, nothing to render).
  static void settle() { QTest::qWait(1500); }

  FakeBackend api;
  // Holds on to the API server, so it is declared after it and destroyed before it.
  MailBackend mail{api};
  FakeBackend sender;
  FakeBackend imageHost;
  std::shared_ptr<FakeUrlLauncher> launcher = std::make_shared<FakeUrlLauncher>();
  std::unique_ptr<Container> container;
  QWidget window;
  MailScreen* screen = nullptr;
};

TEST_F(MailPrivacyTest, TheMailReachesNothingUntilImagesAndThenOnlyItsHttpsImages) {
  screen = new MailScreen(*container, nullptr, QStringLiteral("hostile"), std::nullopt, &window);
  screen->setGeometry(window.rect());
  screen->show();
  // The image part of the document's policy marks the state: data: alone before the images are
  // allowed, data: and https: after.
  MailBodyFrame* first = loadedBody(QStringLiteral("img-src data:;"));
  ASSERT_TRUE(first);
  settle();
  EXPECT_EQ(sender.acceptedConnections(), 0);
  // Connections are counted rather than requests, because a TLS greeting to this plain server
  // never becomes a request it could record.
  EXPECT_EQ(imageHost.acceptedConnections(), 0);

  auto* showImages = screen->findChild<QAbstractButton*>(QStringLiteral("mail-show-images"));
  ASSERT_TRUE(showImages);
  QTest::mouseClick(showImages, Qt::LeftButton);
  MailBodyFrame* second = loadedBody(QStringLiteral("img-src data: https:;"));
  ASSERT_TRUE(second);
  // Shows that the image host can be reached at all, without which the zero counted above would
  // prove little.
  EXPECT_TRUE(QTest::qWaitFor([&] { return imageHost.acceptedConnections() > 0; }, 10000));
  settle();
  EXPECT_EQ(sender.acceptedConnections(), 0) << "the sender's site saw " << sender.requests().size() << " requests";
  // The images come with a second fetch of the mail, which asks for them by images=1; the first
  // document is not widened in place.
  ASSERT_EQ(api.requestsTo("GET", QStringLiteral("/v1/mail/hostile")).size(), 2);
  EXPECT_EQ(api.requestsTo("GET", QStringLiteral("/v1/mail/hostile")).last().query.queryItemValue(QStringLiteral("images")),
            QStringLiteral("1"));

  // A real click on the link opens it once, outside; the view neither follows it nor pings.
  QWidget* view = second->view();
  ASSERT_TRUE(view);
  // The web view hands its input to an inner widget, its focus proxy, and a click sent to the
  // outer one might not reach the page.
  QWidget* input = view->focusProxy() ? view->focusProxy() : view;
  QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(60, 50));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !launcher->opened.isEmpty(); }, 10000));
  // The wait above ends with the first opening, so this leaves time for a second one or for the
  // link's ping to show up in the counts.
  settle();
  ASSERT_EQ(launcher->opened.size(), 1);
  EXPECT_EQ(launcher->opened[0].first, QUrl(site("/link")));
  EXPECT_EQ(sender.acceptedConnections(), 0);
}

}  // namespace
}  // namespace vemba
