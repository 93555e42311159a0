/*
 * Clicks through the onboarding screen and checks what it sends and stores. The fixture builds the
 * screen for a signed-in user, and each click is followed by a flush so its effects show before
 * the next step. Finishing is checked in two places, the provider and the stored flag, because the
 * screen must finish whether or not a memory was saved.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>

#include "features/onboarding/presentation/onboarded_provider.h"
#include "features/onboarding/presentation/onboarding_screen.h"
#include "support/fake_clock.h"
#include "support/overlay_window.h"
#include "support/signed_in_container.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

struct OnboardingFixture : ::testing::Test {
  OnboardingFixture() : container(services.overrides()) {
    // The reply is registered before the screen exists, so a request finds its answer whenever it
    // is sent.
    services.http->on("POST", "/v1/memories", FakeHttpClient::Reply::json(Json::object()));
    container.attachTo(&window.window);
    screen = new OnboardingScreen(container, nullptr, window.page);
    screen->resize(window.page->size());
    screen->show();
    window.page->show();
    clock.flush();
  }
  // Returns nothing because the ASSERT macros work only in void functions.
  void click(const QString& name) {
    auto* button = screen->findChild<QAbstractButton*>(name);
    ASSERT_TRUE(button) << name.toStdString();
    button->click();
    clock.flush();
  }
  QList<Json> memoryTexts() const {
    QList<Json> texts;
    for (const HttpRequest& r : services.http->requestsTo("POST", "/v1/memories"))
      texts.append(Json::parse(r.body.toStdString()));
    return texts;
  }
  // Reads the store itself, not the provider, so it proves the flag was written. A missing entry
  // counts as not onboarded.
  bool onboardedStored() const {
    return services.store->getBool(OnboardedNotifier::keyFor(QStringLiteral("u1"))).value_or(false);
  }

  FakeClock clock;
  test::SignedInServices services;
  test::OverlayWindow window{QSize(900, 720)};
  Container container;
  // Not owned here: the screen is a child of the window's page, which deletes it.
  OnboardingScreen* screen = nullptr;
};

TEST_F(OnboardingFixture, TheAreasAreSavedInTheirOwnOrderAsOneMemory) {
  EXPECT_FALSE(container.read(onboardedProvider));
  click(QStringLiteral("onboarding-next"));
  ASSERT_EQ(screen->step(), 1);
  // Travel is picked before Family on purpose. The saved text still names Family first, so the
  // order of clicks must not leak into it.
  click(QStringLiteral("onboarding-area-Travel"));
  click(QStringLiteral("onboarding-area-Family"));
  click(QStringLiteral("onboarding-next"));
  clock.advance(10ms);
  EXPECT_EQ(memoryTexts(), (QList<Json>{Json{{"text", "Wants help most with: Family, Travel."}}}));
  EXPECT_TRUE(container.read(onboardedProvider));
  EXPECT_TRUE(onboardedStored());
}

TEST_F(OnboardingFixture, NothingSelectedSavesNothingAndStillFinishes) {
  click(QStringLiteral("onboarding-next"));
  // The second click takes the selection back, so the step ends with nothing chosen after a real
  // change.
  click(QStringLiteral("onboarding-area-Work"));
  click(QStringLiteral("onboarding-area-Work"));
  click(QStringLiteral("onboarding-next"));
  clock.advance(10ms);
  EXPECT_TRUE(memoryTexts().isEmpty());
  EXPECT_TRUE(onboardedStored());
}

TEST_F(OnboardingFixture, SkipFinishesOnceWithoutAPostAndAFailedPostNeverBlocks) {
  auto* skip = screen->findChild<QAbstractButton*>(QStringLiteral("onboarding-skip"));
  skip->click();
  // Checked before the clock moves: the click itself must lock the screen, or a quick second click
  // could finish twice.
  EXPECT_TRUE(screen->finishing());
  EXPECT_FALSE(skip->isEnabled());
  skip->click();  // ignored while finishing
  clock.advance(10ms);
  EXPECT_TRUE(memoryTexts().isEmpty());
  EXPECT_TRUE(onboardedStored());
}

TEST(OnboardingSaveTest, AFailedMemoryPostStillOnboards) {
  FakeClock clock;
  test::SignedInServices services;
  // The fixture answers this request with success from its constructor, so this test builds its
  // own screen to have it fail.
  services.http->on("POST", "/v1/memories", FakeHttpClient::Reply::status(500));
  test::OverlayWindow window{QSize(900, 720)};
  Container container(services.overrides());
  container.attachTo(&window.window);
  auto* screen = new OnboardingScreen(container, nullptr, window.page);
  screen->show();
  window.page->show();
  for (const char* name : {"onboarding-next", "onboarding-area-Health", "onboarding-next"}) {
    screen->findChild<QAbstractButton*>(QString::fromLatin1(name))->click();
    clock.flush();
  }
  // A long step leaves ample time for the failed request to be dealt with before the result is
  // read.
  clock.advance(30s);
  // Only asks that a request was made, which leaves the number of tries open.
  EXPECT_FALSE(services.http->requestsTo("POST", "/v1/memories").isEmpty());
  EXPECT_TRUE(container.read(onboardedProvider));
}

}  // namespace
}  // namespace vemba
