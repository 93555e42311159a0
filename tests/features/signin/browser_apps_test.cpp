/*
 * Pins the table of apps Vemba can sign in to and the functions built on it, by calling them
 * directly with rows of input and expected output. An address, a saved session or a vault login is
 * tied to an app through its host, and the app's sign-in methods then steer which app to connect
 * first and what the chat waits for. The other cases cover reading typed phone numbers and e-mail
 * addresses, masking accounts and wording goals and failures. Many texts are compared exactly, so
 * a change of wording needs a change here too.
 */
#include <gtest/gtest.h>

#include <QUrl>

#include "features/signin/domain/browser_app.h"

namespace vemba {
namespace {

const BrowserApp& appNamed(const char* id) {
  static QList<BrowserApp> kept;
  kept.append(*browserAppById(QString::fromUtf8(id)));
  return kept.last();
}

TEST(BrowserApps, TableOrderGlyphsAndMethods) {
  QStringList ids;
  for (const BrowserApp& a : browserApps()) ids << qPrintable(a.id);
  // The whole list is compared in order, so adding, removing or moving an app in the table means
  // editing this line as well.
  EXPECT_EQ(ids, (QStringList{"google", "uber", "ola", "swiggy", "zomato", "blinkit", "zepto", "amazon", "flipkart",
                              "myntra", "district", "bookmyshow", "air_india", "makemytrip", "cleartrip"}));
  using M = SignInMethod;
  struct Case {
    const char* id;
    const char* glyph;
    bool phoneOnly, takesEmail;
    QList<M> other;
  };
  // The last column lists the methods besides phone and e-mail. Phone-only apps have none, and
  // google, which takes an e-mail address, has none either.
  const Case cases[] = {
      {"google", "G", false, true, {}},
      {"uber", "U", false, false, {M::google, M::apple}},
      {"swiggy", "S", true, false, {}},
      {"ola", "O", false, false, {M::google, M::apple}},  // no list: neither phone-only nor e-mail
      {"amazon", "a", true, false, {}},
      {"air_india", "AI", false, false, {M::google, M::apple}},
  };
  for (const Case& c : cases) {
    const BrowserApp& a = appNamed(c.id);
    EXPECT_EQ(a.glyph, QString::fromUtf8(c.glyph)) << c.id;
    EXPECT_EQ(a.phoneOnly(), c.phoneOnly) << c.id;
    EXPECT_EQ(a.takesEmail(), c.takesEmail) << c.id;
    EXPECT_EQ(a.otherMethods(), c.other) << c.id;
  }
  // These rules hold for the full table, so a new app is checked here without a row of its own.
  for (const BrowserApp& a : browserApps()) {
    EXPECT_TRUE(a.reason.startsWith(QLatin1String("So Vemba can "))) << qPrintable(a.id);
    EXPECT_TRUE(a.isOn(QUrl(a.startUrl).host())) << qPrintable(a.id) << ": the sign-in begins on the app's own site";
    // The logo's file name comes from the id: uber gives assets/connectors/uber.png, so a renamed
    // id needs a renamed image.
    EXPECT_EQ(a.logoAsset(), "assets/connectors/" + a.id + ".png");
  }
  EXPECT_EQ(appNamed("google").blurb(), "Continue with Google on Zomato, Swiggy and other apps.");
  EXPECT_EQ(appNamed("uber").blurb(), "Rides, pickup locations and trip details.");
  EXPECT_EQ(appNamed("district").blurb(), "Movies, events and ticket details.");
  EXPECT_EQ(label(SignInMethod::password), "Password · Vemba Vault");
}

TEST(BrowserApps, AnAddressBelongsToTheAppOfItsSiteOrASubdomainNeverAParent) {
  // The host must equal one of the app's sites or end with a dot and that site. An address with no
  // usable host, such as a relative path or a broken IPv6 literal, matches no app, and so does a
  // missing address.
  const std::pair<std::optional<QString>, const char*> cases[] = {
      {QStringLiteral("https://www.swiggy.com/restaurants"), "swiggy"},
      {QStringLiteral("https://WWW.ZOMATO.COM/"), "zomato"},
      {QStringLiteral("https://zeptonow.com/"), "zepto"},
      {QStringLiteral("https://app.zepto.com/cart"), "zepto"},  // the extra site
      {QStringLiteral("https://accounts.google.com/signin"), "google"},
      {QStringLiteral("https://notswiggy.com/"), nullptr},  // ends with the letters, not the dot
      {QStringLiteral("https://com/"), nullptr},             // a parent of every .com site
      {QStringLiteral("https://in/"), nullptr},
      {QStringLiteral("/relative/path"), nullptr},
      {QStringLiteral("http://[::1"), nullptr},
      {QStringLiteral(""), nullptr},
      {std::nullopt, nullptr},
  };
  for (const auto& [address, id] : cases) {
    const auto found = browserAppAt(address);
    // No match becomes an empty QString on both sides, so one comparison covers hits and misses,
    // and a wrong hit prints the id it found.
    EXPECT_EQ(found ? found->id : QString(), id ? QString::fromUtf8(id) : QString()) << qPrintable(address.value_or("(none)"));
  }
  const BrowserApp& uber = appNamed("uber");
  // isOn gets a bare host here, without QUrl to lower-case it first, so it has to ignore case
  // itself.
  EXPECT_TRUE(uber.isOn(QStringLiteral("auth.UBER.com")));
  EXPECT_FALSE(uber.isOn(QStringLiteral("com")));
  EXPECT_FALSE(uber.isOn(QString()));
}

TEST(BrowserApps, ASavedSignInBelongsToTheAppOnlyOnItsOwnSites) {
  auto session = [](const char* id, const char* site) {
    return SavedSession{QString::fromUtf8(id), QString::fromUtf8(site), SecretStore::local, QDateTime()};
  };
  const BrowserApp& swiggy = appNamed("swiggy");
  // The text swiggy.com ends with both "com" and "wiggy.com", so a comparison made the wrong way
  // round, or without the dot, would accept these two.
  EXPECT_FALSE(swiggy.sessionIn({session("p", "com"), session("q", "wiggy.com")}))
      << "a parent or a look-alike is not the site";
  // Session b on a subdomain wins over c, whose site is the exact one: position in the list
  // decides, not closeness of the match.
  const auto found = swiggy.sessionIn({session("a", "zomato.com"), session("b", "www.swiggy.com"), session("c", "swiggy.com")});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, "b") << "the first in list order";
}

TEST(SignInInput, MobileNumbersAndEmailAddresses) {
  // Spaces, brackets, dashes and the plus are dropped first. Twelve digits starting with 91 or
  // eleven starting with 0 lose that prefix, and ten digits pass as they are, even 1234567890. So
  // 929876543210 fails for its 92, 19876543210 for its leading 1, and 987654321 for having nine
  // digits.
  const std::pair<const char*, const char*> phones[] = {
      {"+91 98765 43210", "9876543210"}, {"(91) 98765-43210", "9876543210"}, {"098765 43210", "9876543210"},
      {"9876543210", "9876543210"},      {"1234567890", "1234567890"},       {"929876543210", nullptr},
      {"19876543210", nullptr},          {"987654321", nullptr},             {"", nullptr},
  };
  for (const auto& [typed, digits] : phones)
    EXPECT_EQ(mobileDigits(QString::fromUtf8(typed)),
              digits ? std::optional<QString>(QString::fromUtf8(digits)) : std::nullopt)
        << typed;
  // Outer spaces are trimmed, but one inside rejects the address. There must be a single @ with
  // something before it and a dot in the domain.
  const std::pair<const char*, const char*> emails[] = {
      {"  ana@example.com ", "ana@example.com"}, {"a@mail.example.co.in", "a@mail.example.co.in"},
      {"ana@example", nullptr}, {"an a@example.com", nullptr}, {"a@@b.com", nullptr}, {"@b.com", nullptr},
  };
  for (const auto& [typed, address] : emails)
    EXPECT_EQ(emailAddress(QString::fromUtf8(typed)),
              address ? std::optional<QString>(QString::fromUtf8(address)) : std::nullopt)
        << typed;
}

TEST(SignInTexts, GoalAndFailureSentences) {
  const BrowserApp& uber = appNamed("uber");
  // Just the opening and the ending are fixed, so the instructions in between can change without
  // touching this test.
  EXPECT_TRUE(signInGoal(uber, SignInMethod::google)
                  .startsWith("Log in to Uber with its \"Continue with Google\" option, choosing the Google account"));
  EXPECT_TRUE(signInGoal(uber, SignInMethod::phone).endsWith("means you are not done."));

  // One A and 239 x make 240 characters, the longest error that is still shown; with one more the
  // general sentence takes over.
  const QString at240 = "A" + QString(239, u'x');
  struct Case {
    std::optional<QString> error, outcome;
    const char* status;
    QString expected;
  };
  // The status is looked at before the outcome: "blocked" gives the stopped sentence when
  // cancelled and the security check sentence when failed. An error text is trimmed and shown if
  // it reads like a sentence for people. A lower-case or digit start, an exception name, a script
  // position, braces or a line break lead to the general sentence instead.
  const Case cases[] = {
      {std::nullopt, QStringLiteral("blocked"), "cancelled", "Signing in to Uber was stopped."},
      {std::nullopt, std::nullopt, "interrupted", "Vemba's browser restarted while signing in to Uber. Try again."},
      {std::nullopt, QStringLiteral("no_answer"), "failed", "The code took too long. Try again."},
      {std::nullopt, QStringLiteral("blocked"), "failed", "Uber stopped Vemba's browser at a security check."},
      {std::nullopt, QStringLiteral("max_steps"), "failed", "Vemba couldn't find its way through Uber's sign-in."},
      {QStringLiteral("  The number is not registered.  "), std::nullopt, "failed", "The number is not registered."},
      {at240, std::nullopt, "failed", at240},
      {at240 + "x", std::nullopt, "failed", "Vemba couldn't sign in to Uber. Try again."},
      {QStringLiteral("timeout waiting"), std::nullopt, "failed", "Vemba couldn't sign in to Uber. Try again."},
      {QStringLiteral("9 tries"), std::nullopt, "failed", "Vemba couldn't sign in to Uber. Try again."},
      {QStringLiteral("TypeError: x is undefined"), std::nullopt, "failed", "Vemba couldn't sign in to Uber. Try again."},
      {QStringLiteral("Failed at main.js:12"), std::nullopt, "failed", "Vemba couldn't sign in to Uber. Try again."},
      {QStringLiteral("Bad {json}"), std::nullopt, "failed", "Vemba couldn't sign in to Uber. Try again."},
      {QStringLiteral("Two\nlines"), std::nullopt, "failed", "Vemba couldn't sign in to Uber. Try again."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(signInFailure(uber, c.error, c.outcome, QString::fromUtf8(c.status)), c.expected)
        << qPrintable(c.error.value_or("-")) << " / " << qPrintable(c.outcome.value_or("-"));
}

TEST(SignInRules, WhichAppAStartingTaskConnectsFirst) {
  BrowserTask task;
  task.status = TaskStatus::running;
  task.startUrl = QStringLiteral("https://www.swiggy.com/");
  const QList<SavedSession> none;
  const QList<SavedSession> onSwiggy{{QStringLiteral("s"), QStringLiteral("swiggy.com"), {}, {}}};
  // Turns the chosen app into its id and no app into an empty string, so that each expectation
  // below fits on one line.
  auto pick = [](const BrowserTask& t, bool asked, std::optional<QString> page, bool phoneKnown,
                 std::optional<QList<SavedSession>> saved, int steps) {
    const auto a = appToConnectFirst(t, asked, page, phoneKnown, saved, steps);
    return a ? a->id : QString();
  };
  // This is the base case: a running task on a phone-only app, no number known, nothing saved and
  // three steps taken, the highest count that still connects first. Most checks after it change
  // one input to show that it alone is enough to stop the connection.
  EXPECT_EQ(pick(task, false, std::nullopt, false, none, 3), "swiggy");
  // A missing list is not the same as an empty one: while the saved sign-ins have not been read,
  // no app is chosen, since the user may be signed in already.
  EXPECT_EQ(pick(task, false, std::nullopt, false, std::nullopt, 0), "") << "saved sign-ins unknown";
  EXPECT_EQ(pick(task, true, std::nullopt, false, none, 0), "") << "already asked in the chat";
  EXPECT_EQ(pick(task, false, std::nullopt, false, none, 4), "") << "four steps taken";
  EXPECT_EQ(pick(task, false, std::nullopt, false, onSwiggy, 0), "") << "signed in already";
  EXPECT_EQ(pick(task, false, std::nullopt, true, none, 0), "") << "phone-only with a known number";
  BrowserTask keeping = task;
  keeping.keepSignIn = true;
  EXPECT_EQ(pick(keeping, false, std::nullopt, false, none, 0), "");
  BrowserTask waiting = task;
  waiting.status = TaskStatus::waitingUser;
  EXPECT_EQ(pick(waiting, false, std::nullopt, false, none, 0), "");
  BrowserTask elsewhere = task;
  elsewhere.startUrl = QStringLiteral("https://example.org/");
  // The start address belongs to no app, so the open page decides. The number is known here too,
  // but that rules out phone-only apps and uber is not one.
  EXPECT_EQ(pick(elsewhere, false, QStringLiteral("https://m.uber.com/go"), true, none, 0), "uber")
      << "the page's app, not phone-only";
  // makemytrip is in the app table, so finding an app for the address is not enough to have it
  // connected first.
  elsewhere.startUrl = QStringLiteral("https://www.makemytrip.com/");  // not a connect-first app
  EXPECT_EQ(pick(elsewhere, false, std::nullopt, false, none, 0), "");
}

TEST(SignInRules, WaitMessageOfTheChatSignIn) {
  using W = SignInWait;
  using M = SignInMethod;
  const BrowserApp& swiggy = appNamed("swiggy");
  const BrowserApp& uber = appNamed("uber");
  const auto ending = std::optional<QString>(QStringLiteral("3210"));
  struct Case {
    const BrowserApp* app;
    std::optional<M> method;
    std::optional<QString> ending;
    bool sent, code;
    W expected;
  };
  // The rows show which input wins. A chosen google gives `method` even with a number sent and a
  // code due, while a chosen phone gives `code`. With no method chosen, `code` is tested before
  // `sent`. With neither set, a known ending is used at once for phone-only swiggy, but uber has
  // other methods and so asks.
  const Case cases[] = {
      {&swiggy, M::google, ending, true, true, W::method}, {&swiggy, M::phone, std::nullopt, false, false, W::code},
      {&swiggy, std::nullopt, std::nullopt, true, true, W::code}, {&swiggy, std::nullopt, ending, true, false, W::opening},
      {&swiggy, std::nullopt, ending, false, false, W::usingKnown}, {&uber, std::nullopt, ending, false, false, W::ask},
  };
  for (const Case& c : cases)
    EXPECT_EQ(signInWait(*c.app, c.method, c.ending, c.sent, c.code), c.expected) << qPrintable(c.app->id);
}

TEST(VaultLogins, MatchTheAppAndMaskTheAccount) {
  auto saved = [](const char* id, const char* site) {
    return SavedPassword{QString::fromUtf8(id), QString::fromUtf8(site), QStringLiteral("ana"), QDateTime(), SecretStore::local, std::nullopt};
  };
  const BrowserApp& myntra = appNamed("myntra");
  // A saved site may be a full address: scheme, port, path, query, fragment, capitals and outer
  // spaces are all ignored, and the host left over follows the same dot rule as web addresses.
  const std::pair<const char*, bool> sites[] = {
      {"https://www.myntra.com:443/login?x=1#top", true}, {" HTTP://Myntra.com/ ", true}, {"m.myntra.com", true},
      {"com", false}, {"mymyntra.com", false}, {"", false},
  };
  for (const auto& [site, match] : sites) EXPECT_EQ(vaultLoginFor(myntra, {saved("x", site)}).has_value(), match) << site;
  // Login 1 is for another site, and 2 comes before the equally good 3, so the first match in list
  // order is returned.
  EXPECT_EQ(vaultLoginFor(myntra, {saved("1", "zomato.com"), saved("2", "myntra.com"), saved("3", "myntra.com")})->id, "2");

  // An e-mail address keeps its first letter and its domain, and a ten-digit number its last four
  // digits. Other text shows two characters if it has at least four, and none if shorter. With
  // nothing before the @ the text counts as plain, hence @e•••. The number with +91 is plain text
  // here as well, although mobileDigits would accept it.
  const std::pair<const char*, const char*> masks[] = {
      {" ana@example.com ", "a•••@example.com"}, {"@example.com", "@e•••"}, {"98765 43210", "•••• 3210"},
      {"+919876543210", "+9•••"}, {"abcd", "ab•••"}, {"abc", "•••"}, {"", "•••"},
  };
  for (const auto& [account, masked] : masks) EXPECT_EQ(maskedAccount(QString::fromUtf8(account)), QString::fromUtf8(masked));
}

}  // namespace
}  // namespace vemba
