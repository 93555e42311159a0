/*
 * Pins the plain records of the location feature: points and their distances, the street line
 * built from placemarks, and the reading of JSON into areas, suggestions and details. Nothing here
 * needs a clock, a device or a network, so each check puts a value in and compares what comes out.
 */
#include <gtest/gtest.h>

#include "features/location/domain/geo_point.h"
#include "features/location/domain/live_place.h"
#include "features/location/domain/street_line.h"

namespace vemba {
namespace {

TEST(GeoPointTest, JsonCarriesTheAccuracyOnlyWhenKnown) {
  EXPECT_EQ(GeoPoint({12.5, 77.25, std::nullopt}).toJson().dump(), R"({"lat":12.5,"lng":77.25})");
  // The dump is compared as text, so the order of the keys and the ".0" of a whole number count as
  // much as the values.
  EXPECT_EQ(GeoPoint({1, 2, 5}).toJson().dump(), R"({"lat":1.0,"lng":2.0,"accuracyM":5.0})");
  // The accuracy is not part of what the point is.
  EXPECT_EQ(GeoPoint({1, 2, 5}), GeoPoint({1, 2, std::nullopt}));
}

TEST(GeoPointTest, DistancesFollowTheGreatCircle) {
  const GeoPoint bengaluru{12.9716, 77.5946, std::nullopt};
  const GeoPoint mumbai{19.0760, 72.8777, std::nullopt};
  EXPECT_DOUBLE_EQ(bengaluru.kmTo(bengaluru), 0);
  EXPECT_DOUBLE_EQ(bengaluru.kmTo(mumbai), mumbai.kmTo(bengaluru));
  EXPECT_NEAR(bengaluru.kmTo(mumbai), 845.3, 0.1);
  // One degree along a meridian is 1/360 of the circumference: twice the 20015.1 km below, divided
  // by 360, gives 111.2.
  EXPECT_NEAR(GeoPoint({10, 40, std::nullopt}).kmTo({11, 40, std::nullopt}), 111.2, 0.05);
  // Opposite sides of the Earth: half its circumference, not a failure of rounding.
  EXPECT_NEAR(GeoPoint({0, 0, std::nullopt}).kmTo({0, 180, std::nullopt}), 20015.1, 0.1);
}

// A part that another one contains is not repeated. In the row with "Main Road", "12" and "Main
// Road", the last two join to "12 Main Road", which already holds the first, so that is dropped.
TEST(StreetLineTest, PartsAreKeptOnceAndPlusCodesLeftOut) {
  struct Case {
    const char* name;
    QList<Placemark> marks;
    std::optional<QString> line;
  };
  const Case cases[] = {
      {"the same text three ways", {{"12 Main Road", "12 Main Road", "12", "Main Road"}}, "12 Main Road"},
      {"a plus code name", {{"7J4VWGJ2+QX", "80 Feet Road", "", ""}}, "80 Feet Road"},
      {"a lower-case code is a name", {{"7j4vwgj2+qx", "", "", ""}}, "7j4vwgj2+qx"},
      {"a later text holds an earlier part", {{"Main Road", "", "12", "Main Road"}}, "12 Main Road"},
      {"name and street apart", {{"Cafe Lota", "Sankey Road", "", ""}}, "Cafe Lota, Sankey Road"},
      {"only a house number", {{"", "", " 12 ", " "}}, "12"},
      {"the first placemark that gives a part", {{"", " ", "", ""}, {"", "Church Street", "", ""}}, "Church Street"},
      {"all blank", {{"", " ", "", ""}, {}}, std::nullopt},
      {"none", {}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(streetFrom(c.marks), c.line) << c.name;
}

TEST(LocationRecordsTest, AreasAndPlacesReadLeniently) {
  EXPECT_FALSE(LivePlace::fromJson(Json{{"hasLocation", false}, {"label", "Indiranagar"}}));
  EXPECT_FALSE(LivePlace::fromJson(Json{{"hasLocation", "true"}, {"label", "Indiranagar"}}));
  const auto area = LivePlace::fromJson(Json{{"hasLocation", true}, {"label", " Indiranagar "}, {"city", " Bengaluru"}});
  ASSERT_TRUE(area);
  EXPECT_EQ(area->label, "Indiranagar");
  EXPECT_EQ(area->city, "Bengaluru");
  EXPECT_TRUE(area->isUsable());
  EXPECT_FALSE(area->point);
  const auto stale = LivePlace::fromJson(Json{{"hasLocation", true}, {"label", "Indiranagar"}, {"stale", true}});
  ASSERT_TRUE(stale);
  EXPECT_FALSE(stale->isUsable());
  // A blank label still yields a place, merely an unusable one, which is why the result can be
  // dereferenced here.
  EXPECT_FALSE(LivePlace::fromJson(Json{{"hasLocation", true}, {"label", "  "}})->isUsable());
  // Equality of points ignores the accuracy, so this compares the coordinates alone.
  EXPECT_EQ(area->reportedFrom({1, 2, 3}).point, GeoPoint({1, 2, 3}));

  const PlaceSuggestion s = PlaceSuggestion::fromJson(Json{{"placeId", "p1"}, {"mainText", 7}});
  EXPECT_EQ(s, (PlaceSuggestion{"p1", "", "7", ""}));

  // Coordinates are read more strictly than texts: "12.9" as text is refused, though the number 7
  // above became the text "7". An integer such as 13 passes and reads as 13.0.
  EXPECT_FALSE(PlaceDetails::fromJson(Json{{"lat", "12.9"}, {"lng", 77.6}}));
  EXPECT_FALSE(PlaceDetails::fromJson(Json{{"lat", 12.9}}));
  EXPECT_FALSE(PlaceDetails::fromJson(Json::array()));
  const auto details = PlaceDetails::fromJson(Json{{"placeId", "p1"}, {"lat", 13}, {"lng", 77.5}, {"city", "Bengaluru"}});
  ASSERT_TRUE(details);
  EXPECT_EQ(details->lat, 13.0);
  EXPECT_EQ(details->address, "");
  EXPECT_EQ(details->city, "Bengaluru");
}

}  // namespace
}  // namespace vemba
