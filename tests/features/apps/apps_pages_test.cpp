/*
 * Shows the app pages in an offscreen-style host window and works them like a user: clicks, key
 * presses, searches and dialog answers. Replies come from a fake HTTP client and time from a
 * virtual clock, so a test sets up replies first, shows a page, and then flushes or advances the
 * clock before it looks at the result. Outcomes are read from visible texts, toasts, the requests
 * sent and the addresses handed to the launcher. The fixture shares one container and one window
 * among the pages a test shows.
 */
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include "apps_fixture.h"
#include "core/platform/url_launcher.h"
#include "core/ui/modal_route.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/toggle_switch.h"
#include "features/apps/presentation/app_detail_screen.h"
#include "features/apps/presentation/apps_notifier.h"
#include "features/apps/presentation/apps_screen.h"
#include "features/apps/presentation/wallet_screen.h"
#include "features/apps/presentation/widgets/accounts_section.h"
#include "features/apps/presentation/widgets/connector_row.h"
#include "features/apps/presentation/widgets/inbox_controls_section.h"
#include "core/async/fire_and_log.h"
#include "features/apps/presentation/chat_connect_flow.h"
#include "features/conversations/presentation/widgets/action_card_view.h"
#include "features/signin/presentation/browser_sign_in_notifier.h"
#include "support/fake_url_launcher.h"
#include "support/sign_in_backend.h"
#include "support/overlay_window.h"
#include "support/widget_texts.h"

namespace vemba::apps_test {
namespace {

// Builds one app record as the backend would send it. Fields in extra are merged last, so they add
// to the basic ones or replace them.
Json pageApp(const char* slug, bool connected, const char* name, Json extra = Json::object()) {
  Json out{{"slug", slug}, {"name", name}, {"connected", connected}};
  out.update(extra);
  return out;
}

// A base class of its own because the launcher has to exist before AppsFixture's constructor takes
// the overrides. Bases are built in the order listed, and a plain member of AppsPagesTest would
// come too late.
struct LauncherHolder {
  std::shared_ptr<FakeUrlLauncher> launcher = std::make_shared<FakeUrlLauncher>();
};

struct AppsPagesTest : LauncherHolder, AppsFixture {
  // The multi-account flag is read through a function and not copied, so a test can still set
  // multiAccount in its body, as long as it does so before showing a page that asks for it.
  AppsPagesTest()
      : AppsFixture({urlLauncherProvider.overrideWithValue(std::shared_ptr<UrlLauncher>(launcher)),
                     multiAccountOnProvider.overrideWith([this](Ref&) { return multiAccount; })}) {
    container.attachTo(&host.window);
    // An empty account list is the default reply. Tests that need accounts replace it with their
    // own.
    services.http->on("GET", "/v1/accounts", Reply::json(Json{{"items", Json::array()}}));
  }
  // Hands the page to the host window, which owns it from then on, and flushes the clock so that
  // the first fetches have ended when it returns. Replies must therefore be set up before the
  // call.
  template <class W>
  W* show(W* page) {
    page->setParent(host.page);
    page->setGeometry(host.page->rect());
    page->show();
    host.page->show();
    clock.flush();
    return page;
  }
  template <class W>
  W* find(const QString& name) {
    return host.window.findChild<W*>(name);
  }
  // Closed routes can still be children of the window, so they are skipped. Null means that no
  // dialog is open.
  ModalRoute* dialog() {
    for (auto* r : host.window.findChildren<ModalRoute*>())
      if (!r->isClosed()) return r;
    return nullptr;
  }
  // Clicks a button of the open dialog by object name and lets 300 ms pass for the dialog to
  // close. A failed ASSERT here leaves just this helper, and the calling test goes on.
  void answer(const char* button) {
    ModalRoute* route = dialog();
    ASSERT_TRUE(route);
    QTest::mouseClick(route->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    clock.advance(300ms);
  }
  // Reads the message from the toast's accessible name, and gives an empty string when no toast is
  // up.
  QString toast() const { return VembaToast::current() ? VembaToast::current()->accessibleName() : QString(); }
  bool shows(const QWidget* root, const QString& text) { return test::showsText(root, text); }

  bool multiAccount = false;
  // Being a member of the derived class, the window and its widgets are destroyed before the
  // container in AppsFixture that they use.
  test::OverlayWindow host{QSize(480, 900)};
};

TEST_F(AppsPagesTest, ConnectorsPageShowsEachRowsStateAndFiltersBySearch) {
  // The four apps differ in how they meet the catalogue: Gmail, Slack and the calendar have rows
  // there, GitHub has none. Whoop is not in the list of apps but among the waitlisted slugs.
  services.http->on("GET", "/v1/apps",
                    Reply::json(Json{{"items", {pageApp("gmail", true, "Gmail"), pageApp("slack", false, "Slack"),
                                                pageApp("github", true, "GitHub"), pageApp("googlecalendar", true, "Calendar")}},
                                     {"waitlisted", {"whoop"}}}));
  auto* page = show(new AppsScreen(container, nullptr));
  struct Case {
    const char* row;
    const char* status;
    const char* action;
  };
  // Covers the row states side by side. Vemba's browser and Fitbit appear nowhere in the reply, so
  // their status comes from the app itself.
  for (const Case& c : {Case{"gmail", "Connected", "Manage"}, Case{"slack", "Not connected", "Connect"},
                        Case{"vemba_browser", "Active", ""}, Case{"whoop", "On the waitlist", ""},
                        Case{"fitbit", "Coming soon", "View"}}) {
    ConnectorRow* row = page->catalogRow(c.row);
    ASSERT_TRUE(row) << c.row;
    EXPECT_EQ(row->status(), c.status) << c.row;
    EXPECT_EQ(row->actionLabel(), c.action) << c.row;
    // A row without an action must not take keyboard focus, or tabbing would stop at something
    // that does nothing.
    EXPECT_EQ(row->focusPolicy() == Qt::StrongFocus, *c.action != 0) << c.row << " is a button only with an action";
  }
  // The other connected apps sit under the catalogue: their rows are made as they scroll into view.
  auto* alsoRows = page->findChild<QWidget*>("apps-also-rows");
  ASSERT_TRUE(alsoRows);
  // Finds the nearest scroll area around the rows and scrolls them into view. Without this step
  // the list below would still be empty.
  for (QWidget* p = alsoRows->parentWidget(); p; p = p->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(p)) {
      area->ensureWidgetVisible(alsoRows);
      break;
    }
  }
  // Of the three connected apps, Gmail and Calendar already have catalogue rows, so GitHub alone
  // is left for this list.
  ASSERT_EQ(page->alsoConnectedRows().size(), 1);
  EXPECT_EQ(page->alsoConnectedRows()[0]->title(), "GitHub");
  EXPECT_EQ(page->alsoConnectedRows()[0]->status(), "Connected");

  // The query meets "Calendar" at the start of a later word and "Calm" at the start of the name. A
  // section left without matches hides as a whole, heading included.
  page->setSearch(QStringLiteral("cal"));
  EXPECT_TRUE(page->catalogRow("google_calendar")->isVisible());
  EXPECT_FALSE(page->catalogRow("gmail")->isVisible());
  EXPECT_FALSE(find<QWidget>("apps-section-social")->isVisible());
  EXPECT_TRUE(page->catalogRow("calm")->isVisible()) << "a name that starts with the query";
  EXPECT_FALSE(find<QWidget>("apps-no-match")->isVisible());
  // The trailing space is trimmed before matching and before quoting, so the message reads “zzz”
  // without it.
  page->setSearch(QStringLiteral("zzz "));
  EXPECT_TRUE(find<QWidget>("apps-no-match")->isVisible());
  EXPECT_TRUE(shows(page, QStringLiteral("No apps match “zzz”.")));
  EXPECT_TRUE(page->alsoConnectedRows().isEmpty());
  page->setSearch(QString());
  EXPECT_TRUE(page->catalogRow("gmail")->isVisible());
}

TEST_F(AppsPagesTest, BrowserRowsFollowSavedSignInsAndRunningSignIns) {
  SignInBackend signIns;
  // A session saved for the mobile host still counts as Swiggy's, so its row reads Connected. The
  // session for the bare "com" must count for no app: Zomato and Uber stay unconnected below.
  signIns.addSession(QStringLiteral("s1"), QStringLiteral("m.swiggy.com"), clock.now());
  signIns.addSession(QStringLiteral("s2"), QStringLiteral("com"), clock.now());  // a parent of every .com site
  SignInStage running;
  SignInStage failed;
  failed.after = 3s;
  failed.status = QStringLiteral("failed");
  failed.outcome = QStringLiteral("blocked");
  // The scripted sign-in first reports running and then, after three seconds, failed with the
  // outcome "blocked".
  signIns.script({running, failed});
  signIns.serveOn(*services.http);
  services.http->on("GET", "/v1/apps", Reply::json(appsList({pageApp("gmail", true, "Gmail")})));
  auto* page = show(new AppsScreen(container, nullptr));
  struct Case {
    const char* row;
    const char* status;
    const char* action;
  };
  for (const Case& c : {Case{"swiggy", "Connected · Browser", "Manage"}, Case{"zomato", "Not connected · Browser", "Connect"},
                        Case{"uber", "Not connected · Browser", "Connect"}}) {
    ConnectorRow* row = page->browserRow(c.row);
    ASSERT_TRUE(row) << c.row;
    EXPECT_EQ(row->status(), c.status) << c.row;
    EXPECT_EQ(row->actionLabel(), c.action) << c.row;
  }
  EXPECT_TRUE(find<QWidget>("apps-section-food")->isVisible());
  page->setSearch(QStringLiteral("swig"));
  EXPECT_TRUE(page->browserRow("swiggy")->isVisible());
  EXPECT_FALSE(page->browserRow("zomato")->isVisible());
  EXPECT_FALSE(find<QWidget>("apps-section-travel")->isVisible());
  page->setSearch(QString());

  // A sign-in running with no sheet open: the row says so, and its failure comes as a toast.
  auto flow = container.read(browserSignInProvider(QStringLiteral("uber")).notifier());
  // Started straight on the notifier, so no sheet is open and the row and the toast are the places
  // where progress can appear.
  testing::start(flow->start(SignInMethod::google, {}));
  // One second in, the sign-in is still in its running stage. The five seconds added below bring
  // the total to six, past the failure at three.
  clock.advance(1s);
  EXPECT_EQ(page->browserRow("uber")->status(), "Connecting… · Browser");
  EXPECT_EQ(page->browserRow("uber")->actionLabel(), "Open");
  clock.advance(5s);
  EXPECT_EQ(toast(), "Uber stopped Vemba's browser at a security check.");

  // Connect opens one sheet however often it is asked.
  QTest::keyClick(page->browserRow("zomato"), Qt::Key_Return);
  // The second key press comes before the sheet has had time to settle, which is when a second one
  // could be stacked on top.
  QTest::keyClick(page->browserRow("zomato"), Qt::Key_Return);
  clock.advance(300ms);
  int open = 0;
  // Counts the routes still open. dialog() returns the first one it meets and would not reveal a
  // second.
  for (auto* r : host.window.findChildren<ModalRoute*>()) open += r->isClosed() ? 0 : 1;
  EXPECT_EQ(open, 1);
  ASSERT_TRUE(dialog());
  EXPECT_TRUE(shows(dialog(), QStringLiteral("Connect to Zomato")));
}

TEST_F(AppsPagesTest, AConnectCardOfTheChatOpensItsConsentPageAndSaysHowItWent) {
  services.http->on("GET", "/v1/apps", Reply::json(appsList({pageApp("gmail", true, "Gmail Work")})));
  load(appsProvider);
  const std::optional<QList<ConnectedApp>> apps = *container.read(appsProvider).value();
  // The name in the loaded list comes before the one in the title. For an app not in the list the
  // name is what follows "Connect ", trimmed, and a title worded otherwise gives none, shown here
  // as an empty string.
  const std::tuple<const char*, const char*, const char*> names[] = {
      {"gmail", "Connect Gmail", "Gmail Work"},   // the connected app's own name
      {"slack", "Connect Slack ", "Slack"},       // not in the list: the title, trimmed
      {"slack", "Link your Slack", ""},
  };
  for (const auto& [toolkit, title, name] : names) {
    MessageCard card;
    card.toolkit = QString::fromUtf8(toolkit);
    card.title = QString::fromUtf8(title);
    EXPECT_EQ(connectCardAppName(apps, card).value_or(QString()), QString::fromUtf8(name)) << title;
  }

  // The thread's card builder draws the card with connected apps' own view; its button runs the consent flow.
  Container withFlow(services.overrides(
      withAnalytics({urlLauncherProvider.overrideWithValue(std::shared_ptr<UrlLauncher>(launcher))})));
  // A second container over the same fake services takes over the window, and the card's callbacks
  // point to it, so the button's flow and its toast run there.
  withFlow.attachTo(&host.window);
  auto* page = show(new QWidget);
  auto* column = new QVBoxLayout(page);
  Message message;
  message.id = QStringLiteral("m1");
  MessageCard card;
  card.kind = CardKind::connect;
  card.toolkit = QStringLiteral("slack");
  card.title = QStringLiteral("Connect Slack");
  card.url = QStringLiteral("https://consent.example/slack");
  card.status = CardStatus::pending;
  message.card = card;
  QList<CardChoice> resolved;
  CardCallbacks callbacks;
  callbacks.container = &withFlow;
  // Records each answer the card gives, to tell opening the page apart from answering the card.
  callbacks.resolve = [&](const Message&, CardChoice choice, std::optional<QString>) { resolved.append(choice); };
  auto* view = new ActionCardView(message, false, callbacks, page);
  column->addWidget(view);
  EXPECT_EQ(view->form(), ActionCardView::Form::connect);
  ASSERT_TRUE(view->findChild<QWidget*>("connect-card"));
  EXPECT_TRUE(view->findChild<QWidget*>("connect-card-logo"));
  EXPECT_TRUE(shows(view, QStringLiteral("Connect Slack")));
  auto* open = view->findChild<QAbstractButton*>("card-approve");
  ASSERT_TRUE(open);
  EXPECT_EQ(open->text(), "Open sign-in");
  // The card carries its consent address already, so the click goes straight to the launcher with
  // that address.
  open->click();
  clock.advance(1s);
  ASSERT_EQ(launcher->opened.size(), 1);
  EXPECT_EQ(launcher->opened[0].first, QUrl("https://consent.example/slack"));
  EXPECT_EQ(toast(), "Finish signing in to Slack in your browser, then come back.");
  EXPECT_TRUE(resolved.isEmpty()) << "connecting answers nothing by itself";
  auto* later = view->findChild<QAbstractButton*>("card-decline");
  ASSERT_TRUE(later);
  later->click();
  // Declining does answer the card, so this one denial is the full list of answers after both
  // clicks.
  EXPECT_EQ(resolved, QList<CardChoice>{CardChoice::deny});

  // Once answered, the card tells which account it used and offers nothing.
  card.status = CardStatus::answered;
  // The answer holds an account id, "acc-1", and the accounts list maps it to an address. The card
  // has to show that address and not the id.
  card.accounts = ConnectAccounts{std::nullopt, {CardAccountRef{"ana@x.com", "acc-1"}}};
  card.answer = QStringLiteral("acc-1");
  // message.card is a copy, so the changed card has to be assigned again before a new view is
  // built from the message.
  message.card = card;
  auto* answered = new ActionCardView(message, false, callbacks, page);
  column->addWidget(answered);
  EXPECT_FALSE(answered->findChild<QAbstractButton*>("card-approve"));
  EXPECT_TRUE(shows(answered, QStringLiteral("ana@x.com")));
}

// Joining takes one key press with no dialog in between, and the row changes its status and drops
// its action without the page being opened again.
TEST_F(AppsPagesTest, ViewJoinsTheWaitingListAtOnce) {
  services.http->on("GET", "/v1/apps", Reply::json(appsList({pageApp("gmail", false, "Gmail")})));
  services.http->on("POST", "/v1/apps/fitbit/interest", Reply::json(Json::object()));
  auto* page = show(new AppsScreen(container, nullptr));
  ConnectorRow* fitbit = page->catalogRow("fitbit");
  QTest::keyClick(fitbit, Qt::Key_Return);
  clock.flush();
  EXPECT_EQ(services.http->requestsTo("POST", "/v1/apps/fitbit/interest").size(), 1);
  EXPECT_EQ(fitbit->status(), "On the waitlist");
  EXPECT_TRUE(fitbit->actionLabel().isEmpty());
  EXPECT_EQ(toast(), "You're on the list. We'll tell you when Fitbit is ready.");
}

TEST_F(AppsPagesTest, AFailedFirstLoadShowsTheFriendlyErrorAndRetries) {
  // Two replies in order: the first load gets the 400, the retry gets the list.
  services.http->on("GET", "/v1/apps", {Reply::status(400), Reply::json(appsList({pageApp("gmail", true, "Gmail")}))});
  auto* page = show(new AppsScreen(container, nullptr));
  EXPECT_TRUE(shows(page, QStringLiteral("Couldn't load your apps right now. Please try again in a bit.")));
  QAbstractButton* retry = nullptr;
  // The button is picked by text and visibility, since a hidden one with the same text could not
  // be clicked by a user.
  for (auto* b : page->findChildren<QAbstractButton*>())
    if (b->text() == "Try again" && b->isVisible()) retry = b;
  ASSERT_TRUE(retry);
  QTest::mouseClick(retry, Qt::LeftButton);
  clock.flush();
  // The retry fills the rows of the page already shown, with no need to build it anew.
  EXPECT_EQ(page->catalogRow("gmail")->status(), "Connected");
}

TEST_F(AppsPagesTest, AppPageForAnUnknownSlugAndTheGmailSwitchesOnlyForConnectedGmail) {
  services.http->on("GET", "/v1/apps", Reply::json(appsList({pageApp("gmail", true, "Gmail", {{"account", "ana@x.com"}}),
                                                            pageApp("googlecalendar", true, "Google Calendar")})));
  services.http->on("GET", "/v1/inbox/controls", Reply::json(Json{{"money", true}}));
  // The list does hold "gmail", so the capital letter alone makes this slug unknown.
  auto* missing = show(new AppDetailScreen(container, "Gmail"));
  EXPECT_TRUE(shows(missing, QStringLiteral("That app isn't available."))) << "slugs compare exactly";
  auto* gmail = show(new AppDetailScreen(container, "gmail"));
  EXPECT_TRUE(gmail->findChild<InboxControlsSection*>());
  EXPECT_TRUE(shows(gmail, QStringLiteral("ana@x.com")));
  EXPECT_TRUE(shows(gmail, QStringLiteral("Search and read your email")));
  auto* calendar = show(new AppDetailScreen(container, "googlecalendar"));
  // The calendar is connected too, which shows that the switches depend on the app being Gmail and
  // not just on a connection.
  EXPECT_FALSE(calendar->findChild<InboxControlsSection*>());
  EXPECT_FALSE(calendar->findChild<AccountsSection*>()) << "the multi-account flag is off";
}

TEST_F(AppsPagesTest, CancellingDisconnectChangesNothingConfirmingDisconnects) {
  services.http->on("GET", "/v1/apps", Reply::json(appsList({pageApp("slack", true, "Slack")})));
  services.http->on("DELETE", "/v1/apps/slack", Reply::status(204));
  auto* page = show(new AppDetailScreen(container, "slack"));
  auto* off = page->findChild<QPushButton*>("app-disconnect");
  ASSERT_TRUE(off);
  QTest::mouseClick(off, Qt::LeftButton);
  clock.flush();
  // After cancelling, the page must be idle again, or the second attempt below could not start.
  answer("dialog-cancel");
  EXPECT_FALSE(page->busy());
  EXPECT_TRUE(services.http->requestsTo("DELETE", "/v1/apps/slack").isEmpty());
  // The button is looked up again instead of using the earlier pointer, which would dangle if the
  // page had rebuilt its buttons in between.
  QTest::mouseClick(page->findChild<QPushButton*>("app-disconnect"), Qt::LeftButton);
  clock.flush();
  answer("dialog-action");
  clock.flush();
  // One request in total, although disconnect was clicked twice: the cancelled click sent nothing.
  EXPECT_EQ(services.http->requestsTo("DELETE", "/v1/apps/slack").size(), 1);
  EXPECT_FALSE(page->busy());
}

TEST_F(AppsPagesTest, ConnectOpensTheBrowserAndSaysSo) {
  services.http->on("GET", "/v1/apps", Reply::json(appsList({pageApp("notion", false, "Notion")})));
  services.http->on("POST", "/v1/apps/notion/connect", Reply::json(Json{{"url", "https://consent.example/n"}}));
  auto* page = show(new AppDetailScreen(container, "notion"));
  auto* connect = page->findChild<QAbstractButton*>("app-connect");
  ASSERT_TRUE(connect);
  QTest::mouseClick(connect, Qt::LeftButton);
  clock.flush();
  ASSERT_EQ(launcher->opened.size(), 1);
  EXPECT_EQ(launcher->opened[0].first, QUrl("https://consent.example/n"));
  EXPECT_EQ(toast(), "Finish signing in to Notion in your browser, then come back.");
  // The page is idle once the browser has the address. It does not stay busy until the user has
  // finished signing in there.
  EXPECT_FALSE(page->busy());
}

TEST_F(AppsPagesTest, AccountsSectionRowsGroupPromptAndGroupChange) {
  // Has to come before show(), because the page asks for the flag while it is being built.
  multiAccount = true;
  // The account list itself is still empty here, so the two addresses come from the app's own
  // record, and two of them give the plural heading.
  services.http->on("GET", "/v1/apps",
                    Reply::json(appsList({pageApp("gmail", true, "Gmail",
                                            {{"accounts", {{{"id", "r1"}, {"address", "one@x.com"}},
                                                           {{"id", "r2"}, {"address", "two@x.com"}}}}})})));
  auto* page = show(new AppDetailScreen(container, "gmail"));
  auto* section = page->findChild<AccountsSection*>();
  ASSERT_TRUE(section);
  EXPECT_TRUE(shows(section, QStringLiteral("CONNECTED ACCOUNTS")));
  EXPECT_TRUE(shows(section, QStringLiteral("two@x.com")));

  // Now the account list has one entry, which takes the place of the two addresses from the app
  // record, so the heading turns singular. Its group is not confirmed yet, and that brings up the
  // question about Work.
  services.http->on("GET", "/v1/accounts",
                    Reply::json(Json{{"items", {{{"id", "a1"}, {"address", "w@corp.com"}, {"group", "work"},
                                                 {"groupConfirmed", false}, {"apps", {"gmail"}}}}}}));
  services.http->on("PATCH", "/v1/accounts/a1",
                    Reply::json(Json{{"id", "a1"}, {"address", "w@corp.com"}, {"group", "personal"}, {"apps", {"gmail"}}}));
  // The section is already on screen, so the new replies reach it through a refresh of the
  // provider and not by showing the page again.
  fireAndLog(container.read(accountsProvider.notifier())->refresh(), "refresh");
  clock.flush();
  EXPECT_TRUE(shows(section, QStringLiteral("CONNECTED ACCOUNT")));
  EXPECT_TRUE(shows(section, QStringLiteral("Looks like a work account. Keep it under Work?")));
  auto* toPersonal = section->findChild<QAbstractButton*>(QString());
  for (auto* b : section->findChildren<QAbstractButton*>())
    if (b->accessibleName() == "Move to Personal") toPersonal = b;
  ASSERT_TRUE(toPersonal);
  QTest::mouseClick(toPersonal, Qt::LeftButton);
  clock.flush();
  ASSERT_EQ(services.http->requestsTo("PATCH", "/v1/accounts/a1").size(), 1);
  // Moving the account also answers the question: the request carries the new group, and the
  // prompt is gone once the reply is in.
  EXPECT_EQ(bodyOf(services.http->requestsTo("PATCH", "/v1/accounts/a1")[0])["group"], "personal");
  EXPECT_FALSE(shows(section, QStringLiteral("Looks like a work account")));
}

TEST_F(AppsPagesTest, InboxSwitchesHideOn404AndAskBeforeTurningOff) {
  // A 404 means that there are no switches to show, so the section hides them and does not report
  // an error.
  services.http->on("GET", "/v1/inbox/controls", Reply::status(404));
  auto* none = show(new InboxControlsSection(container));
  EXPECT_FALSE(none->toggle(InboxClass::money)->isVisible());
  // Drops the 404 result so that the section already on screen fetches again and gets the reply
  // set on the next line.
  container.invalidate(inboxControlsProvider);
  services.http->on("GET", "/v1/inbox/controls", Reply::json(Json{{"money", true}}));
  clock.flush();
  ToggleSwitch* money = none->toggle(InboxClass::money);
  ASSERT_TRUE(money->isVisible());
  EXPECT_TRUE(money->isChecked());
  // The click asks to turn the switch off, which needs a confirmation first. Until then nothing is
  // sent, and after cancelling the switch must still be on, in line with the backend.
  QTest::mouseClick(money, Qt::LeftButton);
  clock.flush();
  ASSERT_TRUE(dialog());
  EXPECT_TRUE(shows(dialog(), QStringLiteral("Stop reading bank alerts and statements?")));
  answer("dialog-cancel");
  clock.flush();
  EXPECT_TRUE(money->isChecked());
  EXPECT_TRUE(services.http->requestsTo("PUT", "/v1/inbox/controls").isEmpty());
}

TEST_F(AppsPagesTest, WalletRowHidesWithoutAWalletAndRemoveAsksFirst) {
  // For the wallet a 404 means that there is none, so its row hides while the rest of the page
  // stays.
  services.http->on("GET", "/v1/apps/link", Reply::status(404));
  auto* page = show(new WalletScreen(container));
  EXPECT_FALSE(page->findChild<LinkWalletRow*>()->isVisible());
  EXPECT_TRUE(shows(page, QStringLiteral("Coming soon")));
  EXPECT_FALSE(page->findChild<QAbstractButton*>("wallet-add")->isEnabled());

  services.http->on("GET", "/v1/apps/link", Reply::json(pageApp("link", true, "Link")));
  services.http->on("DELETE", "/v1/apps/link", Reply::status(204));
  // The first screen goes away before the next one is shown, and the flush lets its clean-up run,
  // so the new screen asks again and gets the connected wallet.
  delete page;
  clock.flush();
  auto* shown = show(new WalletScreen(container));
  auto* row = shown->findChild<LinkWalletRow*>();
  ASSERT_TRUE(row->isVisible());
  EXPECT_TRUE(shows(row, QStringLiteral("Connected")));
  QTest::mouseClick(row->findChild<QAbstractButton*>("link-wallet-remove"), Qt::LeftButton);
  clock.flush();
  answer("dialog-cancel");
  EXPECT_TRUE(services.http->requestsTo("DELETE", "/v1/apps/link").isEmpty());
  // A cancelled removal leaves the row usable, so the same button can be clicked again and this
  // time confirmed.
  QTest::mouseClick(row->findChild<QAbstractButton*>("link-wallet-remove"), Qt::LeftButton);
  clock.flush();
  answer("dialog-action");
  clock.flush();
  EXPECT_EQ(services.http->requestsTo("DELETE", "/v1/apps/link").size(), 1);
  // The removal is also the latest captured analytics event, so it was reported once the request
  // had been made.
  EXPECT_EQ(captures().back().name, "app_disconnected");
  EXPECT_FALSE(row->busy());
}

TEST_F(AppsPagesTest, WalletConnectTwiceRunsOneAttempt) {
  services.http->on("GET", "/v1/apps/link", Reply::json(pageApp("link", false, "Link")));
  services.http->on("GET", "/v1/apps", Reply::json(appsList({pageApp("link", false, "Link")})));
  // The 200 ms delay keeps the first attempt waiting for its address while the second click
  // arrives. With an immediate reply the two clicks might not overlap.
  services.http->on("POST", "/v1/apps/link/connect", Reply::json(Json{{"url", "https://consent.example/link"}}).delay(200ms));
  auto* page = show(new WalletScreen(container));
  auto* connect = page->findChild<QAbstractButton*>("link-wallet-connect");
  QTest::mouseClick(connect, Qt::LeftButton);
  QTest::mouseClick(connect, Qt::LeftButton);
  // One second is well past the delay, so a second attempt would have sent its request by the time
  // they are counted.
  clock.advance(1s);
  clock.flush();
  EXPECT_EQ(services.http->requestsTo("POST", "/v1/apps/link/connect").size(), 1);
  EXPECT_TRUE(toast().isEmpty()) << "the wallet shows no connect result";
}

}  // namespace
}  // namespace vemba::apps_test
