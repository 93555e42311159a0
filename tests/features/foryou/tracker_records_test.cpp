/*
 * Checks how tracker and row records are read from loosely shaped JSON. Tables pair an input with
 * the record expected from it, covering trimming, clamping, defaults, and which bad parts are
 * dropped and which reject the record. Steps, references, buttons and actions are tested alone and
 * inside the step, tracker or row that holds them. In the Json braces, a list made up solely of
 * pairs that start with a string becomes an object, and other lists become arrays, so one pair of
 * braces can change what a case tests.
 */
#include <gtest/gtest.h>

#include "features/foryou/domain/foryou_tracker.h"

namespace vemba {
namespace {

// Keys in extra are written last, so they can replace the default id or title as well as add
// fields.
Json step(const char* id, Json extra = Json::object()) {
  Json s{{"id", id}, {"title", std::string("Step ") + id}};
  for (auto it = extra.begin(); it != extra.end(); ++it) s[it.key()] = it.value();
  return s;
}

Json link(int i) { return Json{{"label", "L" + std::to_string(i)}, {"open", "link"}, {"url", "https://x/" + std::to_string(i)}}; }

TEST(ForYouTrackerRecord, NeedsStepsOrProgress) {
  // The progress and steps columns are compared only when reads is true; for rejected records they
  // are fillers.
  struct Case {
    Json json;
    bool reads;
    std::optional<ForYouProgress> progress;
    int steps;
  };
  // Done is held between 0 and total: 5 of 3 reads as 3, and -2 as 0. A total may be a numeric
  // string, but 0 gives no progress. Steps given as an object reject the record even beside valid
  // progress, while null counts as absent. In the list of four only "a" survives: "b" has no
  // title, the third has a blank id and "x" is not an object.
  const std::vector<Case> cases{
      {{{"now", {{"text", "Booking"}}}}, false, {}, 0},
      {{{"progress", {{"total", 3}, {"done", 5}}}}, true, ForYouProgress{3, 3, {}}, 0},
      {{{"progress", {{"total", "4"}, {"done", -2}, {"label", " Half "}}}}, true, ForYouProgress{0, 4, "Half"}, 0},
      {{{"progress", {{"total", 0}}}}, false, {}, 0},
      {{{"progress", {{"total", 3}}}, {"steps", {{"id", "a"}}}}, false, {}, 0},
      {{{"progress", {{"total", 3}}}, {"steps", Json()}}, true, ForYouProgress{0, 3, {}}, 0},
      {{{"steps", {step("a"), {{"id", "b"}}, step(" "), "x"}}}, true, {}, 1},
      {Json::array(), false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json.dump());
    auto tracker = ForYouTracker::tryParse(c.json);
    ASSERT_EQ(static_cast<bool>(tracker), c.reads);
    if (!tracker) continue;
    EXPECT_EQ(tracker->progress, c.progress);
    EXPECT_EQ(tracker->steps.size(), c.steps);
  }
}

TEST(ForYouTrackerRecord, HomeStepsAndLayout) {
  Json five = Json::array();
  for (const char* id : {"a", "b", "c", "d", "e"}) five.push_back(step(id));
  struct Home {
    Json value;
    int shown;
  };
  // Null and negative counts show none, 2.7 drops to 2, and the string "9" is read as a number and
  // then capped by the five steps there are.
  for (const auto& [value, shown] : std::vector<Home>{{Json(), 0}, {2, 2}, {-3, 0}, {"9", 5}, {2.7, 2}}) {
    auto tracker = ForYouTracker::tryParse(Json{{"steps", five}, {"homeSteps", value}});
    ASSERT_TRUE(tracker);
    EXPECT_EQ(tracker->homeList().size(), shown) << value.dump();
  }

  using P = ForYouTrackerPart;
  struct Layout {
    Json json;
    ForYouTrackerLayout layout;
  };
  // Repeated sections collapse to one, and a list with no known name falls back to bar, now,
  // steps. Fractions round up here, unlike homeSteps: 2.5 lines become 3. The home count is raised
  // from 0 to 1, the full count is cut from 20 to 8, and -1.5 step lines become 1. Values of the
  // wrong type, and "Line" with a capital, leave the defaults.
  const std::vector<Layout> layouts{
      {{{"sections", {"steps", "steps", "now"}}}, {{P::steps, P::now}, ForYouBarStyle::segments, 2, 4, {}}},
      {{{"sections", {"banner"}}, {"bar", "line"}}, {{P::bar, P::now, P::steps}, ForYouBarStyle::line, 2, 4, {}}},
      {{{"nowLines", {{"home", 2.5}}}}, {{P::bar, P::now, P::steps}, ForYouBarStyle::segments, 3, 4, {}}},
      {{{"nowLines", {{"home", 0}, {"full", 20}}}}, {{P::bar, P::now, P::steps}, ForYouBarStyle::segments, 1, 8, {}}},
      {{{"nowLines", 3}, {"stepLines", "2"}, {"bar", "Line"}},
       {{P::bar, P::now, P::steps}, ForYouBarStyle::segments, 2, 4, {}}},
      {{{"stepLines", -1.5}}, {{P::bar, P::now, P::steps}, ForYouBarStyle::segments, 2, 4, 1}},
      {{{"stepLines", 2.5}}, {{P::bar, P::now, P::steps}, ForYouBarStyle::segments, 2, 4, 3}},
      {Json("steps"), {}},
  };
  for (const Layout& c : layouts) EXPECT_EQ(ForYouTrackerLayout::parse(c.json), c.layout) << c.json.dump();
}

TEST(ForYouTrackerRecord, StepsKeepFourValidReferences) {
  Json refs = Json::array();
  // The ftp link comes first to show that invalid references are dropped before the limit of four
  // is applied. L0 to L3 stay, and L4 and L5 are cut.
  refs.push_back(Json{{"label", "Bad"}, {"open", "link"}, {"url", "ftp://x"}});
  for (int i = 0; i < 6; ++i) refs.push_back(link(i));
  auto read = ForYouStep::tryParse(step("a", {{"refs", refs}, {"glyph", "check"}, {"tone", "Good"}, {"when", "  "}}));
  ASSERT_TRUE(read);
  ASSERT_EQ(read->refs.size(), 4);
  EXPECT_EQ(read->refs[0].label, QStringLiteral("L0"));
  EXPECT_EQ(read->refs[3].url, QStringLiteral("https://x/3"));
  EXPECT_EQ(read->glyph, ForYouStepGlyph::check);
  // Names are matched by case, so "Good" falls back to neutral.
  EXPECT_EQ(read->tone, ForYouTone::neutral);
  EXPECT_EQ(read->when, std::nullopt);
}

TEST(ForYouTrackerRecord, ReferenceShapes) {
  const Json action{{"id", "a1"}, {"label", "Open it"}};
  using O = ForYouRefOpen;
  struct Case {
    Json json;
    bool reads;
    QString label;
    std::optional<O> open;
  };
  // An inline action wins over "open", which then stays unset, and lends its label when the
  // reference's own is blank. Without one, a label is required and "open" must come with its
  // target: a url, a mail id or an actionId. Surrounding spaces are trimmed from the kind and from
  // the ids.
  const std::vector<Case> cases{
      {{{"label", "  "}, {"action", action}}, true, "Open it", {}},
      {{{"label", "Mine"}, {"action", action}, {"open", "mail"}}, true, "Mine", {}},
      {{{"label", "  "}, {"open", "link"}, {"url", "https://x"}}, false, {}, {}},
      {{{"label", "Web"}, {"open", " link "}, {"url", " http://x "}}, true, "Web", O::link},
      {{{"label", "Mail"}, {"open", "mail"}, {"mail", {{"id", " m1 "}, {"mailbox", " "}}}}, true, "Mail", O::mail},
      {{{"label", "Mail"}, {"open", "mail"}, {"mail", {{"id", " "}}}}, false, {}, {}},
      {{{"label", "Do"}, {"open", "action"}, {"actionId", " a2 "}}, true, "Do", O::action},
      {{{"label", "Do"}, {"open", "action"}}, false, {}, {}},
      {{{"label", "Do"}, {"open", "screen"}}, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json.dump());
    auto ref = ForYouStepRef::tryParse(c.json);
    ASSERT_EQ(static_cast<bool>(ref), c.reads);
    if (!ref) continue;
    EXPECT_EQ(ref->label, c.label);
    EXPECT_EQ(ref->open, c.open);
  }
  // Cases are picked by position here and below: 1 is the inline action, 3 the web link and 4 the
  // mail. Inserting a row above them would change what these checks mean.
  auto mail = ForYouStepRef::tryParse(cases[4].json);
  EXPECT_EQ(mail->mail, (ForYouRowMail{QStringLiteral("m1"), std::nullopt}));

  auto withMail = ForYouStep::tryParse(step("a", {{"refs", {cases[1].json, cases[4].json, cases[3].json}}}));
  ASSERT_TRUE(withMail);
  const ForYouStep kept = withMail->withoutMailRefs();
  ASSERT_EQ(kept.refs.size(), 2);  // the inline action that says "mail" stays
  EXPECT_TRUE(kept.refs[0].action);
  EXPECT_EQ(kept.refs[1].open, O::link);
  EXPECT_EQ(kept.id, withMail->id);
}

TEST(ForYouRowRecord, FieldsAndShownDetail) {
  struct Case {
    Json json;
    std::optional<QString> shown;
  };
  // Without a button, the detail and the draft note are joined by a middle dot. With a button the
  // draft note is left out and the badge leads, so a draft with neither badge nor detail shows
  // nothing.
  const std::vector<Case> cases{
      {{{"title", "Mum"}, {"draft", true}}, QStringLiteral("Draft ready")},
      {{{"title", "Mum"}, {"draft", true}, {"detail", "Anna"}}, QStringLiteral("Anna · Draft ready")},
      {{{"title", "Mum"}, {"detail", "Anna"}}, QStringLiteral("Anna")},
      {{{"title", "Mum"}}, std::nullopt},
      {{{"title", "Mum"}, {"badge", "2 new"}, {"button", {{"id", "b"}, {"label", "Reply"}}}}, QStringLiteral("2 new")},
      {{{"title", "Mum"}, {"badge", "2 new"}, {"detail", "Anna"}, {"draft", true}, {"button", {{"id", "b"}, {"label", "R"}}}},
       QStringLiteral("2 new · Anna")},
      {{{"title", "Mum"}, {"draft", true}, {"button", {{"id", "b"}, {"label", "R"}}}}, std::nullopt},
  };
  for (const Case& c : cases) {
    auto row = ForYouRow::tryParse(c.json);
    ASSERT_TRUE(row) << c.json.dump();
    EXPECT_EQ(row->shownDetail(), c.shown) << c.json.dump();
  }
  // A blank title rejects the row, whereas a blank icon is only replaced by "other".
  EXPECT_FALSE(ForYouRow::tryParse(Json{{"title", "  "}}));
  auto blank = ForYouRow::tryParse(Json{{"title", "x"}, {"icon", "  "}});
  EXPECT_EQ(blank->icon, QStringLiteral("other"));
  EXPECT_EQ(blank->glyph(), ForYouIcon::named(QStringLiteral("other")));

  struct Button {
    Json json;
    QString kind;
    std::optional<QString> tone;
  };
  // An unknown or missing kind becomes "link", and an unknown tone is dropped, not passed through.
  // Both are trimmed first.
  for (const auto& [json, kind, tone] : std::vector<Button>{
           {{{"id", "b"}, {"label", "R"}, {"kind", "video"}, {"tone", "done"}}, "link", std::nullopt},
           {{{"id", "b"}, {"label", "R"}, {"kind", " chat "}, {"tone", " ready "}}, "chat", QStringLiteral("ready")},
           {{{"id", "b"}, {"label", "R"}}, "link", std::nullopt}}) {
    auto button = ForYouRowButton::tryParse(json);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->kind, kind);
    EXPECT_EQ(button->tone, tone);
  }
  EXPECT_FALSE(ForYouRowButton::tryParse(Json{{"id", " "}, {"label", "R"}}));
}

TEST(ForYouRowRecord, TrackTakesTheRowTitleAndFourActions) {
  Json actions = Json::array();
  for (int i = 0; i < 6; ++i) actions.push_back(Json{{"id", "a" + std::to_string(i)}, {"label", "A"}});
  // A blank id makes the second action invalid. It must not use up a place, so the four kept are
  // a0, a2, a3 and a4, and a5 is cut.
  actions[1] = Json{{"id", " "}, {"label", "skipped"}};
  auto row = ForYouRow::tryParse(Json{{"title", "Parcel"},
                                      {"track",
                                       {{"tracker", {{"progress", {{"total", 2}}}}},
                                        {"actions", actions},
                                        {"stop", {{"id", "s"}, {"label", "Stop tracking"}}}}}});
  ASSERT_TRUE(row && row->track);
  // The track carries no title of its own, so it takes the row's.
  EXPECT_EQ(row->track->title, QStringLiteral("Parcel"));
  QStringList ids;
  for (const ForYouAction& a : row->track->actions) ids.append(a.id);
  EXPECT_EQ(ids, (QStringList{"a0", "a2", "a3", "a4"}));
  EXPECT_EQ(row->track->stop, (ForYouRowStop{QStringLiteral("s"), QStringLiteral("Stop tracking"), std::nullopt}));
  // A tracker with neither steps nor progress does not read. That costs the row its track, but the
  // row itself still parses, which the arrow relies on.
  EXPECT_FALSE(ForYouRow::tryParse(Json{{"title", "P"}, {"track", {{"tracker", {{"now", {{"text", "x"}}}}}}}})->track);
}

}  // namespace
}  // namespace vemba
