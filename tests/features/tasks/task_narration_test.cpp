/*
 * Pins the wording that turns a browser task's raw steps, activity lines and questions into short
 * sentences for the user. A step is told from its action, target and address, and an activity from
 * the kind that opens its line; both give a text, an optional host and a browsing flag. The
 * timeline joins the two, adding a snapshot's steps only when the goal in the lines matches the
 * task's. Most tests are tables of raw input and expected wording.
 */
#include <gtest/gtest.h>

#include "features/tasks/domain/task_texts.h"

namespace vemba {
namespace {

// The tables hold curly quotes, ellipses and middle dots, which would be garbled if read as
// Latin-1.
QString u8(const char* text) { return QString::fromUtf8(text); }
// A null pointer in a table stands for an absent value, which is not the same as an empty text.
std::optional<QString> opt(const char* text) { return text ? std::optional(u8(text)) : std::nullopt; }

TEST(TaskNarration, TrimAtWordCutsAtAWordAndDropsTrailingPunctuation) {
  // The first result ends at "times" and also loses the semicolon after it, so no punctuation
  // stands before the ellipsis. In the last case line breaks and runs of spaces become single
  // spaces.
  const std::vector<std::pair<const char*, const char*>> cases{
      {"Vemba looked through every restaurant near you, compared the prices, the ratings, and the delivery times; "
       "then it chose four good.",
       "Vemba looked through every restaurant near you, compared the prices, the ratings, and the delivery times…"},
      // 70 long and ending in dots: the ending and the last word go.
      {"Searching for the cheapest flights from Bengaluru to Delhi tomorrow...",
       "Searching for the cheapest flights from Bengaluru to Delhi…"},
      // Under 60: left as it is.
      {"Checking the menu of the nearest biryani places...", "Checking the menu of the nearest biryani places..."},
      {"  Opening \n the   cart  ", "Opening the cart"},
  };
  for (const auto& [text, trimmed] : cases) EXPECT_EQ(trimAtWord(u8(text)), u8(trimmed)) << text;
  // The flag says that the text was already cut short, so its last word is taken as incomplete and
  // dropped even though the text is well under the limit.
  EXPECT_EQ(trimAtWord(QStringLiteral("Add to cart now"), true), QStringLiteral("Add to cart…"));
  // There is no space within the limit of 5, so the word itself is split after five characters.
  EXPECT_EQ(trimAtWord(QStringLiteral("Supercalifragilistic"), false, 5), QStringLiteral("Super…"));
}

TEST(TaskNarration, StepsAreToldByTheirAction) {
  struct Case {
    const char* action;
    const char* detail;
    const char* narration;
    const char* target;
    const char* url;
    // With nullopt here, no narration at all is expected for the step, and host is then not looked
    // at.
    std::optional<const char*> text;
    std::optional<const char*> host;
  };
  const char* swiggy = "https://www.swiggy.com/search?q=biryani";
  // An element suffix such as _e12 doesn't hide the action, and "(selected)" is left out of the
  // label. Typed text is told when it stands inside the quoted label, as in "Search = chicken
  // biryani"; a value after the closing quote, such as 12 MG Road, is not repeated and only the
  // field is named. A submit is told as a search when its label speaks of searching or holds q =
  // pizza. An unknown action gets a general sentence, but done gives nothing, even with a
  // narration of its own.
  const std::vector<Case> cases{
      {"click_e12", nullptr, nullptr, "button \"Add to cart (selected)\"", swiggy, "Clicking “Add to cart”", "swiggy.com"},
      {"click", nullptr, nullptr, "a link", nullptr, "Clicking on the page", std::nullopt},
      {"click", nullptr, nullptr, "a link", swiggy, "Clicking on Swiggy", "swiggy.com"},
      {"type", nullptr, nullptr, "input \"Search = chicken biryani\"", swiggy, "Typing “chicken biryani”", "swiggy.com"},
      {"type", nullptr, nullptr, "input \"Delivery address\" = 12 MG Road", nullptr, "Filling in “Delivery address”",
       std::nullopt},
      {"type", nullptr, nullptr, "a box", nullptr, "Filling in a field", std::nullopt},
      {"submit", nullptr, nullptr, "input \"Search for dishes\" (press Enter)", swiggy, "Searching Swiggy", "swiggy.com"},
      {"submit", nullptr, nullptr, "input \"City\" (press Enter)", nullptr, "Pressing Enter in “City”", std::nullopt},
      {"submit", nullptr, nullptr, "input \"q = pizza\"", nullptr, "Searching for “pizza”", std::nullopt},
      {"submit", nullptr, nullptr, nullptr, nullptr, "Submitting the form", std::nullopt},
      {"search", nullptr, nullptr, nullptr, "https://www.zomato.com", "Searching Zomato", "zomato.com"},
      {"select", nullptr, nullptr, "option \"Window seat…\"", nullptr, "Choosing “Window seat”", std::nullopt},
      {"fill_login", nullptr, nullptr, nullptr, "https://www.irctc.co.in/nget", "Signing in to IRCTC", "irctc.co.in"},
      {"ask_code", nullptr, nullptr, nullptr, nullptr, "Asking you for the code", std::nullopt},
      {"hover_e3", nullptr, nullptr, nullptr, nullptr, "Working on the page", std::nullopt},
      {"scroll_down", nullptr, nullptr, nullptr, nullptr, "Scrolling down", std::nullopt},
      {"done", nullptr, "All finished", nullptr, nullptr, std::nullopt, std::nullopt},
      {nullptr, "Needs APPROVAL to pay", nullptr, nullptr, nullptr, "Asking you before it goes ahead", std::nullopt},
      {nullptr, "clicked a button", nullptr, nullptr, nullptr, std::nullopt, std::nullopt},
      // The server's sentence wins, without the page's element numbers and with addresses as site names.
      {"click_e42", nullptr, "Pressing element 42 on https://www.zomato.com/bangalore/menu, then waiting", nullptr,
       "https://www.zomato.com", "Pressing on Zomato, then waiting", "zomato.com"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.value_or("(none)"));
    const auto told = narrateTaskStep(opt(c.action), opt(c.detail), opt(c.narration), opt(c.target), opt(c.url));
    ASSERT_EQ(told.has_value(), c.text.has_value());
    // Both sides agree on presence by now, so this also keeps the dereference of c.text below from
    // reaching an empty optional.
    if (!told) continue;
    EXPECT_EQ(told->text, u8(*c.text));
    EXPECT_EQ(told->host, c.host ? opt(*c.host) : std::nullopt);
    // Each step that is told counts as browsing, whereas for activities the flag depends on the
    // kind.
    EXPECT_TRUE(told->browsing);
  }
}

TEST(TaskNarration, ActivitiesAreToldByTheirKind) {
  struct Case {
    const char* text;
    const char* title;
    const char* told;
    std::optional<const char*> host;
    bool browsing;
  };
  // A line is a kind, a middle dot and a rest. A rest that is an address is told as its site name
  // and also gives the host. When the kind comes as the title, as with "Clicking", the text is
  // told alone but browsing is still set. Element numbers go in both spellings, [12] and element
  // 7. A kind without a sentence of its own keeps its words, as in "Checking prices Amazon", and
  // blank text gives "Working on it".
  const std::vector<Case> cases{
      {"Browsing · https://www.swiggy.com/restaurants", nullptr, "Opening Swiggy", "swiggy.com", true},
      {"Browsing", nullptr, "Browsing", std::nullopt, true},
      {"Browser task · Order a chicken biryani for two", nullptr, "Order a chicken biryani for two", std::nullopt,
       true},
      {"Add to cart", "Clicking", "Add to cart", std::nullopt, true},
      {"Clicking · \"Add to cart\" [12]", nullptr, "Clicking “Add to cart”", std::nullopt, true},
      {"Clicking", nullptr, "Clicking on the page", std::nullopt, true},
      {"Reading a page · https://en.wikipedia.org/wiki/Biryani", nullptr, "Reading Wikipedia", "en.wikipedia.org",
       false},
      {"Signing in · m.myntra.com", nullptr, "Signing in to Myntra", "myntra.com", true},
      {"Searching the web · best biryani in Indiranagar", nullptr, "Searching for “best biryani in Indiranagar”",
       std::nullopt, false},
      {"Checking prices · https://www.amazon.in/dp/B01", nullptr, "Checking prices Amazon", "amazon.in", false},
      {"Checking prices · element 7 of the list", nullptr, "Checking prices · of the list", std::nullopt, false},
      {"Thinking", nullptr, "Thinking", std::nullopt, false},
      {"   ", nullptr, "Working on it", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Narration told = narrateActivity(u8(c.text), opt(c.title));
    EXPECT_EQ(told.text, u8(c.told));
    EXPECT_EQ(told.host, c.host ? opt(*c.host) : std::nullopt);
    EXPECT_EQ(told.browsing, c.browsing);
  }
  // The status form gives only the sentence, without the host and the flag.
  EXPECT_EQ(narrateStatus(QStringLiteral("Browsing · www.swiggy.com")), QStringLiteral("Opening Swiggy"));
}

TEST(TaskNarration, GoalsOfBrowsingLinesAndTheirMatch) {
  // What follows "Browsing" is a goal unless it is an address, and lines of other kinds have no
  // goal.
  EXPECT_EQ(taskGoalOf(QStringLiteral("Browsing · Order biryani from Meghana's"), std::nullopt),
            QStringLiteral("Order biryani from Meghana's"));
  EXPECT_EQ(taskGoalOf(QStringLiteral("Browsing · swiggy.com/search"), std::nullopt), std::nullopt);
  EXPECT_EQ(taskGoalOf(QStringLiteral("Clicking · Order biryani"), std::nullopt), std::nullopt);

  const QString task = QStringLiteral("Order a chicken biryani for two from Meghana's");
  // A goal shown in a line may have been cut, so it matches when the task's goal begins with it,
  // ignoring case and the closing ellipsis. A lone ellipsis leaves nothing to compare and must not
  // match, although an empty text begins every text.
  EXPECT_TRUE(sameGoal(u8("Order a chicken bir…"), task));
  EXPECT_TRUE(sameGoal(u8("ORDER a chicken"), task));
  EXPECT_FALSE(sameGoal(u8("Book a cab for…"), task));
  EXPECT_FALSE(sameGoal(u8("…"), task));
  EXPECT_FALSE(sameGoal(u8("Order"), QString()));
}

TEST(TaskNarration, TimelineTellsLinesThenTheMatchingTasksSteps) {
  TaskSnapshot snapshot;
  snapshot.task.goal = QStringLiteral("Order a chicken biryani for two");
  const auto step = [](int n, const char* action, const char* url, const char* error = nullptr) {
    TaskStep s;
    s.step = n;
    s.action = u8(action);
    s.url = u8(url);
    if (error) s.error = u8(error);
    return s;
  };
  // Step 2 repeats step 1 and is folded into it. Step 3 has the same wording but carries an error,
  // so it stays, and done is not told.
  snapshot.steps = {step(1, "scroll_down", "https://www.swiggy.com"), step(2, "scroll_down", "https://www.swiggy.com"),
                    step(3, "scroll_down", "https://www.swiggy.com", "timed out"), step(4, "done", "x")};
  // The last line's goal is cut short, yet it still begins the snapshot's goal, which is what ties
  // the steps to these lines.
  const QList<ActivityLine> lines{{QStringLiteral("Thinking"), std::nullopt},
                                  {QStringLiteral("Thinking"), std::nullopt},
                                  {u8("Browsing · Order a chicken biryani f…"), std::nullopt}};
  const auto entries = timelineEntries(lines, snapshot);
  // Three lines give two entries, since the repeated "Thinking" is folded, and four steps give two
  // more.
  ASSERT_EQ(entries.size(), 4);
  EXPECT_EQ(entries[0].narration.text, QStringLiteral("Thinking"));
  EXPECT_EQ(entries[1].narration.text, QStringLiteral("Order a chicken biryani f…"));
  EXPECT_EQ(entries[2].narration.text, QStringLiteral("Scrolling down"));
  EXPECT_FALSE(entries[2].failed);
  EXPECT_TRUE(entries[3].failed);  // a failed repeat stays

  // With another goal the steps belong to a different task, so only the two entries from the lines
  // remain, just as without a snapshot.
  snapshot.task.goal = QStringLiteral("Book a cab");
  EXPECT_EQ(timelineEntries(lines, snapshot).size(), 2);
  EXPECT_EQ(timelineEntries(lines, std::nullopt).size(), 2);
}

TEST(TaskNarration, AnswerKindFollowsTheWording) {
  struct Case {
    const char* question;
    bool secret;
    AnswerKind kind;
  };
  // The word code is not enough by itself: a promo code and a PIN code are plain text. PIN has to
  // be a word of its own, so "pinned" doesn't ask for a password. The secret flag settles wording
  // that says nothing, turning the security answer from text into a password, but it doesn't
  // override the ZIP question.
  const std::vector<Case> cases{
      {"Enter the OTP sent to your phone", false, AnswerKind::code},
      {"Enter the code we texted you", false, AnswerKind::code},
      {"What's the login code?", false, AnswerKind::code},
      {"Enter the promo code", false, AnswerKind::text},
      {"Type the characters in the captcha", false, AnswerKind::text},
      {"What's your PIN code?", false, AnswerKind::text},
      {"Which ZIP should I use?", true, AnswerKind::text},
      {"Enter your UPI PIN", false, AnswerKind::password},
      {"Enter the pinned message", false, AnswerKind::text},
      {"Enter your password", false, AnswerKind::password},
      {"The CVV on the back", false, AnswerKind::password},
      {"The card number and expiry", true, AnswerKind::cardDetails},
      {"Your security answer", true, AnswerKind::password},
      {"Your security answer", false, AnswerKind::text},
  };
  for (const Case& c : cases) EXPECT_EQ(answerKindFor(u8(c.question), c.secret), c.kind) << c.question;
}

}  // namespace
}  // namespace vemba
