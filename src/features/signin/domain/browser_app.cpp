/*
 * Holds a fixed table of web services and the rules built on it: which service a host, address,
 * session or password belongs to, when to offer connecting one, and how sign-in goals and failures
 * are worded. Host matching goes through `BrowserApp::isOn`, so address lookup, saved sessions and
 * saved passwords agree on what counts as a service's site. The table is built once, on first use,
 * and then only read. The functions keep no other state than constant patterns, so their results
 * depend on their arguments and the table.
 */
#include "features/signin/domain/browser_app.h"

#include <QRegularExpression>
#include <QUrl>

namespace vemba {

namespace {

using M = SignInMethod;
using S = ConnectorSection;

// `reason` is the tail of a sentence that is completed here: "shop for you without stopping to
// ask." becomes "So Vemba can shop for you without stopping to ask."
BrowserApp app(const char* id, const char* name, const char* glyph, S section, const char* site, const char* startUrl,
               const char* reason, std::optional<QList<M>> methods, bool connectFirst) {
  BrowserApp a;
  a.id = QString::fromUtf8(id);
  a.name = QString::fromUtf8(name);
  a.glyph = QString::fromUtf8(glyph);
  a.section = section;
  a.site = QString::fromUtf8(site);
  a.startUrl = QString::fromUtf8(startUrl);
  a.reason = QStringLiteral("So Vemba can ") + QString::fromUtf8(reason);
  a.methods = std::move(methods);
  a.connectFirst = connectFirst;
  return a;
}

QList<BrowserApp> makeBrowserApps() {
  // `none` says that no methods are listed, which is not the same as an empty list: `phoneOnly`
  // and `takesEmail` are then false, and `otherMethods` offers both Google and Apple.
  const auto none = std::nullopt;
  const char* ride = "book your ride without stopping to ask.";
  const char* order = "place your order without stopping to ask.";
  const char* groceries = "order your groceries without stopping to ask.";
  const char* shop = "shop for you without stopping to ask.";
  const char* tickets = "book your tickets without stopping to ask.";
  const char* trips = "book your trips without stopping to ask.";
  QList<BrowserApp> apps{
      app("google", "Google", "G", S::utilities, "google.com", "https://accounts.google.com/signin",
          "continue with Google on your apps without asking.", QList<M>{M::email}, false),
      app("uber", "Uber", "U", S::rides, "uber.com", "https://auth.uber.com/", ride, QList<M>{M::phone, M::google, M::apple},
          true),
      app("ola", "Ola", "O", S::rides, "olacabs.com", "https://book.olacabs.com/", ride, none, true),
      app("swiggy", "Swiggy", "S", S::food, "swiggy.com", "https://www.swiggy.com/", order, QList<M>{M::phone}, true),
      app("zomato", "Zomato", "Z", S::food, "zomato.com", "https://www.zomato.com/", order, none, true),
      app("blinkit", "Blinkit", "B", S::food, "blinkit.com", "https://blinkit.com/", groceries, QList<M>{M::phone}, true),
      app("zepto", "Zepto", "Z", S::food, "zeptonow.com", "https://www.zeptonow.com/", groceries, QList<M>{M::phone},
          true),
      app("amazon", "Amazon", "a", S::shopping, "amazon.in", "https://www.amazon.in/ap/signin", shop, QList<M>{M::phone},
          true),
      app("flipkart", "Flipkart", "F", S::shopping, "flipkart.com", "https://www.flipkart.com/account/login", shop,
          QList<M>{M::phone}, true),
      app("myntra", "Myntra", "M", S::shopping, "myntra.com", "https://www.myntra.com/login", shop, QList<M>{M::phone},
          true),
      app("district", "District", "D", S::entertainment, "district.in", "https://www.district.in/", tickets, none, true),
      app("bookmyshow", "BookMyShow", "B", S::entertainment, "bookmyshow.com", "https://in.bookmyshow.com/", tickets,
          QList<M>{M::phone, M::google, M::apple}, false),
      app("air_india", "Air India", "AI", S::travel, "airindia.com", "https://www.airindia.com/",
          "book and check you in without stopping to ask.", none, false),
      app("makemytrip", "MakeMyTrip", "M", S::travel, "makemytrip.com", "https://www.makemytrip.com/", trips, none,
          false),
      app("cleartrip", "Cleartrip", "C", S::travel, "cleartrip.com", "https://www.cleartrip.com/", trips, none, false),
  };
  // These two lines address rows by position, 0 for Google and 6 for Zepto, so adding or moving a
  // row above them means adjusting the index.
  apps[0].ownBlurb = QStringLiteral("Continue with Google on Zomato, Swiggy and other apps.");
  apps[6].extraSites = {QStringLiteral("zepto.com")};
  return apps;
}

// A host on a site: the site itself or one of its subdomains.
bool hostOnSite(const QString& host, const QString& site) {
  // The leading dot makes the match stop at a label boundary: "auth.uber.com" is on "uber.com",
  // but "notuber.com" is not.
  return host == site || host.endsWith(u'.' + site);
}

// Decides whether an error text reads like a sentence fit to show to the user. It turns down long
// or multi-line texts, exception names, markup or JSON characters, and stack positions such as "at
// main.js:42".
bool readableError(const QString& text) {
  static const QRegularExpression stackPosition(QStringLiteral("at \\S+:\\d+"));
  if (text.isEmpty() || text.size() > 240) return false;
  if (text.contains(u'\n') || text.contains(u'\r')) return false;
  // The first character must be an ASCII capital, which excludes codes such as "net_failed".
  // Indexing it relies on the empty check above.
  if (text[0] < u'A' || text[0] > u'Z') return false;
  if (text.contains(QLatin1String("Error:")) || text.contains(QLatin1String("Exception"))) return false;
  if (text.contains(stackPosition)) return false;
  for (QChar c : {u'{', u'}', u'<', u'>'})
    if (text.contains(c)) return false;
  return true;
}

}  // namespace

QString wireName(SignInMethod method) {
  switch (method) {
    case M::phone: return QStringLiteral("phone");
    case M::email: return QStringLiteral("email");
    case M::google: return QStringLiteral("google");
    case M::apple: return QStringLiteral("apple");
    case M::password: return QStringLiteral("password");
  }
  // Reached only for a value outside the enumerators. The switch has no default, so a compiler can
  // warn when a new method lacks a case.
  return QStringLiteral("phone");
}

QString label(SignInMethod method) {
  switch (method) {
    case M::phone: return QStringLiteral("Phone + code");
    case M::email: return QStringLiteral("Email + password");
    case M::google: return QStringLiteral("Google");
    case M::apple: return QStringLiteral("Apple");
    case M::password: return QStringLiteral("Password · Vemba Vault");
  }
  return {};
}

QStringList BrowserApp::sites() const { return QStringList{site} + extraSites; }

// An app's own blurb wins over the section text. In the present table the default branch is not
// reached, because Google, the one entry outside the listed sections, has its own blurb.
QString BrowserApp::blurb() const {
  if (ownBlurb) return *ownBlurb;
  switch (section) {
    case S::rides: return QStringLiteral("Rides, pickup locations and trip details.");
    case S::food: return QStringLiteral("Food, groceries and order details.");
    case S::shopping: return QStringLiteral("Products, purchases and delivery details.");
    case S::travel: return QStringLiteral("Flights, stays and booking details.");
    case S::entertainment: return QStringLiteral("Movies, events and ticket details.");
    default: return QStringLiteral("Bookings and orders, signed in once.");
  }
}

// The id doubles as the file name, "uber" giving "assets/connectors/uber.png", so changing an id
// also changes the image that is looked up.
QString BrowserApp::logoAsset() const { return QStringLiteral("assets/connectors/") + id + QStringLiteral(".png"); }

// Unlisted methods count as not phone-only, since the app may accept others. An empty list would
// give true, as the loop finds nothing to object to.
bool BrowserApp::phoneOnly() const {
  if (!methods) return false;
  for (M m : *methods)
    if (m != M::phone) return false;
  return true;
}

bool BrowserApp::takesEmail() const { return methods && methods->contains(M::email); }

QList<SignInMethod> BrowserApp::otherMethods() const {
  const QList<M> from = methods ? *methods : QList<M>{M::phone, M::email, M::google, M::apple, M::password};
  QList<M> out;
  for (M m : from)
    if (m == M::google || m == M::apple) out.append(m);
  return out;
}

// Expects a bare host without scheme, port or path. Only the host is lower-cased, so the sites in
// the table have to be written in lower case.
bool BrowserApp::isOn(const QString& host) const {
  const QString h = host.toLower();
  if (h.isEmpty()) return false;
  for (const QString& s : sites())
    if (hostOnSite(h, s)) return true;
  return false;
}

std::optional<SavedSession> BrowserApp::sessionIn(const QList<SavedSession>& sessions) const {
  for (const SavedSession& s : sessions)
    if (isOn(s.site)) return s;
  return std::nullopt;
}

// Being a function-local static, the table is ready whenever the first caller needs it, and the
// returned reference stays valid afterwards.
const QList<BrowserApp>& browserApps() {
  static const QList<BrowserApp> apps = makeBrowserApps();
  return apps;
}

std::optional<BrowserApp> browserAppById(const QString& id) {
  for (const BrowserApp& a : browserApps())
    if (a.id == id) return a;
  return std::nullopt;
}

std::optional<BrowserApp> browserAppAt(const std::optional<QString>& address) {
  if (!address) return std::nullopt;
  const QUrl url(*address, QUrl::TolerantMode);
  const QString host = url.isValid() ? url.host().toLower() : QString();
  if (host.isEmpty()) return std::nullopt;
  for (const BrowserApp& a : browserApps())
    if (a.isOn(host)) return a;
  return std::nullopt;
}

// Drops everything but ASCII digits, then removes at most one prefix, chosen by length. "+91
// 98765-43210" has 12 digits and loses the 91; "098765 43210" has 11 and loses the 0. A 10-digit
// number that itself begins with 91 is left whole, and any other length gives none.
std::optional<QString> mobileDigits(const QString& text) {
  QString digits;
  for (QChar c : text)
    if (c >= u'0' && c <= u'9') digits.append(c);
  if (digits.size() == 12 && digits.startsWith(QLatin1String("91")))
    digits = digits.mid(2);
  else if (digits.size() == 11 && digits.startsWith(u'0'))
    digits = digits.mid(1);
  if (digits.size() != 10) return std::nullopt;
  return digits;
}

std::optional<QString> emailAddress(const QString& text) {
  static const QRegularExpression shape(QStringLiteral("\\A[^\\s@]+@[^\\s@]+\\.[^\\s@]+\\z"));
  const QString trimmed = text.trimmed();
  if (!shape.match(trimmed).hasMatch()) return std::nullopt;
  return trimmed;
}

// Builds the instruction for the browser assistant from a method-specific clause between a fixed
// opening and a fixed ending. A new method needs its own case, or the clause stays empty and the
// text no longer says how to log in.
QString signInGoal(const BrowserApp& app, SignInMethod method) {
  QString clause;
  switch (method) {
    case M::phone:
      clause = QStringLiteral("with the mobile number in the details, and ask me for the one-time code the site sends");
      break;
    case M::email:
      clause = QStringLiteral(
          "with the email address in the details, and ask me for the password and for any code or confirmation it "
          "needs");
      break;
    case M::google:
      clause = QStringLiteral(
          "with its \"Continue with Google\" option, choosing the Google account already signed in if one is offered, "
          "and ask me for anything Google needs");
      break;
    case M::apple:
      clause = QStringLiteral("with its \"Continue with Apple\" option, and ask me for anything Apple needs");
      break;
    case M::password:
      clause = QStringLiteral(
          "with the account and password Vemba was given for it (a password sign-in, not a one-time code), and ask me "
          "for any code or confirmation it needs after that");
      break;
  }
  return QStringLiteral("Log in to ") + app.name + u' ' + clause +
         QStringLiteral(
             ". Choose log in, not sign up: the account already exists. You are done only when the page shows the "
             "account is signed in (its name, profile or account menu); a sign-up or log-in form still on screen "
             "means you are not done.");
}

// The most specific cause is tried first: the status, then the outcome, then the error text if
// `readableError` accepts it, and last a general message. A cancelled task therefore says it was
// stopped even when it also carries an error.
QString signInFailure(const BrowserApp& app, const std::optional<QString>& error,
                      const std::optional<QString>& outcome, const QString& status) {
  const QString name = app.name;
  if (status == QLatin1String("cancelled")) return QStringLiteral("Signing in to ") + name + QStringLiteral(" was stopped.");
  if (status == QLatin1String("interrupted"))
    return QStringLiteral("Vemba's browser restarted while signing in to ") + name + QStringLiteral(". Try again.");
  const QString out = outcome.value_or(QString());
  if (out == QLatin1String("no_answer")) return QStringLiteral("The code took too long. Try again.");
  if (out == QLatin1String("blocked")) return name + QStringLiteral(" stopped Vemba's browser at a security check.");
  if (out == QLatin1String("stuck") || out == QLatin1String("max_steps") || out == QLatin1String("timeout"))
    return QStringLiteral("Vemba couldn't find its way through ") + name + QStringLiteral("'s sign-in.");
  if (error && readableError(error->trimmed())) return error->trimmed();
  return QStringLiteral("Vemba couldn't sign in to ") + name + QStringLiteral(". Try again.");
}

// Each early return is a reason not to interrupt the task. The offer is made only for a queued or
// running task with fewer than four steps taken, so 3 still qualifies and 4 does not.
std::optional<BrowserApp> appToConnectFirst(const BrowserTask& task, bool askedInChat,
                                            const std::optional<QString>& page, bool phoneKnown,
                                            const std::optional<QList<SavedSession>>& saved, int stepsTaken) {
  // An absent `saved` differs from an empty list: without a list nobody can tell whether the user
  // is already signed in, so nothing is offered, whereas an empty list means no saved sign-ins.
  if (!saved || task.keepSignIn || askedInChat) return std::nullopt;
  if (task.status != TaskStatus::queued && task.status != TaskStatus::running) return std::nullopt;
  if (stepsTaken >= 4) return std::nullopt;
  // Apps without `connectFirst` are filtered out before the fallback to the page. A task that
  // starts at Google and is now on Blinkit therefore yields Blinkit, as Google's flag is false.
  auto connectable = [](std::optional<BrowserApp> a) { return a && a->connectFirst ? a : std::nullopt; };
  std::optional<BrowserApp> candidate = connectable(browserAppAt(task.startUrl));
  if (!candidate) candidate = connectable(browserAppAt(page));
  // An app found from the start address that already has a session ends the search; the page is
  // not tried after it.
  if (!candidate || candidate->sessionIn(*saved)) return std::nullopt;
  // With a known number, an app that takes nothing but a phone leaves no method to choose.
  if (phoneKnown && candidate->phoneOnly()) return std::nullopt;
  return candidate;
}

// The checks run from the most to the least settled state, so their order matters. A chosen method
// other than phone wins even over an awaited code.
SignInWait signInWait(const BrowserApp& app, const std::optional<SignInMethod>& method,
                      const std::optional<QString>& phoneEnding, bool numberSentWithoutMethod, bool codeAwaited) {
  if (method && *method != M::phone) return SignInWait::method;
  if (method == M::phone || codeAwaited) return SignInWait::code;
  if (numberSentWithoutMethod) return SignInWait::opening;
  // A known number is used unasked only where phone is the sole listed method: Swiggy gives
  // `usingKnown`, while Uber, which also lists Google and Apple, gives `ask`.
  if (phoneEnding && app.phoneOnly()) return SignInWait::usingKnown;
  return SignInWait::ask;
}

std::optional<SavedPassword> vaultLoginFor(const BrowserApp& app, const QList<SavedPassword>& passwords) {
  static const QRegularExpression scheme(QStringLiteral("^https?://"));
  static const QRegularExpression www(QStringLiteral("^www\\."));
  static const QRegularExpression tail(QStringLiteral("[/:?#].*$"));
  for (const SavedPassword& p : passwords) {
    QString host = p.site.trimmed().toLower();
    host.remove(scheme);
    host.remove(www);
    host.remove(tail);
    if (app.isOn(host.toLower())) return p;
  }
  return std::nullopt;
}

// Masks by shape: email, then number, then anything else. An email keeps its first letter and
// everything from the @ on.
QString maskedAccount(const QString& account) {
  const QString text = account.trimmed();
  const QString bullets3 = QStringLiteral("•••");
  const qsizetype at = text.indexOf(u'@');
  // A text that begins with @ has no first letter to keep, so it is not treated as an email.
  if (at > 0) return text.left(1) + bullets3 + text.mid(at);
  QString digits;
  bool onlyDigitsAndSpaces = true;
  for (QChar c : text) {
    if (c >= u'0' && c <= u'9')
      digits.append(c);
    else if (c != u' ')
      onlyDigitsAndSpaces = false;
  }
  // Showing the last four needs at least six digits and nothing but digits and spaces. "12345"
  // falls through to the next rule and becomes "12•••".
  if (digits.size() > 5 && onlyDigitsAndSpaces) return QStringLiteral("•••• ") + digits.right(4);
  if (text.size() > 3) return text.left(2) + bullets3;
  return bullets3;
}

}  // namespace vemba
