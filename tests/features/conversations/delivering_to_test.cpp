/*
 * Drives the delivery bar with a fake picker and a fake clock, checking what its two controls ask
 * of the picker and what the user gets to see. Each test opens the bar on a chosen target and
 * default place, taps parts by object name and compares the picker's recorded calls. Taps and
 * completed fixes take effect once the clock is flushed.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include "core/widgets/vault_components.h"
#include "core/widgets/vemba_toast.h"
#include "features/places/presentation/places_notifier.h"
#include "features/conversations/presentation/widgets/delivering_to.h"
#include "support/fake_clock.h"
#include "support/fake_delivery_picker.h"
#include "support/overlay_window.h"
#include "support/widget_texts.h"

namespace vemba {
namespace {

struct DeliveringToTest : ::testing::Test {
  void open(std::optional<DeliveryTarget> target, std::optional<Place> defaultPlace = std::nullopt) {
    container = std::make_unique<Container>(std::vector<Override>{
        deliveryTargetProvider.overrideWithValue(target),
        deliveryPickerProvider.overrideWithValue(std::shared_ptr<DeliveryPicker>(picker)),
        defaultPlaceProvider.overrideWithValue(defaultPlace)});
    bar = new DeliveringTo(*container, host.page);
    bar->setGeometry(0, 0, 360, 40);
    bar->show();
    host.page->show();
    clock.flush();
  }
  // Several widgets may share a name, so the first one not hidden within the page is taken. The
  // check is relative to the page and does not depend on the window being on screen. Null when
  // none qualifies.
  QWidget* part(const char* name) const {
    for (QWidget* w : bar->findChildren<QWidget*>(QString::fromUtf8(name)))
      if (w->isVisibleTo(host.page)) return w;
    return nullptr;
  }
  // The ASSERT leaves only this helper when the part is missing; the test itself goes on with a
  // recorded failure.
  void tap(const char* name) {
    auto* w = qobject_cast<QAbstractButton*>(part(name));
    ASSERT_TRUE(w) << name;
    w->click();
    clock.flush();
  }

  FakeClock clock;
  test::OverlayWindow host{QSize(420, 200)};
  std::shared_ptr<FakeDeliveryPicker> picker = std::make_shared<FakeDeliveryPicker>();
  std::unique_ptr<Container> container;
  DeliveringTo* bar = nullptr;
};

TEST_F(DeliveringToTest, TurningLiveOnFixesTheLocationOnceAndToastsItsError) {
  open(DeliveryTarget{false, PlaceLabel{QStringLiteral("🏠"), QStringLiteral("Home"), QStringLiteral("Indiranagar")}});
  EXPECT_TRUE(bar->findChild<DeliveringToBar*>()->placeText().contains(QLatin1String("Home")));
  tap("delivering-to-live");
  EXPECT_TRUE(bar->busy());
  tap("delivering-to-live");  // still fixing
  // The string a fix completes with is the error to toast. Until then the bar is busy, and the
  // second tap must add no call: the list below still holds one "fix".
  picker->fix->complete(QStringLiteral("Turn on location to use it."));
  clock.flush();
  EXPECT_FALSE(bar->busy());
  EXPECT_EQ(picker->calls, QStringList{"fix"});
  ASSERT_TRUE(VembaToast::current());
  EXPECT_EQ(VembaToast::current()->accessibleName(), "Turn on location to use it.");
  tap("delivering-to-place");
  EXPECT_EQ(picker->calls, (QStringList{"fix", "show"}));
}

TEST_F(DeliveringToTest, TurningLiveOffGoesBackToTheDefaultPlaceOnlyWhenThereIsOne) {
  const std::optional<Place> home = Place::tryParse(Json::parse(R"({"id": "p1", "label": "Home"})"));
  // Without a default place the tap calls nothing; with p1 it asks for "place p1". The picker
  // serves both rounds, so its calls are cleared first.
  for (const std::optional<Place>& place : {std::optional<Place>(), home}) {
    picker->calls.clear();
    open(DeliveryTarget{true, std::nullopt}, place);
    tap("delivering-to-live");
    EXPECT_EQ(picker->calls, place ? QStringList{"place p1"} : QStringList()) << bool(place);
  }
}

}  // namespace
}  // namespace vemba
