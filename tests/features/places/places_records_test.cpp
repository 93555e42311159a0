/*
 * Checks the place records on their own, with no screen or service. JSON entries are parsed into
 * places or refused, drafts are validated and turned into the JSON that is sent, and finished
 * places are sorted, described and searched. Most tests are tables, and the parsing helper lets
 * the others start from a valid place.
 */
#include <gtest/gtest.h>

#include "features/places/domain/place.h"

namespace vemba {
namespace {

// Uses EXPECT because a function that returns a value cannot use ASSERT. After a failure the
// caller gets an empty Place and the test runs on, with the bad JSON in the message.
Place placeOf(Json json) {
  std::optional<Place> place = Place::tryParse(json);
  EXPECT_TRUE(place) << json.dump();
  return place.value_or(Place());
}

TEST(PlaceRecordTest, EntriesWithoutAnIdOrALabelAreNotPlaces) {
  struct Case {
    const char* name;
    Json json;
    bool kept;
  };
  // A blank id or label counts as missing. Entries that are not objects must give an empty result,
  // not an exception, since one bad entry would otherwise stop the test.
  const Case cases[] = {
      {"complete", Json{{"id", "p1"}, {"label", "Home"}}, true},
      {"no id", Json{{"label", "Home"}}, false},
      {"blank id", Json{{"id", " "}, {"label", "Home"}}, false},
      {"blank label", Json{{"id", "p1"}, {"label", "  "}}, false},
      {"not an object", Json::array({"p1", "Home"}), false},
      {"text", Json("p1"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(Place::tryParse(c.json).has_value(), c.kept) << c.name;
}

TEST(PlaceRecordTest, CoordinatesComeInPairsOfNumbers) {
  struct Case {
    const char* name;
    Json extra;
    bool located;
  };
  const Case cases[] = {
      {"both numbers", Json{{"lat", 12.97}, {"lng", 77.64}}, true},
      {"integers", Json{{"lat", 12}, {"lng", 77}}, true},
      {"lng missing", Json{{"lat", 12.97}}, false},
      {"lat as text", Json{{"lat", "12.97"}, {"lng", 77.64}}, false},
      {"lat null", Json{{"lat", nullptr}, {"lng", 77.64}}, false},
  };
  // Both halves are checked against one flag: with lng missing, the valid lat has to be dropped as
  // well, so a place never has half a position.
  for (const Case& c : cases) {
    Json json{{"id", "p1"}, {"label", "Home"}};
    json.update(c.extra);
    const Place place = placeOf(json);
    EXPECT_EQ(place.lat.has_value(), c.located) << c.name;
    EXPECT_EQ(place.lng.has_value(), c.located) << c.name;
  }
}

TEST(PlaceRecordTest, ADraftSendsAllTenKeysWithAPinForABlankEmoji) {
  PlaceDraft draft;
  draft.emoji = QStringLiteral("  ");
  draft.label = QStringLiteral(" Home ");
  draft.address = QStringLiteral("12th Main Road ");
  // The whole text is compared, so key order counts too. Values that were not set are sent as null
  // or empty text instead of being left out, and the outer spaces are trimmed.
  EXPECT_EQ(draft.toJson().dump(),
            R"({"emoji":"📍","label":"Home","address":"12th Main Road","area":"","city":"","note":"",)"
            R"("isDefault":false,"lat":null,"lng":null,"placeId":null})");
  draft.emoji = QStringLiteral("🏢");
  draft.lat = 12.5;
  draft.lng = 77.25;
  draft.placeId = QStringLiteral("g-1");
  draft.isDefault = true;
  const Json pinned = draft.toJson();
  EXPECT_EQ(pinned["emoji"], "🏢");
  EXPECT_EQ(pinned["lat"], 12.5);
  EXPECT_EQ(pinned["placeId"], "g-1");
  EXPECT_EQ(pinned["isDefault"], true);
}

TEST(PlaceRecordTest, ADraftNeedsALabelAndThreeCharactersOfAddress) {
  struct Case {
    const char* label;
    const char* address;
    bool valid;
  };
  // Length is measured after trimming: "12 " leaves two characters and fails, while " 123 " leaves
  // three and passes.
  const Case cases[] = {
      {"Home", "12 ", false},   {"Home", " 123 ", true}, {"   ", "12th Main", false},
      {"Home", "ab", false},    {"Home", "abc", true},   {"Home", "🏠a", true},  // three UTF-16 units
  };
  for (const Case& c : cases) {
    PlaceDraft draft;
    draft.label = QString::fromUtf8(c.label);
    draft.address = QString::fromUtf8(c.address);
    EXPECT_EQ(draft.isValid(), c.valid) << c.label << " / " << c.address;
  }
}

TEST(PlaceRecordTest, DefaultsComeFirstInTheServicesOrder) {
  QList<Place> places;
  for (const char* id : {"a", "b", "c", "d"}) places.append(placeOf(Json{{"id", id}, {"label", id}}));
  // Marking b and d shows that the sort is stable: the defaults move up as b, d and the rest stay
  // as a, c.
  places[1].isDefault = true;
  places[3].isDefault = true;
  QStringList ids;
  for (const Place& p : sortedPlaces(places)) ids.append(p.id);
  EXPECT_EQ(ids, (QStringList{"b", "d", "a", "c"}));
}

TEST(PlaceRecordTest, RowsReadTheAddressOnceAndTheMetaLineBriefly) {
  const Place home = placeOf(Json{{"id", "p1"},
                                  {"label", "Home"},
                                  {"address", "Flat 4B, 12th Main Road, Indiranagar"},
                                  {"area", "indiranagar"},
                                  {"city", "Bengaluru"},
                                  {"note", "Use Gate 2 and call security."},
                                  {"isDefault", true}});
  // The address already contains the area in another letter case, so only the city is added.
  EXPECT_EQ(fullAddressLine(home), "Flat 4B, 12th Main Road, Indiranagar, Bengaluru");
  EXPECT_EQ(placeMetaLine(home), "Default · Use Gate 2 and call security.");
  // Works on a copy, so home keeps its note and default mark for the checks that follow.
  Place bare = home;
  bare.note.clear();
  EXPECT_EQ(placeMetaLine(bare), "Default");
  bare.isDefault = false;
  EXPECT_EQ(placeMetaLine(bare), "");
  EXPECT_EQ(home.areaLine(), "indiranagar, Bengaluru");
  EXPECT_EQ(home.asLabel().emoji, kPlacePin);

  // Queries are trimmed and ignore case, and may match the note, the city or the label. An empty
  // query matches, so an unfilled search box hides nothing.
  for (const char* query : {"gate", " GATE 2 ", "bengaluru", "home", ""}) EXPECT_TRUE(placeMatches(home, query)) << query;
  EXPECT_FALSE(placeMatches(home, "office"));
}

}  // namespace
}  // namespace vemba
