/*
 * Checks how a card's title, page address, action, detail and task id become the question, note,
 * host and task label the user is asked with. Both tests are tables of one row shape: each row
 * goes through browserApproval once and its result is compared as a whole. The first table gives
 * no action, so a task id or the wording of the title decides the form. The second gives an
 * action, so the title is asked as it stands and the detail can supply the note. Rows share no
 * state.
 */
#include <gtest/gtest.h>

#include "features/tasks/domain/browser_approval.h"

namespace vemba {
namespace {

// One row: title, page, action, detail, task id, then the expected result. The fields from page on
// default to nullopt, so a row may stop early. A row that stops before expected states that no
// approval is made, as “Book a table” does although it has a page.
struct Case {
  const char* name;
  const char* title;
  std::optional<QString> page = std::nullopt;
  // Presence counts, not content: an action with empty fields still keeps the title away from the
  // wording forms, as the last row of the second test shows.
  std::optional<BrowserActionTarget> action = std::nullopt;
  std::optional<QString> detail = std::nullopt;
  std::optional<QString> taskId = std::nullopt;
  std::optional<BrowserApproval> expected = std::nullopt;
};

// Gives an optional so a row can pass it straight to its optional fields. The UTF-8 decoding
// matters because the strings hold curly quotes, “₹” and “…”.
std::optional<QString> text(const char* s) { return QString::fromUtf8(s); }

// Builds an expected value. A host or task left out stays nullopt, which states that none is
// expected; it does not skip the check.
BrowserApproval approval(const char* question, const char* note, std::optional<QString> host = std::nullopt,
                         std::optional<QString> task = std::nullopt) {
  return BrowserApproval{QString::fromUtf8(question), QString::fromUtf8(note), std::move(host), std::move(task)};
}

// With a task id the title itself is the question: it gains a “?” unless it already ends in a mark
// such as “!”, and the trimmed detail becomes the note. Without one, the title has to match a
// browser wording.
TEST(BrowserApprovals, TitleFormsInOrder) {
  // Stands in where the title names no address: “on nowhere” yields Swiggy and swiggy.com from
  // this page. Opening “the menu” and the web task without a goal get no host even with this page
  // given.
  const std::optional<QString> swiggyPage = text("https://www.swiggy.com/checkout");
  const std::vector<Case> cases{
      {"approve press, a label in capitals", "Approve: press “PLACE ORDER” on www.swiggy.com", std::nullopt, std::nullopt,
       text("The browser task “Order lunch” is ready"), std::nullopt,
       approval("Place order on Swiggy?", "Vemba is ready to press “Place order” on Swiggy. Nothing is sent until you say yes.",
                text("swiggy.com"), text("Order lunch"))},
      {"approve submit of a label that is no verb", "approve: submit \"Address\" on nowhere", swiggyPage, std::nullopt,
       std::nullopt, std::nullopt,
       approval("Submit “Address” on Swiggy?", "Vemba is ready to press “Address” on Swiggy. Nothing is sent until you say yes.",
                text("swiggy.com"))},
      {"press to sign in on a site", "Press “Continue” to sign in on myntra.com.", std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, approval("Sign in on Myntra?", "Vemba will press “Continue” to sign in.", text("myntra.com"))},
      {"press on a site", "Press “Next” on myntra.com", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       approval("Press “Next” on Myntra?", "Vemba is ready to press “Next” on Myntra. Nothing is sent until you say yes.",
                text("myntra.com"))},
      {"submit on a site named in words", "Submit “Details” on the booking page?", swiggyPage, std::nullopt, std::nullopt,
       std::nullopt,
       approval("Submit “Details” on the booking page?",
                "Vemba is ready to press “Details” on the booking page. Nothing is sent until you say yes.", text("swiggy.com"))},
      {"a task's card asks its own title", "Pay ₹499 to Swiggy", swiggyPage, std::nullopt, text("  Total ₹499  "),
       text("task-1"), approval("Pay ₹499 to Swiggy?", "Total ₹499", text("swiggy.com"))},
      {"a task's card keeps its ending", "Pay ₹499 now!", std::nullopt, std::nullopt, std::nullopt, text("task-1"),
       approval("Pay ₹499 now!", "Nothing happens until you say yes.")},
      {"no browser wording", "Book a table", swiggyPage},
      {"click to sign in", "Click “Log in” to sign in in its browser", swiggyPage, std::nullopt, std::nullopt, std::nullopt,
       approval("Sign in on Swiggy?", "Vemba will press “Log in” to sign in.", text("swiggy.com"))},
      {"click to sign in without a page", "Click \"Log in\" to sign in in its browser", std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, approval("Sign in on the site?", "Vemba will press “Log in” to sign in.")},
      {"click a verb", "Click “ADD TO CART” in its browser", swiggyPage, std::nullopt, std::nullopt, std::nullopt,
       approval("Add to cart on Swiggy?", "Vemba is ready to press “Add to cart” on Swiggy. Nothing is sent until you say yes.",
                text("swiggy.com"))},
      {"enter submits a named field", "press Enter to submit (“Search”) in its browser", swiggyPage, std::nullopt,
       std::nullopt, std::nullopt,
       approval("Submit “Search” on Swiggy?", "Vemba is ready to press “Search” on Swiggy. Nothing is sent until you say yes.",
                text("swiggy.com"))},
      {"enter submits the form", "press Enter to submit the form in its browser", swiggyPage, std::nullopt, std::nullopt,
       std::nullopt, approval("Submit the form on Swiggy?", "Nothing is sent until you say yes.", text("swiggy.com"))},
      {"enter submits the focused field without a page", "Press Enter to submit the focused field in its browser",
       std::nullopt, std::nullopt, std::nullopt, std::nullopt, approval("Submit the form?", "Nothing is sent until you say yes.")},
      {"open a bare domain", "Open zomato.com in its browser", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       approval("Open Zomato?", "Vemba will open it in its browser.", text("zomato.com"))},
      {"open something that is no address", "Open the menu in its browser", swiggyPage, std::nullopt, std::nullopt,
       std::nullopt, approval("Open the menu?", "Vemba will open it in its browser.")},
      {"a saved password", "Sign in to www.amazon.in with the user's saved password", std::nullopt, std::nullopt,
       std::nullopt, std::nullopt,
       approval("Sign in to Amazon with your saved password?", "Vemba types it in for you; it never sees the password.",
                text("amazon.in"))},
      {"a saved password for a name", "Sign in to IRCTC with the user's saved password", std::nullopt, std::nullopt,
       std::nullopt, std::nullopt,
       approval("Sign in to IRCTC with your saved password?", "Vemba types it in for you; it never sees the password.",
                text("IRCTC"))},
      {"a web task with its goal", "Do a web task in its browser:  find a flight to Goa ", std::nullopt, std::nullopt,
       std::nullopt, std::nullopt,
       approval("Go ahead and browse for this?", "Vemba will use its browser and ask you before it books or pays.",
                std::nullopt, text("find a flight to Goa"))},
      {"a web task without one", "Do a web task for me in its browser", swiggyPage, std::nullopt, std::nullopt,
       std::nullopt,
       approval("Go ahead and browse for this?", "Vemba will use its browser and ask you before it books or pays.")},
      {"press a key", "Press Escape in its browser", swiggyPage, std::nullopt, std::nullopt, std::nullopt,
       approval("Press Escape on Swiggy?", "Vemba is waiting for your go-ahead.", text("swiggy.com"))},
      {"press a key without a page", "Press Tab in its browser", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       approval("Press Tab on the page?", "Vemba is waiting for your go-ahead.")},
      {"anything else in its browser", "Scroll to the reviews in its browser", swiggyPage, std::nullopt, std::nullopt,
       std::nullopt, approval("Scroll to the reviews on Swiggy?", "Nothing happens until you say yes.", text("swiggy.com"))},
      {"signing in, said otherwise", "Sign in to the portal", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       approval("Sign in to the portal?", "Nothing happens until you say yes.")},
  };
  for (const Case& c : cases) {
    // Every row fails on the same source line, so the trace is what tells which one it was.
    SCOPED_TRACE(c.name);
    // The call takes the action before the page, the reverse of a row's order. Page, detail and
    // task id share one type, so a mix-up among them would still compile.
    EXPECT_EQ(browserApproval(c.action, c.page, c.detail, c.taskId, QString::fromUtf8(c.title)), c.expected);
  }
}

// The host comes from the action's own fields first and from the page when those are empty: the
// zomato.com table address wins over the Swiggy page, while an empty action falls back to
// m.zomato.com and loses its “m.”.
TEST(BrowserApprovals, AStructuredActionAsksItsTitleWithTheDetailsAsTheNote) {
  // In the first row the detail's “Your rule:” line is dropped, the remaining lines are trimmed,
  // the blank one is skipped and the rest are joined by one space, giving “Total 499 for two
  // items”. A detail made of rules alone leaves the stock note.
  const std::vector<Case> cases{
      {"rule lines left out", "Place the order", std::nullopt,
       BrowserActionTarget{QStringLiteral("www.shop.example.com"), QString()},
       text("Your rule: always ask\n  Total 499\n\nfor two items"), std::nullopt,
       approval("Place the order?", "Total 499 for two items", text("shop.example.com"))},
      {"only rules", "Pay now.", text("https://m.zomato.com/pay"), BrowserActionTarget{},
       text("Your rule: ask before paying"), std::nullopt,
       approval("Pay now.", "Nothing happens until you say yes.", text("zomato.com"))},
      {"the action's address and the task ready", "Book it…", text("https://www.swiggy.com"),
       BrowserActionTarget{QString(), QStringLiteral("https://m.zomato.com/table")},
       text("The browser task \"Book a table for two\" is ready"), std::nullopt,
       approval("Book it…", "The browser task \"Book a table for two\" is ready", text("zomato.com"),
                text("Book a table for two"))},
      {"a host that is a bare name", "Continue", std::nullopt, BrowserActionTarget{QStringLiteral("localhost"), QString()},
       std::nullopt, std::nullopt, approval("Continue?", "Nothing happens until you say yes.", text("localhost"))},
      {"no title forms looked at", "Open zomato.com in its browser", std::nullopt, BrowserActionTarget{}, std::nullopt,
       std::nullopt, approval("Open zomato.com in its browser?", "Nothing happens until you say yes.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Same argument order as in the first test, action before page.
    EXPECT_EQ(browserApproval(c.action, c.page, c.detail, c.taskId, QString::fromUtf8(c.title)), c.expected);
  }
}

}  // namespace
}  // namespace vemba
