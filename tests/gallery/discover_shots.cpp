// Discover and What Vemba knows in a 430×900 window: the feed, search, the saved view, the try sheet,
// the inputs page and each step of the memory import sheet.

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QPlainTextEdit>

#include "core/ui/modal_route.h"
#include "features/inputs/presentation/context_import_notifier.h"
#include "gallery/gallery.h"
#include "support/fake_clock.h"
#include "support/routed_window.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;

// Does nothing when the button is absent, yet still advances the clock, so transitions started by
// a click have 600 ms to finish before the caller saves a picture.
void press(test::RoutedWindow& w, const QString& name, FakeClock& clock) {
  if (auto* button = w.window.window.findChild<QAbstractButton*>(name)) button->click();
  clock.advance(600ms);
}

// Closes the sheet by way of the modal route that holds it. If the sheet is not there, or has no
// route, only the time passes.
void dismissSheet(test::RoutedWindow& w, const QString& name, FakeClock& clock) {
  if (auto* sheet = w.window.window.findChild<QWidget*>(name))
    if (auto* route = ModalRoute::of(sheet)) route->dismiss();
  clock.advance(600ms);
}

// The instruction is derived from the headline: "Plan a weekend with your parents" becomes "Please
// Plan a weekend with your parents". The connectors are the same for each idea, and an omitted
// example is sent as an empty string.
Json idea(const char* id, const char* headline, const char* description, const char* category, Json executions,
          const char* example = "") {
  return Json{{"id", id},       {"headline", headline},
              {"description", description}, {"category", category},
              {"example", example},         {"instruction", std::string("Please ") + headline},
              {"connectors", {"gmail", "googlecalendar"}}, {"executions", std::move(executions)}};
}

// The picked, trending and saved lists refer to ideas by id, so a, b and c must stay in step with
// the ideas above them. Each list names a different idea, which gives the saved view one entry of
// its own, c.
void scriptDiscover(FakeHttpClient& http) {
  http.on("GET", "/v1/discover",
          Reply::json(Json{{"categories", {"Money", "Travel", "Health & Wellness"}},
                           {"ideas",
                            {idea("a", "Catch subscriptions you forgot", "Vemba reads your receipts and lists what renews this month.",
                                  "Money", {"once", "routine"}, "“What renews before the 30th?”"),
                             idea("b", "Plan a weekend with your parents", "Trains, a calm hotel and a lunch spot they will like.",
                                  "Travel", {"once", "intent"}),
                             idea("c", "A weekly walk reminder", "A gentle nudge on the days you keep free.", "Health & Wellness",
                                  {"routine"})}},
                           {"picked", "a"},
                           {"trending", {"b"}},
                           {"saved", {"c"}}}));
  http.on("GET", "/v1/apps", Reply::json(Json{{"items", {{{"slug", "gmail"}, {"name", "Gmail"}, {"connected", false}}}}}));
  http.on("POST", "/v1/discover/events", Reply::json(Json::object()));
}

VEMBA_SHOT(discoverPages) {
  test::RoutedWindow w(test::Who::signedIn, QSize(430, 900));
  // Replies are scripted before the first navigation, because opening the page is what sends the
  // requests.
  scriptDiscover(*w.services.http);
  w.router->go(QStringLiteral("/discover"));
  shot.clock.advance(600ms);
  shot.save(&w.window.window, QStringLiteral("discover-feed"));

  press(w, QStringLiteral("discover-tab-Travel"), shot.clock);
  shot.save(&w.window.window, QStringLiteral("discover-tab"));

  // The word typed below occurs in none of the scripted ideas, which is what brings up the empty
  // result. The same button is pressed again after the shot to leave search.
  press(w, QStringLiteral("discover-search"), shot.clock);
  if (auto* field = w.window.window.findChild<QLineEdit*>(QStringLiteral("discover-search-field")))
    QTest::keyClicks(field, QStringLiteral("astronomy"));
  shot.clock.advance(600ms);
  shot.save(&w.window.window, QStringLiteral("discover-search-empty"));
  press(w, QStringLiteral("discover-search"), shot.clock);

  press(w, QStringLiteral("discover-saved"), shot.clock);
  shot.save(&w.window.window, QStringLiteral("discover-saved"));
  // Pressed a second time to leave the saved view, which would otherwise still filter the feed.
  press(w, QStringLiteral("discover-saved"), shot.clock);

  // The Travel tab was chosen earlier and idea a belongs to Money, so the feed goes back to For
  // You before the button of idea a is looked up.
  press(w, QStringLiteral("discover-tab-For You"), shot.clock);
  press(w, QStringLiteral("discover-try-a"), shot.clock);
  shot.save(&w.window.window, QStringLiteral("discover-try-sheet"));
  dismissSheet(w, QStringLiteral("discover-try-sheet"), shot.clock);

  // The same page is laid out again at a narrower width, after the sheet is gone, to show how the
  // feed adapts.
  w.resize(QSize(360, 800));
  shot.clock.advance(600ms);
  shot.save(&w.window.window, QStringLiteral("discover-feed-360"));
}

VEMBA_SHOT(inputsPages) {
  test::RoutedWindow w(test::Who::signedIn, QSize(430, 900));
  auto& http = *w.services.http;
  http.on("GET", "/v1/memories", Reply::json(Json{{"items", {{{"id", "m1"}, {"text", "Likes tea"}}, {{"id", "m2"}, {"text", "Lives in Pune"}}}}}));
  http.on("GET", "/v1/apps", Reply::json(Json{{"items", Json::array()}}));
  http.on("GET", "/v1/memories/import/prompt", Reply::json(Json{{"prompt", "Tell me everything you know about me, as a list."}}));
  // The three findings differ on purpose: f1 is confirmed, f2 is inferred and dated, f3 is
  // sensitive and conflicts with a memory. The conflict names m1, "Likes tea", so its id and text
  // should match the memory list scripted above.
  http.on("POST", "/v1/memories/import/review",
          Reply::json(Json{{"items",
                            {Json{{"id", "f1"}, {"text", "Lives in Pune with a cat called Miso"}, {"category", "profile"},
                                  {"certainty", "confirmed"}},
                             Json{{"id", "f2"}, {"text", "Teaches maths at a secondary school"}, {"category", "work"},
                                  {"certainty", "inferred"}, {"date", "2024"}},
                             Json{{"id", "f3"}, {"text", "Prefers coffee in the morning"}, {"category", "preferences"},
                                  {"certainty", "confirmed"}, {"sensitive", true},
                                  {"conflictsWith", {{"id", "m1"}, {"text", "Likes tea"}}}}}},
                           {"excludedSecrets", 2},
                           {"limitations", "One table could not be read."}}));
  // This answer is fixed: it returns m3 and m4 whichever findings the request carries.
  http.on("POST", "/v1/memories/import/save",
          Reply::json(Json{{"saved", {{{"id", "m3"}, {"text", "Lives in Pune"}}, {{"id", "m4"}, {"text", "Teaches maths"}}}}}));
  w.router->go(QStringLiteral("/inputs"));
  shot.clock.advance(600ms);
  shot.save(&w.window.window, QStringLiteral("inputs-page"));

  press(w, QStringLiteral("inputs-source-chatgpt"), shot.clock);
  shot.save(&w.window.window, QStringLiteral("import-paste"));
  // Goes from the paste step to the choice of assistant and, after the shot, on to the step that
  // takes the response.
  press(w, QStringLiteral("import-change-assistant"), shot.clock);
  shot.save(&w.window.window, QStringLiteral("import-pick"));
  press(w, QStringLiteral("import-have-response"), shot.clock);
  // The text is handed straight to the notifier in the window's own container, the one the open
  // sheet reads. The findings do not depend on its wording, since the review reply is scripted.
  w.container.read(contextImportProvider.notifier())
      ->paste(QStringLiteral("You live in Pune with your cat Miso. You teach maths. You like coffee in the morning."));
  shot.clock.advance(600ms);
  shot.save(&w.window.window, QStringLiteral("import-paste-filled"));
  // Continue asks for the review, and the clock advance inside press lets the reply arrive before
  // the selection button is looked up. Two presses in a row are therefore enough.
  press(w, QStringLiteral("import-continue"), shot.clock);
  press(w, QStringLiteral("import-select-safe"), shot.clock);
  shot.save(&w.window.window, QStringLiteral("import-review"));
  press(w, QStringLiteral("import-save"), shot.clock);
  shot.save(&w.window.window, QStringLiteral("import-done"));
  dismissSheet(w, QStringLiteral("context-import-sheet"), shot.clock);
}

}  // namespace
}  // namespace vemba
