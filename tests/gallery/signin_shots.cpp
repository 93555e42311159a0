// The sign-in screens, the waiting list, onboarding, the invite page and notification settings, in
// a 900×720 window.

#include "features/auth/presentation/login_screen.h"
#include "features/auth/presentation/waitlist_screen.h"
#include "features/invites/presentation/invite_screen.h"
#include "features/notifications/presentation/notifications_screen.h"
#include "features/onboarding/presentation/onboarding_screen.h"
#include "gallery/gallery.h"
#include "support/fake_clock.h"
#include "support/overlay_window.h"
#include "support/signed_in_container.h"

#include <QAbstractButton>
#include <QVBoxLayout>

#include <type_traits>

namespace vemba {
namespace {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;

// A window and a container without a router, for showing a single screen. The services must
// outlive it, and their fakes are set up before it is built. As `window` is declared before
// `container`, it is built first and destroyed last; swapping the two changes the teardown order
// of the screen and its container.
struct ScreenWindow {
  explicit ScreenWindow(test::SignedInServices& services) : container(services.overrides()) {
    container.attachTo(&window.window);
  }
  // Picks the constructor at compile time, widest first: container and router (passed as null),
  // container alone, then no arguments. Branches not taken are discarded, so a screen needs only
  // one of the three forms. The order matters for a screen that accepts more than one.
  template <class S>
  S* show() {
    S* screen = nullptr;
    if constexpr (std::is_constructible_v<S, Container&, Router*>)
      screen = new S(container, nullptr);
    else if constexpr (std::is_constructible_v<S, Container&>)
      screen = new S(container);
    else
      screen = new S();
    // Call show() once for each ScreenWindow: Qt does not install a second layout on a page that
    // already has one. The layout makes the page the screen's parent, so the page deletes it.
    auto* layout = new QVBoxLayout(window.page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);
    screen->show();
    window.page->show();
    return screen;
  }
  test::OverlayWindow window{QSize(900, 720)};
  Container container;
};

VEMBA_SHOT(signinLogin) {
  {
    test::SignedInServices services(std::nullopt);
    ScreenWindow w(services);
    w.show<LoginScreen>();
    shot.clock.advance(400ms);
    shot.save(&w.window.window, QStringLiteral("signin-login"));
  }
  {
    test::SignedInServices services(std::nullopt);
    // A Completer that nothing here completes keeps the sign-in pending, which holds the screen in
    // its waiting state for the shot.
    services.auth->signInWait = Completer<>();
    ScreenWindow w(services);
    auto* screen = w.show<LoginScreen>();
    shot.clock.advance(100ms);
    screen->findChild<QAbstractButton*>(QStringLiteral("login-google"))->click();
    shot.clock.advance(400ms);
    shot.save(&w.window.window, QStringLiteral("signin-login-waiting"));
    // Ends the pending sign-in while the window and container still exist, and the 10 ms let its
    // outcome be handled before the block destroys them.
    services.auth->cancelSignIn();
    shot.clock.advance(10ms);
  }
  {
    test::SignedInServices services(std::nullopt);
    // Set before the click, so that the sign-in started by the button meets the failure.
    services.auth->signInFailure = std::make_exception_ptr(std::runtime_error("boom"));
    services.auth->apple = true;
    ScreenWindow w(services);
    auto* screen = w.show<LoginScreen>();
    shot.clock.advance(100ms);
    screen->findChild<QAbstractButton*>(QStringLiteral("login-google"))->click();
    shot.clock.advance(400ms);
    shot.save(&w.window.window, QStringLiteral("signin-login-error"));
  }
}

VEMBA_SHOT(signinWaitlist) {
  {
    AccountAccess access;
    access.state = AccessState::waitlisted;
    access.canRedeemInvite = true;
    test::SignedInServices services(QStringLiteral("u1"), access);
    // The refused code is seeded before the container and screen exist, so it is already stored
    // when the screen first looks for it.
    services.seed(PendingInvite::refusedKey, QStringLiteral("FRIEND-42"));
    ScreenWindow w(services);
    w.show<WaitlistScreen>();
    shot.clock.advance(400ms);
    shot.save(&w.window.window, QStringLiteral("signin-waitlist"));
  }
  {
    AccountAccess access;
    // The same screen with another access state; canRedeemInvite keeps its default here and no
    // refused code is seeded.
    access.state = AccessState::disabled;
    test::SignedInServices services(QStringLiteral("u1"), access);
    ScreenWindow w(services);
    w.show<WaitlistScreen>();
    shot.clock.advance(400ms);
    shot.save(&w.window.window, QStringLiteral("signin-waitlist-disabled"));
  }
}

VEMBA_SHOT(signinOnboarding) {
  test::SignedInServices services;
  ScreenWindow w(services);
  auto* screen = w.show<OnboardingScreen>();
  shot.clock.advance(400ms);
  shot.save(&w.window.window, QStringLiteral("signin-onboarding-hello"));
  // The areas are looked for only after this click and its 400 ms, once the next step has had time
  // to appear. Both areas are then clicked in one go, with a single wait before the shot.
  screen->findChild<QAbstractButton*>(QStringLiteral("onboarding-next"))->click();
  shot.clock.advance(400ms);
  for (const char* area : {"onboarding-area-Family", "onboarding-area-Travel"})
    screen->findChild<QAbstractButton*>(QString::fromLatin1(area))->click();
  shot.clock.advance(400ms);
  shot.save(&w.window.window, QStringLiteral("signin-onboarding-areas"));
}

VEMBA_SHOT(signinInvite) {
  test::SignedInServices services;
  // The route is in place before the screen is shown, as the screen may ask for it at once.
  services.http->on("GET", "/v1/invite",
                    Reply::json(Json{{"code", "ANA-7Q2X"}, {"url", "https://vemba.app/join/ANA-7Q2X"}}));
  ScreenWindow w(services);
  w.show<InviteScreen>();
  shot.clock.advance(400ms);
  shot.save(&w.window.window, QStringLiteral("signin-invite"));
}

VEMBA_SHOT(signinNotifications) {
  test::SignedInServices services;
  services.push->current = PushPermission::unsupported;
  services.http->on("GET", "/v1/me/notifications", Reply::json(Json{{"done", false}}));
  ScreenWindow w(services);
  w.show<NotificationsScreen>();
  shot.clock.advance(400ms);
  shot.save(&w.window.window, QStringLiteral("signin-notifications"));
}

}  // namespace
}  // namespace vemba
