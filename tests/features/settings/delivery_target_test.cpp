/*
 * Covers the delivery target from its rules up to its provider. The first test runs the pure rule
 * function over a table of fixes, places and choices. The cache tests then check which stored
 * records are accepted, written and cleared. The fixture tests at the end start an app with a
 * remembered target and follow what the provider shows as the places arrive, the opening share
 * ends and the user makes a choice. Targets are mostly compared as short texts made by describe().
 */
#include <gtest/gtest.h>

#include "features/places/presentation/places_notifier.h"
#include "features/settings/data/delivery_target_cache.h"
#include "features/settings/domain/delivery_rules.h"
#include "features/settings/presentation/delivery_target.h"
#include "support/places_fixture.h"

namespace vemba::delivery_test {
namespace {

using namespace std::chrono_literals;

// A point `km` north of the fix every case is measured from, on the same meridian.
GeoPoint north(double km) { return GeoPoint{12.9716 + km / 111.19492664455873, 77.6412, std::nullopt}; }

// Without a distance the place has no coordinates at all. The id doubles as the label, so the
// expected texts name the place directly; the result is dereferenced unchecked, which holds as
// long as tryParse() accepts this JSON.
Place place(const char* id, std::optional<double> km, bool isDefault = false) {
  Json json{{"id", id}, {"label", id}, {"area", "Indiranagar"}, {"isDefault", isDefault}};
  if (km) {
    json["lat"] = north(*km).lat;
    json["lng"] = north(*km).lng;
  }
  return *Place::tryParse(json);
}

// A live area without a distance has a name but no point.
LivePlace area(const char* label, std::optional<double> km, bool stale = false) {
  LivePlace live{QString::fromUtf8(label), QStringLiteral("Bengaluru"), stale, std::nullopt};
  if (km) live.point = north(*km);
  return live;
}

// "<label> · <area>", with " (live)" for the current location; "none" for no target.
std::string describe(const std::optional<DeliveryTarget>& target) {
  if (!target) return "none";
  QString out = target->place ? target->place->label : QStringLiteral("(no label)");
  if (target->place && target->place->area) out += QStringLiteral(" · ") + *target->place->area;
  if (target->live) out += QStringLiteral(" (live)");
  return out.toStdString();
}

TEST(DeliveryRulesTest, TheTargetFollowsTheFixThePlacesAndTheChoice) {
  const std::optional<GeoPoint> here = north(0);
  struct Case {
    const char* name;
    DeliveryChoice choice;
    std::optional<GeoPoint> fix;
    std::optional<LivePlace> live;
    QList<Place> places;
    std::string expected;
  };
  // Distances are in km north of the fix, negative ones south, so A at 0.25 is nearer than B at
  // -0.28. An area lends its name to the current location at 0.9 km but not at 1.2 km.
  const Case cases[] = {
      {"the nearer of two places within 0.3 km", {}, here, std::nullopt, {place("A", 0.25), place("B", -0.28)},
       "A · Indiranagar"},
      {"of two as near, the later", {}, here, std::nullopt, {place("A", 0.2), place("C", 0.2)}, "C · Indiranagar"},
      {"0.31 km is not there", {}, here, std::nullopt, {place("A", 0.31)}, "Current location (live)"},
      {"places without coordinates are passed over", {}, here, std::nullopt, {place("A", std::nullopt)},
       "Current location (live)"},
      {"an area 1.2 km away is not named", {}, here, area("Domlur", 1.2), {}, "Current location (live)"},
      {"an area near the fix is named", {}, here, area("Domlur", 0.9), {}, "Current location · Domlur (live)"},
      {"a stale area gives neither name nor point", {}, std::nullopt, area("Domlur", 0, true),
       {place("A", 0), place("D", 5, true)}, "D · Indiranagar"},
      {"an area without a fix stands for it", {}, std::nullopt, area("Domlur", 0), {place("A", 0.1)},
       "A · Indiranagar"},
      {"nothing known", {}, std::nullopt, std::nullopt, {}, "none"},
      {"nothing located: the default place", {}, std::nullopt, std::nullopt,
       {place("A", 0), place("D", 5, true)}, "D · Indiranagar"},
      {"a live choice with nothing located", DeliveryChoice::currentLocation(), std::nullopt, std::nullopt,
       {place("D", 5, true)}, "D · Indiranagar"},
      {"a live choice beats a near place", DeliveryChoice::currentLocation(), here, std::nullopt, {place("A", 0.1)},
       "Current location (live)"},
      {"a chosen place beats a near one", DeliveryChoice::place("B"), here, std::nullopt,
       {place("A", 0.1), place("B", 9)}, "B · Indiranagar"},
      {"a chosen place that is gone", DeliveryChoice::place("X"), here, std::nullopt, {place("A", 0.1)},
       "A · Indiranagar"},
  };
  for (const Case& c : cases) {
    // The rule function takes the default place as an argument of its own, so it is picked out
    // here: the first one marked as default.
    std::optional<Place> defaultPlace;
    for (const Place& p : c.places)
      if (p.isDefault && !defaultPlace) defaultPlace = p;
    EXPECT_EQ(describe(deliveryTarget(c.choice, c.fix, c.live, c.places, defaultPlace)), c.expected) << c.name;
  }
}

// The user's id is in the record as well as in the key, and both have to fit: a record of u2
// stored under u1's key is not read. Damaged records count as no target and raise no error.
TEST(DeliveryTargetCacheTest, OnlyTheUsersOwnWellFormedTargetIsRead) {
  auto store = std::make_shared<InMemoryPreferenceStore>();
  DeliveryTargetCache cache(store);
  const DeliveryTarget home{false, PlaceLabel{QStringLiteral("🏠"), QStringLiteral("Home"), QStringLiteral("Indiranagar")}};
  // The exact text is compared because a write is skipped when the text has not changed, which
  // relies on a steady order of fields.
  EXPECT_EQ(DeliveryTargetCache::encode(QStringLiteral("u1"), home),
            R"({"uid":"u1","emoji":"🏠","label":"Home","area":"Indiranagar","live":false})");
  struct Case {
    const char* name;
    QString text;
    bool read;
  };
  const Case cases[] = {
      {"its own", DeliveryTargetCache::encode(QStringLiteral("u1"), home), true},
      {"another user's", DeliveryTargetCache::encode(QStringLiteral("u2"), home), false},
      {"not JSON", QStringLiteral("{\"uid\":"), false},
      {"not an object", QStringLiteral("[\"u1\"]"), false},
      {"no label", QStringLiteral(R"({"uid":"u1","emoji":"🏠","label":""})"), false},
      {"no emoji", QStringLiteral(R"({"uid":"u1","label":"Home"})"), false},
  };
  for (const Case& c : cases) {
    // Every case is written under u1's key, replacing the one before.
    testing::start(store->setString(DeliveryTargetCache::keyFor(QStringLiteral("u1")), c.text));
    EXPECT_EQ(cache.read(QStringLiteral("u1")).has_value(), c.read) << c.name;
  }
  // The table ended with a damaged record, so a good one is stored again, this time to compare the
  // whole target and not just its presence.
  testing::start(store->setString(DeliveryTargetCache::keyFor(QStringLiteral("u1")),
                                  DeliveryTargetCache::encode(QStringLiteral("u1"), home)));
  EXPECT_EQ(cache.read(QStringLiteral("u1")), home);
}

TEST(DeliveryTargetCacheTest, AWriteOfTheSameTextIsNoWriteAndClearTakesEveryUsersTarget) {
  auto store = std::make_shared<InMemoryPreferenceStore>();
  DeliveryTargetCache cache(store);
  const DeliveryTarget home{false, PlaceLabel{QStringLiteral("🏠"), QStringLiteral("Home"), std::nullopt}};
  EXPECT_FALSE(testing::start(cache.write(QStringLiteral("u1"), home))->error);
  // From here on a write that reaches the store fails, which makes a skipped write visible: the
  // same target gives no error.
  store->setFailWrites(true);
  EXPECT_FALSE(testing::start(cache.write(QStringLiteral("u1"), home))->error) << "nothing to write";
  // Only the live flag differs, which is enough to change the text, so this write is tried and
  // fails.
  EXPECT_TRUE(testing::start(cache.write(QStringLiteral("u1"), DeliveryTarget{true, home.place}))->error);
  store->setFailWrites(false);

  testing::start(cache.write(QStringLiteral("u2"), home));
  testing::start(store->setString(QStringLiteral("vemba.other"), QStringLiteral("kept")));
  testing::start(cache.clear());
  // Both users' targets are gone, while a key that is not the cache's own stays.
  EXPECT_EQ(store->keys(), QStringList{"vemba.other"});
}

// A start of the app with what an earlier run remembered in the store.
struct DeliveryTargetTest : test::PlacesFixture {
  // The record always goes under u1's key, and owner is the id written inside it, so "u2" makes a
  // record that does not fit its key. Call backend.seedUsual() first, because the places are put
  // into the reply here. The container is built last, so that it starts with the record already
  // stored and the places a second away.
  void startWith(const QString& owner, const DeliveryTarget& remembered) {
    services.seed(DeliveryTargetCache::keyFor(QStringLiteral("u1")), DeliveryTargetCache::encode(owner, remembered));
    FakeHttpClient::Reply slow = FakeHttpClient::Reply::json(Json{{"items", backend.places()}});
    slow.delay(1s);
    services.http->on("GET", "/v1/places", slow);
    started = std::make_unique<Container>(services.overrides());
  }
  // Reads from the container made by startWith(), or from the fixture's own if there is none. The
  // flush does not let the delayed places through; a test advances the clock by a second for that.
  std::optional<DeliveryTarget> target() {
    clock.flush();
    return (started ? *started : container).read(deliveryTargetProvider);
  }
  // The raw stored text, so that a test can tell whether the record was rewritten.
  std::optional<QString> kept() { return services.store->getString(DeliveryTargetCache::keyFor(QStringLiteral("u1"))); }

  const DeliveryTarget gym{false, PlaceLabel{QStringLiteral("🏋️"), QStringLiteral("Gym"), std::nullopt}};
  // Null until startWith() runs. As a member of the derived struct it is destroyed before the
  // fixture's services, which it uses.
  std::unique_ptr<Container> started;
};

// The remembered target must hold through both waits: the places arrive after a second, but until
// the opening share is done too, a target worked out from them could still change.
TEST_F(DeliveryTargetTest, TheRememberedTargetShowsUntilThePlacesAndTheOpeningShareAreDone) {
  backend.seedUsual();
  startWith(QStringLiteral("u1"), gym);
  EXPECT_EQ(describe(target()), "Gym") << "while the places load";
  clock.advance(1s);
  EXPECT_EQ(describe(target()), "Gym") << "while the opening share runs";
  testing::start(started->read(liveLocationProvider.notifier())->shareOnOpen());
  EXPECT_EQ(describe(target()), "Home · Indiranagar, Bengaluru");
  // Kept aside, to show below that the user's choice leaves the stored record as it was.
  const std::optional<QString> automatic = kept();
  EXPECT_EQ(automatic, DeliveryTargetCache::encode(QStringLiteral("u1"), *target())) << "kept for the next start";

  // The user's own choice shows, and is not what the next start shows.
  testing::start(started->read(deliveryPickerProvider)->usePlace(QStringLiteral("pl-2")));
  EXPECT_EQ(describe(target()), "Office · Shivaji Nagar, Bengaluru");
  EXPECT_EQ(kept(), automatic);
}

TEST_F(DeliveryTargetTest, AnotherUsersRememberedTargetIsNotShown) {
  backend.seedUsual();
  startWith(QStringLiteral("u2"), gym);
  // Neither source gives a target yet: the record is refused for its owner, and the places are
  // still loading.
  EXPECT_EQ(describe(target()), "none");
}

TEST_F(DeliveryTargetTest, UsingTheCurrentLocationNeedsTheAreaNamed) {
  backend.seedUsual();
  device().access_ = LocationAccess::granted;
  // The report is accepted but names no area, so the picker returns a message and the choice stays
  // automatic.
  backend.locationReply(Json{{"hasLocation", false}});
  auto picker = container.read(deliveryPickerProvider);
  auto unnamed = testing::start(picker->useCurrentLocation());
  clock.flush();
  EXPECT_EQ(unnamed->value, std::optional<QString>(kAreaNotNamedText));
  EXPECT_TRUE(container.read(deliveryChoiceProvider).isAutomatic());

  backend.locationReply(Json{{"hasLocation", true}, {"label", "Domlur"}, {"stale", false}});
  auto named = testing::start(picker->useCurrentLocation());
  clock.flush();
  // Two optionals are nested: the outer one is set once the task has ended, and the inner one is
  // empty when there is no message, which means success.
  ASSERT_TRUE(named->value);
  EXPECT_EQ(*named->value, std::nullopt);
  EXPECT_EQ(container.read(deliveryChoiceProvider), DeliveryChoice::currentLocation());
  EXPECT_EQ(describe(target()), "Current location · Domlur (live)");

  // With location services off the picker returns its own message for that, different from the one
  // for an unnamed area.
  device().access_ = LocationAccess::off;
  auto off = testing::start(picker->useCurrentLocation());
  clock.flush();
  EXPECT_EQ(off->value, std::optional<QString>(kLocationServicesOffText));
}

}  // namespace
}  // namespace vemba::delivery_test
