/*
 * Follows a link from raw text to where it opens. The first tests check the pure steps: which
 * texts become a link at all, which Gmail links name a message, and how the search hint is taken
 * off. The OpenLinks fixture then calls openExternalUrl() from a page inside a window with a
 * container, where a link is refused with a toast, handed to the launcher or routed within the
 * app. The last tests cover a view without a container and the queue that runs system prompts one
 * after another.
 */
#include <QDesktopServices>
#include <QTest>

#include <gtest/gtest.h>

#include "app/external_links.h"
#include "app/routing/app_router.h"
#include "app/routing/route_inputs.h"
#include "core/widgets/vemba_toast.h"
#include "support/fake_clock.h"
#include "support/home_services.h"
#include "support/fake_url_launcher.h"
#include "support/overlay_window.h"
#include "support/run_task.h"
#include "support/url_recorder.h"

namespace vemba {
namespace {

TEST(ExternalUri, OnlyWebMailPhoneAndOwnLinks) {
  struct Row {
    const char* text;
    const char* expected;  // nullptr: refused
  };
  // Outer spaces are trimmed, and scheme and host end up in lower case. An allowed scheme is not
  // enough: a web link also needs a host, and a mailto link an address.
  const Row rows[] = {
      {"  https://example.com/a?b=c  ", "https://example.com/a?b=c"},
      {"http://example.com", "http://example.com"},
      {"HTTPS://Example.com/x", "https://example.com/x"},
      {"https:///path-only", nullptr},
      {"mailto:someone@example.com", "mailto:someone@example.com"},
      {"mailto:", nullptr},
      {"tel:+4930123456", "tel:+4930123456"},
      {"vemba://c/abc", "vemba://c/abc"},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"httpx://example.com", nullptr},
      {"data:text/html,<b>x</b>", nullptr},
      {"/relative/path", nullptr},
      {"example.com", nullptr},
      {"", nullptr},
  };
  for (const auto& row : rows) {
    const auto uri = externalUri(QString::fromUtf8(row.text));
    if (row.expected)
      EXPECT_EQ(uri, QUrl(QString::fromUtf8(row.expected))) << row.text;
    else
      EXPECT_EQ(uri, std::nullopt) << row.text;
  }
}

TEST(MailLinks, TargetsAndTheSearchHint) {
  const QUrl message("https://mail.google.com/mail/u/0/?authuser=me@x.com#inbox/18c0ffee12345678");
  EXPECT_EQ(mailLinkTarget(message), (MailLinkTarget{QStringLiteral("18c0ffee12345678"), QStringLiteral("me@x.com")}));
  EXPECT_EQ(mailScreenPath(QStringLiteral("18c0ffee12345678"), QStringLiteral("me@x.com")),
            QStringLiteral("/mail/18c0ffee12345678?mailbox=me%40x.com"));
  // The "z" makes the id something other than hexadecimal, so the link names no message.
  EXPECT_EQ(mailLinkTarget(QUrl("https://mail.google.com/mail/u/0/#inbox/18c0ffeez2345678")), std::nullopt);
  // Here authuser is an account's index and not an address: the message is still found, under
  // "all" as well as "inbox", but without a mailbox.
  EXPECT_EQ(mailLinkTarget(QUrl("https://mail.google.com/mail/u/0/?authuser=0#all/18c0ffee12345678"))->mailbox,
            std::nullopt);
  EXPECT_EQ(mailLinkTarget(QUrl("https://evil.example/mail/#inbox/18c0ffee12345678")), std::nullopt);
  // Only vemba_q is removed. When it was the sole parameter the question mark goes too; other
  // parameters stay, as authuser=1 does below.
  EXPECT_EQ(gmailWebLink(QUrl("https://mail.google.com/mail/?vemba_q=from%3Abob#inbox/abc")),
            QUrl("https://mail.google.com/mail/#inbox/abc"));
  EXPECT_EQ(gmailWebLink(QUrl("https://mail.google.com/mail/?authuser=1&vemba_q=x")),
            QUrl("https://mail.google.com/mail/?authuser=1"));
  EXPECT_EQ(gmailWebLink(QUrl("https://example.com/?a=1")), QUrl("https://example.com/?a=1"));
}

struct OpenLinks : ::testing::Test {
  FakeClock clock;
  test::OverlayWindow window{QSize(480, 800)};
  std::shared_ptr<FakeUrlLauncher> launcher = std::make_shared<FakeUrlLauncher>();
  // Read when mailScreenOnProvider is computed, so a change after that needs an invalidate() to
  // show.
  bool mailOn = false;
  std::unique_ptr<Container> container;

  // The links lead home, which reads the session's lists.
  test::HomeServices home;

  void SetUp() override {
    home.script();
    container = std::make_unique<Container>(home.overrides({
        urlLauncherProvider.overrideWithValue(std::static_pointer_cast<UrlLauncher>(launcher)),
        mailScreenOnProvider.overrideWith([this](Ref&) { return mailOn; }),
        routeSessionProvider.overrideWith([](Ref&) {
          AuthSession s;
          s.uid = QStringLiteral("u1");
          return std::optional<AuthSession>(s);
        }),
        routeAccessProvider.overrideWith([](Ref&) {
          return RouteAccess{RouteAccess::State::active, false};
        }),
        routeOnboardedProvider.overrideWith([](Ref&) { return true; }),
    }));
    // openExternalUrl() is given only a widget and finds the container through the widgets above
    // it.
    container->attachTo(&window.window);
  }
  // Reset by hand because home is declared after the container and would otherwise be destroyed
  // before it.
  void TearDown() override { container.reset(); }

  bool open(const QString& text) { return runTask(openExternalUrl(window.page, text)); }
  // The toast's message is read from its accessible name; with no toast the result is empty.
  QString toast() const { return VembaToast::current() ? VembaToast::current()->accessibleName() : QString(); }
};

TEST_F(OpenLinks, RefusedLinksNeverReachTheSystem) {
  for (const char* link : {"javascript:alert(1)", "file:///etc/passwd", "not a link"}) {
    // Takes away the toast of the previous link, so the text checked below belongs to this one.
    VembaToast::hide();
    EXPECT_FALSE(open(QString::fromUtf8(link)));
    EXPECT_EQ(toast(), QStringLiteral("That link isn't valid.")) << link;
  }
  EXPECT_TRUE(launcher->opened.isEmpty());
}

TEST_F(OpenLinks, WebLinksGoToTheSystemWithoutTheHint) {
  EXPECT_TRUE(open(QStringLiteral("https://mail.google.com/mail/u/0/?vemba_q=bob#inbox/FMfcgz")));
  ASSERT_EQ(launcher->opened.size(), 1);
  EXPECT_EQ(launcher->opened[0].first, QUrl("https://mail.google.com/mail/u/0/#inbox/FMfcgz"));
  EXPECT_EQ(launcher->opened[0].second, LaunchMode::externalApplication);
  // From here the launcher reports failure, which must come back as false together with a toast
  // that names the link.
  launcher->openResult = false;
  EXPECT_FALSE(open(QStringLiteral("https://example.com/x")));
  EXPECT_EQ(toast(), QStringLiteral("Couldn't open https://example.com/x"));
}

TEST_F(OpenLinks, OwnLinksAndMailLinksStayInTheApp) {
  std::shared_ptr<Router> router = container->read(routerProvider);
  RouterView* view = router->view();
  view->setParent(window.page);
  EXPECT_TRUE(open(QStringLiteral("vemba://c/abc")));
  EXPECT_EQ(router->path(), QStringLiteral("/c/abc"));
  mailOn = true;
  // Without this the value computed while mailOn was false could still be used, and the Gmail link
  // would go to the launcher.
  container->invalidate(mailScreenOnProvider);
  EXPECT_TRUE(open(QStringLiteral("https://mail.google.com/mail/u/0/?authuser=me@x.com#inbox/18c0ffee12345678")));
  EXPECT_EQ(router->location(), QStringLiteral("/mail/18c0ffee12345678?mailbox=me%40x.com"));
  EXPECT_TRUE(launcher->opened.isEmpty());
}

// A view with no container above it still opens a Gmail link outside, through the desktop.
TEST(OpenLinksWithoutContainer, AGmailLinkOpensOnTheDesktop) {
  QList<QUrl> opened;
  test::UrlRecorder recorder(&opened);
  // Takes over https for the whole process, so the link lands in the list and no browser opens.
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
  FakeClock clock;
  QWidget alone;
  EXPECT_TRUE(runTask(openExternalUrl(&alone, QStringLiteral("https://mail.google.com/mail/u/0/#inbox/FMfcgz"))));
  // Undone before recorder goes out of scope, as Qt would otherwise keep a handler that no longer
  // exists.
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://mail.google.com/mail/u/0/#inbox/FMfcgz"))});
}

TEST(SystemPromptsTest, OneAtATimeAndAFailureDoesNotBlockTheNext) {
  QStringList log;
  Completer<int> first;
  auto a = SystemPrompts::one<int>([&]() -> QCoro::Task<int> {
    log << "a start";
    const int v = co_await first.future();
    log << "a end";
    throw std::runtime_error("denied");
    co_return v;
  });
  auto b = SystemPrompts::one<int>([&]() -> QCoro::Task<int> {
    log << "b";
    co_return 2;
  });
  // The second prompt has been requested but must not begin while the first still waits on its
  // future.
  EXPECT_EQ(log, QStringList{"a start"});
  first.complete(1);
  // The error goes to the first prompt's own caller; the second still runs and gives its value.
  EXPECT_THROW(runTask(std::move(a)), std::runtime_error);
  EXPECT_EQ(runTask(std::move(b)), 2);
  EXPECT_EQ(log, (QStringList{"a start", "a end", "b"}));
}

}  // namespace
}  // namespace vemba
