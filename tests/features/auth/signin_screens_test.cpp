/*
 * Drives the login and waitlist screens the way a user does and checks what they show. A test
 * first prepares the fake services, then builds a ScreenHarness that puts one screen in a window
 * over them, clicks widgets found by object name, moves the fake clock so that queued work runs,
 * and reads the result from the widgets and the screen. The services must be set up before the
 * harness, since the screen takes its first state from them. The tests of the legal line use no
 * harness: they hold a LegalLine against a plain QLabel, or send it real key and mouse events.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "core/widgets/palette_text.h"
#include "core/widgets/vemba_toast.h"
#include "features/auth/domain/sign_in_exception.h"
#include "features/auth/presentation/login_screen.h"
#include "features/auth/presentation/waitlist_screen.h"
#include "support/fake_clock.h"
#include "support/overlay_window.h"
#include "support/signed_in_container.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

// One screen in a window over the fake services.
template <class S>
struct ScreenHarness {
  // The screen is a child of the window's page, so Qt deletes it and the harness keeps a plain
  // pointer. The flush at the end runs what building the screen has queued, so a test begins with
  // a settled screen.
  explicit ScreenHarness(test::SignedInServices& services) : container(services.overrides()) {
    container.attachTo(&window.window);
    screen = new S(container, window.page);
    screen->resize(window.page->size());
    screen->show();
    window.page->show();
    clock.flush();
  }
  template <class W = QAbstractButton>
  W* find(const char* name) const {
    // The extra template keyword is needed because the type of screen depends on S.
    W* w = screen->template findChild<W*>(QString::fromLatin1(name));
    // A missing widget is reported by name. It cannot be an ASSERT, as those return from the
    // function without a value and this one has to return a pointer.
    EXPECT_TRUE(w) << name;
    return w;
  }
  // Asks whether the widget would show if the screen did, so the answer depends on the screen's
  // own hiding and not on the state of the window around it.
  bool shows(const char* name) const { return find<QWidget>(name)->isVisibleTo(screen); }

  // Declared first, so the fake time is in place before the window, the container and the screen
  // are made.
  FakeClock clock;
  test::OverlayWindow window{QSize(900, 720)};
  Container container;
  S* screen = nullptr;
};

AccountAccess accessOf(AccessState state, bool canRedeem = false, std::optional<QString> message = std::nullopt) {
  AccountAccess access;
  access.state = state;
  access.canRedeemInvite = canRedeem;
  access.message = std::move(message);
  return access;
}

TEST(LoginScreenTest, AGoogleSignInLocksBothButtonsSpinsOnlyGoogleAndACancelEndsQuietly) {
  test::SignedInServices services(std::nullopt);
  services.auth->apple = true;
  // A completer that nobody completes keeps the sign-in pending, which holds the busy state still
  // long enough to look at it.
  services.auth->signInWait = Completer<>();
  ScreenHarness<LoginScreen> h(services);
  auto* apple = h.find<SignInButton>("sign-in-apple");
  auto* google = h.find<SignInButton>("login-google");
  ASSERT_TRUE(apple->isVisibleTo(h.screen));
  EXPECT_FALSE(h.shows("login-waiting"));

  google->click();
  h.clock.flush();
  EXPECT_TRUE(google->busy());
  EXPECT_FALSE(google->isEnabled());
  EXPECT_FALSE(apple->busy());
  EXPECT_FALSE(apple->isEnabled());
  EXPECT_TRUE(h.shows("login-waiting"));
  apple->click();  // locked: no second sign-in

  // The cancel has to reach the service, not just reset the screen, hence the count below. Ending
  // this way leaves no error text, since the user chose it.
  h.find("login-cancel")->click();
  h.clock.flush();
  EXPECT_EQ(services.auth->cancels, 1);
  EXPECT_TRUE(google->isEnabled());
  EXPECT_TRUE(apple->isEnabled());
  EXPECT_FALSE(google->busy());
  EXPECT_FALSE(h.shows("login-error"));
  EXPECT_FALSE(h.shows("login-waiting"));
  EXPECT_EQ(h.screen->error(), std::nullopt);
}

// A SignInException carries words written for the user and is shown as it is. Anything else, such
// as "socket closed", is replaced by the screen's general sentence so that technical text does not
// reach the user.
TEST(LoginScreenTest, ASignInFailureShowsItsOwnWordsOnlyForAppErrors) {
  struct Case {
    std::exception_ptr failure;
    QString shown;
  } cases[] = {
      {std::make_exception_ptr(SignInException(QStringLiteral("That Google account is not allowed here."))),
       QStringLiteral("That Google account is not allowed here.")},
      {std::make_exception_ptr(std::runtime_error("socket closed")), LoginScreen::kFailed},
  };
  for (const Case& c : cases) {
    test::SignedInServices services(std::nullopt);
    services.auth->signInFailure = c.failure;
    ScreenHarness<LoginScreen> h(services);
    h.find("login-google")->click();
    h.clock.flush();
    EXPECT_EQ(h.screen->error(), c.shown);
    EXPECT_TRUE(h.shows("login-error"));
    // The button must be free again, or a failed sign-in could not be retried.
    EXPECT_TRUE(h.find("login-google")->isEnabled());
  }
}

TEST(LoginScreenTest, ASessionShowsTheCheckingRowAndNoIdentityServiceNoButtons) {
  {
    test::SignedInServices services;  // signed in; the access answer is the router's business
    ScreenHarness<LoginScreen> h(services);
    EXPECT_TRUE(h.shows("login-checking"));
    EXPECT_FALSE(h.shows("login-google"));
    EXPECT_FALSE(h.shows("sign-in-apple"));
  }
  {
    test::SignedInServices services(std::nullopt);
    services.auth->available = false;
    ScreenHarness<LoginScreen> h(services);
    EXPECT_FALSE(h.shows("login-google"));
    EXPECT_FALSE(h.shows("sign-in-apple"));
    EXPECT_FALSE(h.shows("login-checking"));
    const QList<PaletteText*> texts = h.screen->findChildren<PaletteText*>();
    // The text is looked for among all labels, and its visibility counts too, because a hidden
    // label with the same words would otherwise pass.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](PaletteText* t) {
      return t->text() == QStringLiteral("Sign-in is unavailable: Firebase did not start.") && t->isVisibleTo(h.screen);
    }));
  }
}

// Google is offered only when this build can sign in with it; with no method left the screen says why.
TEST(LoginScreenTest, GoogleShowsOnlyWhenItsSignInCanWork) {
  // The Apple button is expected to follow its own flag. Only the last row, with neither method,
  // brings up the explanation; one working method is enough to keep it away.
  struct Case {
    bool google;
    bool apple;
    bool showsGoogle;
    bool showsNoMethod;
  } cases[] = {{true, false, true, false}, {false, true, false, false}, {false, false, false, true}};
  for (const Case& c : cases) {
    test::SignedInServices services(std::nullopt);
    services.auth->google = c.google;
    services.auth->apple = c.apple;
    ScreenHarness<LoginScreen> h(services);
    EXPECT_EQ(h.shows("login-google"), c.showsGoogle);
    EXPECT_EQ(h.shows("sign-in-apple"), c.apple);
    const QList<PaletteText*> texts = h.screen->findChildren<PaletteText*>();
    EXPECT_EQ(
        std::any_of(texts.begin(), texts.end(),
                    [&](PaletteText* t) { return t->text() == LoginScreen::kNoMethod && t->isVisibleTo(h.screen); }),
        c.showsNoMethod);
  }
}

// The legal line keeps its heights per width; each must be what the label itself lays out, at any width
// asked in any order, and a new font or new margins must not answer from the old ones.
TEST(LoginScreenTest, TheLegalLineAnswersEachWidthAsTheLabelLaysItOutAfterFontAndMarginChanges) {
  LegalLine line;
  // Built anew for each call from the line's present font, margins and text, so it has nothing old
  // to answer from and serves as the measure of truth.
  auto expected = [&](int width) {  // a plain label with the same text and settings, nothing kept
    QLabel label;
    label.setWordWrap(true);
    label.setAlignment(line.alignment());
    label.setTextFormat(Qt::RichText);
    label.setFont(line.font());
    label.setContentsMargins(line.contentsMargins());
    label.setText(line.text());
    return label.heightForWidth(width);
  };
  // 320, 140 and 90 come up twice with other widths in between, so a kept height is asked for
  // again after the line has measured something else.
  const int widths[] = {320, 140, 320, 90, 140, 600, 90, 45};
  for (int width : widths) EXPECT_EQ(line.heightForWidth(width), expected(width)) << width;
  const int narrow = line.heightForWidth(140);

  QFont bigger = line.font();
  bigger.setPixelSize(30);
  line.setFont(bigger);
  // Checked on its own at a width already asked for: a height kept from the smaller font would
  // come back unchanged here.
  EXPECT_GT(line.heightForWidth(140), narrow);
  for (int width : widths) EXPECT_EQ(line.heightForWidth(width), expected(width)) << width;

  const int before = line.heightForWidth(320);
  line.setContentsMargins(0, 20, 0, 20);
  // Top and bottom margins of 20 add 40. The side margins stay 0, so the text still has 320 to
  // wrap in and nothing else may change.
  EXPECT_EQ(line.heightForWidth(320), before + 40);
  for (int width : widths) EXPECT_EQ(line.heightForWidth(width), expected(width)) << width;
}

// The line's size hints are its own too: the layout must place it where it places a plain rich-text label.
TEST(LoginScreenTest, TheLegalLineHintsAsTheLabelForEachFontMarginAndMinimumWidth) {
  LegalLine line;
  QLabel label;
  label.setWordWrap(true);
  label.setAlignment(line.alignment());
  label.setTextFormat(Qt::RichText);
  label.setText(line.text());
  QFont bigger = line.font();
  bigger.setPixelSize(30);
  // Each of the first steps changes one thing more: the font, then the margins. The last returns
  // to the first font and adds a minimum width of 260, so hints kept from an earlier step would
  // show up as a difference.
  struct Step {
    QFont font;
    QMargins margins;
    int minimumWidth;
  } steps[] = {{line.font(), {}, 0}, {bigger, {}, 0}, {bigger, {6, 20, 10, 20}, 0}, {line.font(), {6, 20, 10, 20}, 260}};
  for (const Step& step : steps) {
    // Both get the same settings in the same order; the cast gives the braced list a single
    // element type.
    for (QLabel* each : {static_cast<QLabel*>(&line), &label}) {
      each->setFont(step.font);
      each->setContentsMargins(step.margins);
      each->setMinimumWidth(step.minimumWidth);
    }
    EXPECT_EQ(line.sizeHint(), label.sizeHint()) << step.minimumWidth;
    EXPECT_EQ(line.minimumSizeHint(), label.minimumSizeHint()) << step.minimumWidth;
    EXPECT_EQ(line.heightForWidth(200), label.heightForWidth(200)) << step.minimumWidth;
  }
}

// The line measured from its own copy still looks the same once used, and each link answers the pointer
// (hand cursor, click) and the keyboard (Tab from one to the next, Enter).
TEST(LoginScreenTest, TheLegalLineLooksTheSameOnceUsedAndItsLinksAnswerMouseAndKeyboard) {
  QWidget window;
  auto* line = new LegalLine(&window);
  auto* after = new QLineEdit(&window);
  auto* pointed = new LegalLine(&window);  // first used by the pointer
  // Both lines are 260 wide, so their pictures can be compared with each other further down.
  line->setGeometry(0, 0, 260, line->heightForWidth(260));
  after->setGeometry(0, 100, 100, 20);
  pointed->setGeometry(0, 140, 260, pointed->heightForWidth(260));
  window.show();
  window.activateWindow();
  // Key focus needs an active window, so the test cannot go on without one.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // Taken before any key or pointer event reaches the line, as the picture that both lines must
  // still match after use.
  const QImage unused = line->grab().toImage();
  QSignalSpy opened(line, &QLabel::linkActivated);
  QSignalSpy clicked(pointed, &QLabel::linkActivated);

  // The field takes the focus first, so the line gets a fresh focus-in even if activating the
  // window had already put the focus there.
  after->setFocus(Qt::TabFocusReason);
  line->setFocus(Qt::TabFocusReason);  // onto the line, then Tab from link to link
  QTest::keyClick(line, Qt::Key_Tab);
  // Return and Enter are separate keys in Qt; the first link is opened with one and the second
  // with the other.
  QTest::keyClick(line, Qt::Key_Return);
  QTest::keyClick(line, Qt::Key_Tab);
  QTest::keyClick(line, Qt::Key_Enter);
  ASSERT_EQ(opened.size(), 2);
  EXPECT_EQ(opened.at(0).at(0).toString(), LegalLinks::terms().toString());
  EXPECT_EQ(opened.at(1).at(0).toString(), LegalLinks::privacy().toString());
  QTest::keyClick(line, Qt::Key_Tab);  // past the last link, on to the field
  EXPECT_TRUE(after->hasFocus());
  // With the focus gone, the line must show no trace of the links having been selected.
  EXPECT_EQ(line->grab().toImage(), unused);

  // Over the other line: the hand shows over a link only, and a click there opens it.
  QPoint onLink(-1, -1);
  // Where the links fall depends on the font, so the pointer searches for one, 2 pixels across and
  // 4 down at a time. The negative x means "not found yet" and ends both loops once it is
  // replaced.
  for (int y = 2; y < pointed->height() && onLink.x() < 0; y += 4)
    for (int x = 0; x < pointed->width() && onLink.x() < 0; x += 2) {
      QTest::mouseMove(pointed, QPoint(x, y));
      if (pointed->cursor().shape() == Qt::PointingHandCursor) onLink = QPoint(x, y);
    }
  ASSERT_GE(onLink.x(), 0);
  QTest::mouseMove(pointed, QPoint(0, 0));
  EXPECT_NE(pointed->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(pointed->grab().toImage(), unused);
  // The search stops at the first point that hits, which may be the very edge of the link; 2
  // pixels further right lies more surely inside.
  QTest::mouseClick(pointed, Qt::LeftButton, {}, onLink + QPoint(2, 0));
  ASSERT_EQ(clicked.size(), 1);
  EXPECT_FALSE(clicked.at(0).at(0).toString().isEmpty());
}

TEST(WaitlistScreenTest, AShortCodeIsRefusedLocallyAndAServerMessageReplacesTheBuiltInOne) {
  test::SignedInServices services(QStringLiteral("u1"),
                                  accessOf(AccessState::waitlisted, true, QStringLiteral("Batch 3 opens on Monday.")));
  ScreenHarness<WaitlistScreen> h(services);
  EXPECT_EQ(h.find<PaletteText>("waitlist-body")->text(), QStringLiteral("Batch 3 opens on Monday."));
  h.find<QLineEdit>("waitlist-code")->setText(QStringLiteral(" abc"));
  h.find("waitlist-redeem")->click();
  // The flush comes before the checks, so a request that had merely been queued would be seen as
  // well.
  h.clock.flush();
  EXPECT_EQ(h.screen->codeError(), WaitlistScreen::kEnterCode);
  EXPECT_TRUE(services.http->requestsTo("POST", "/v1/me/invite").isEmpty());
  EXPECT_FALSE(h.screen->redeeming());
}

TEST(WaitlistScreenTest, ARefusedCodeComesBackFromTheServerUnderTheField) {
  test::SignedInServices services(QStringLiteral("u1"), accessOf(AccessState::waitlisted, true));
  // Seeded before the screen is built, because the screen picks up the refused code as it starts
  // and puts it back in the field.
  services.seed(PendingInvite::refusedKey, QStringLiteral("OLD-CODE"));
  services.http->on("POST", "/v1/me/invite",
                    FakeHttpClient::Reply::json(
                        Json{{"error", {{"code", "invalid_code"}, {"message", "That code was already used."}}}}, 400));
  ScreenHarness<WaitlistScreen> h(services);
  EXPECT_EQ(h.screen->code(), QStringLiteral("OLD-CODE"));
  h.find("waitlist-redeem")->click();
  h.clock.flush();
  ASSERT_EQ(services.http->requestsTo("POST", "/v1/me/invite").size(), 1);
  EXPECT_TRUE(h.screen->codeError().has_value());
  // The error has to come from the server's answer: the local one would mean that the code was
  // never accepted for sending.
  EXPECT_NE(h.screen->codeError(), WaitlistScreen::kEnterCode);
  EXPECT_FALSE(h.screen->redeeming());
  EXPECT_TRUE(h.find("waitlist-redeem")->isEnabled());
}

TEST(WaitlistScreenTest, ATurnedOffAccountOffersOnlySignOutAndDeletionAndAsksForNothing) {
  struct Case {
    AccessState state;
    bool codeAndCheck;
    int pushAsks;
  } cases[] = {{AccessState::disabled, false, 0}, {AccessState::waitlisted, true, 1}};
  for (const Case& c : cases) {
    // Redeeming is allowed in both rows, so for the disabled account it is the state alone that
    // hides the code field.
    test::SignedInServices services(QStringLiteral("u1"), accessOf(c.state, true));
    ScreenHarness<WaitlistScreen> h(services);
    // Gives the screen time to ask for push permission, so that the zero for the disabled account
    // means it did not ask, not that it had yet to.
    h.clock.advance(10ms);
    EXPECT_EQ(h.shows("waitlist-code"), c.codeAndCheck);
    EXPECT_EQ(h.shows("waitlist-redeem"), c.codeAndCheck);
    EXPECT_EQ(h.shows("waitlist-check"), c.codeAndCheck);
    EXPECT_TRUE(h.shows("waitlist-sign-out"));
    EXPECT_TRUE(h.shows("waitlist-delete"));
    EXPECT_EQ(services.push->requests, c.pushAsks);
  }
}

TEST(WaitlistScreenTest, AFailedSignOutGivesTheButtonsBackAndSaysSo) {
  test::SignedInServices services(QStringLiteral("u1"), accessOf(AccessState::waitlisted, true));
  services.auth->failSignOut = true;
  ScreenHarness<WaitlistScreen> h(services);
  h.find("waitlist-sign-out")->click();
  // Read straight after the click with no clock step: the screen must lock itself at once, or a
  // second click could start a deletion beside the sign-out.
  EXPECT_TRUE(h.screen->leaving());
  EXPECT_FALSE(h.find("waitlist-delete")->isEnabled());
  // Lets the sign-out run to its failure, after which all the buttons must work again so the user
  // is not stuck on this screen.
  h.clock.advance(100ms);
  EXPECT_FALSE(h.screen->leaving());
  for (const char* name : {"waitlist-sign-out", "waitlist-delete", "waitlist-check", "waitlist-redeem"})
    EXPECT_TRUE(h.find(name)->isEnabled()) << name;
  ASSERT_TRUE(VembaToast::current());
  EXPECT_EQ(VembaToast::current()->accessibleName(), VembaToast::fallbackError);
  // The current toast is reached through a static call and not through this harness, so it is
  // hidden here to keep it out of later tests.
  VembaToast::hide();
}

}  // namespace
}  // namespace vemba
