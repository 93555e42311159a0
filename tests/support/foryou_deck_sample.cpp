/*
 * Builds bulky For You JSON from fixed text and an index, so repeated runs get the same content.
 * The deck is made of cards 0 to 199 and stays in memory for the rest of the process, shared
 * read-only by its callers.
 */
#include "support/foryou_deck_sample.h"

#include <string>

namespace vemba {

// `i` sets the id, the action ids built from it, the category and the tier. Card 0 is inbox and
// needs_ok, card 1 travel and suggest, card 3 inbox and suggest; the mix repeats every six cards.
Json fullForYouCard(int i) {
  const std::string id = "card_" + std::to_string(i);
  Json facts = Json::array();
  for (int f = 0; f < 4; ++f)
    facts.push_back({{"label", "Fact " + std::to_string(f)}, {"value", "Tuesday 9:30 at the office"}});
  // The card id is part of each action id, as in "primary_card_0", which keeps action ids distinct
  // across the deck.
  Json actions = Json::array();
  for (const char* style : {"primary", "secondary", "dismiss", "snooze"})
    actions.push_back(
        {{"id", std::string(style) + "_" + id}, {"label", "Do it"}, {"style", style}, {"about", "Why this helps"}});
  // Row numbers restart in each card, so "reply_0" and "m0" recur throughout the deck and need the
  // card id to tell them apart.
  Json rows = Json::array();
  for (int r = 0; r < 8; ++r)
    rows.push_back({{"icon", "mail"},
                    {"title", "Anna wrote about the trip " + std::to_string(r)},
                    {"detail", "Can we move dinner to Friday? The table is booked for 8."},
                    {"badge", "2 new"},
                    {"button", {{"id", "reply_" + std::to_string(r)}, {"label", "Reply"}, {"kind", "chat"}}},
                    {"mail", {{"id", "m" + std::to_string(r)}, {"mailbox", "inbox"}}}});
  // The six steps match the `total` in the tracker's progress below; change both together. The
  // extra braces round `refs` make it an array holding one object.
  Json steps = Json::array();
  for (int s = 0; s < 6; ++s)
    steps.push_back({{"id", "s" + std::to_string(s)},
                     {"title", "Checked the prices"},
                     {"glyph", "check"},
                     {"tone", "good"},
                     {"when", "9:41"},
                     {"line", "Three shops compared, the cheapest is 12% lower"},
                     {"refs", {{{"label", "Open"}, {"open", "link"}, {"url", "https://shop.example/item"}}}}});
  return Json{{"id", id},
              {"title", "Your trip to Lisbon is in three days"},
              {"subtitle", "Flights, hotel and dinner"},
              {"category", i % 3 == 0 ? "inbox" : "travel"},
              {"tier", i % 2 == 0 ? "needs_ok" : "suggest"},
              {"body", std::string(600, 'x')},
              {"facts", facts},
              {"actions", actions},
              {"rows", rows},
              {"tracker", {{"progress", {{"done", 3}, {"total", 6}}}, {"steps", steps}, {"homeSteps", 2}}},
              {"layout", {{"title", "medium"}, {"sections", {"body", "actions"}}, {"icon", "flight"}}},
              {"createdAt", "2025-06-11T08:00:00Z"}};
}

const Json& fullForYouDeck() {
  // A local static is built on the first call, once even if threads race for it; later calls
  // return the same object without building 200 cards again.
  static const Json body = [] {
    Json cards = Json::array();
    for (int i = 0; i < 200; ++i) cards.push_back(fullForYouCard(i));
    return Json{{"cards", cards}, {"refreshing", false}, {"pills", Json::array()}};
  }();
  return body;
}

}  // namespace vemba
