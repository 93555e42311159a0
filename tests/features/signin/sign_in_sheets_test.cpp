/*
 * Drives the sign-in sheet and the manage sheet as real widgets on a test page, against a scripted
 * back-end and a fake clock. A test first sets the account record, the script or the saved
 * session, then calls open(), which builds the sheet, and after that types and clicks by object
 * name. Time moves only when the test flushes or advances the clock, so the state between two
 * steps can be checked. Results are read from three places: the visible widgets, the flow's state
 * and the requests the back-end recorded.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "features/signin/presentation/browser_app_manage.h"
#include "features/signin/presentation/browser_sign_in_sheet.h"
#include "features/signin/presentation/sign_in_parts.h"
#include "sign_in_fixture.h"
#include "support/overlay_window.h"
#include "support/widget_texts.h"
#include "features/settings/presentation/settings_lists.h"

namespace vemba::signin_test {
namespace {

using Step = SignInStep;

// A sign-in sheet (or the manage sheet) on a page, over the scripted back-end.
struct SheetHarness : SignInHarness {
  // The account record the sheet reads: its interface flags and sign-in provider.
  void me(Json ui, const char* provider = nullptr) {
    // Tests call this before open(), so the record is in place when the sheet is built. Without a
    // provider the key is left out instead of being sent as null.
    Json record{{"id", "u1"}, {"access", {{"state", "active"}}}, {"email", "ana@gmail.com"}, {"ui", ui}};
    if (provider) record["provider"] = provider;
    services.http->on("GET", "/v1/me", FakeHttpClient::Reply::json(record));
  }
  // Call once per harness: a QWidget takes only one layout, so a second one would not be installed
  // on the page. The page owns the sheet, and the final flush lets the pending work settle before
  // the test looks at it.
  void open(const char* appId) {
    serve(QString::fromUtf8(appId));
    auto* column = new QVBoxLayout(host.page);
    sheet = new BrowserSignInSheet(*container, *browserAppById(QString::fromUtf8(appId)), host.page);
    column->addWidget(sheet);
    clock.flush();
  }
  template <class T = QWidget>
  T* find(const char* name) const {
    // isVisibleTo() asks whether the widget would show if the page did, so the window itself need
    // not be on screen. Hidden widgets of the same name are passed over.
    for (T* w : host.window.findChildren<T*>(QString::fromUtf8(name)))
      if (w->isVisibleTo(host.page)) return w;
    return nullptr;
  }
  // False for a disabled widget and also for one that isn't found; use find() where presence
  // matters.
  bool enabled(const char* name) const {
    auto* w = find(name);
    return w && w->isEnabled();
  }
  void type(const char* field, const QString& text) {
    QLineEdit* edit = find<QLineEdit>(field);
    // A failed ASSERT leaves only this helper, and the calling test runs on.
    ASSERT_TRUE(edit) << field;
    // The old text goes first, so each call leaves only what it typed. Real key clicks pass
    // through the field's input filtering, which setText() can bypass.
    edit->clear();
    QTest::keyClicks(edit, text);
  }
  void click(const char* name) {
    auto* b = find<QAbstractButton>(name);
    ASSERT_TRUE(b) << name;
    // QAbstractButton::click() does nothing on a disabled button, so without this check the test
    // would fail later and less clearly.
    ASSERT_TRUE(b->isEnabled()) << name;
    b->click();
    clock.flush();
  }

  // As a member of the derived struct, the window and the sheet in it are destroyed before the
  // inherited container that the sheet was given.
  test::OverlayWindow host{QSize(440, 900)};
  BrowserSignInSheet* sheet = nullptr;
};
struct SheetFixture : ::testing::Test, SheetHarness {};

// The secret counts only together with a card: with a null card the card id, kind and secret keep
// their defaults.
SignInStage stage(std::chrono::milliseconds after, const char* status, const char* card = nullptr,
                  const char* secret = nullptr) {
  SignInStage s;
  s.after = after;
  s.status = QString::fromUtf8(status);
  if (card) {
    s.cardId = QString::fromUtf8(card);
    s.kind = QStringLiteral("secret");
    s.secret = QString::fromUtf8(secret);
  }
  return s;
}

TEST_F(SheetFixture, PhoneSignInStepByStep) {
  SignInStage saved = stage(2s, "done");
  saved.savesSession = QStringLiteral("myntra.com");
  backend.script({stage(0ms, "running"), stage(2s, "waiting_user", "c1", "otp"), stage(1s, "running"), saved});
  open("myntra");
  // Ten digits are wanted after the prefix. "+91 98765 43210" has 12 digits and loses 91, "098765
  // 43210" has 11 and loses the 0, but the 1 in "19876543210" is no prefix, so its 11 digits are
  // refused.
  const std::pair<const char*, bool> numbers[] = {
      {"98765", false}, {"9876543210", true}, {"+91 98765 43210", true}, {"098765 43210", true}, {"19876543210", false}};
  for (const auto& [typed, ok] : numbers) {
    type("sign-in-phone", QString::fromUtf8(typed));
    EXPECT_EQ(enabled("sign-in-continue"), ok) << typed;
  }
  EXPECT_TRUE(find("sign-in-google") && find("sign-in-apple"));
  EXPECT_FALSE(find("sign-in-password-way")) << "no password sign-in offered for this account";
  EXPECT_FALSE(find("sign-in-stop"));

  type("sign-in-phone", QStringLiteral("98765 43210"));
  click("sign-in-continue");
  EXPECT_TRUE(test::showsText(sheet, QStringLiteral("Opening Myntra")));
  EXPECT_TRUE(find("sign-in-stop"));
  EXPECT_TRUE(find("sign-in-see-page")) << "the task runs in a conversation";

  clock.advance(4s);
  ASSERT_EQ(state().step, Step::needsCode);
  EXPECT_TRUE(test::showsText(sheet, QStringLiteral("Enter the code sent to •••• 3210")));
  EXPECT_FALSE(enabled("sign-in-verify"));
  // Of the eight characters typed, only 1, 2 and 3 stay, and that filtered text is also what
  // reaches the back-end as the answer.
  type("sign-in-code", QStringLiteral("a1-B2 c3"));
  EXPECT_EQ(find<QLineEdit>("sign-in-code")->text(), "123") << "a code takes digits only";
  EXPECT_EQ(find<QLineEdit>("sign-in-code")->echoMode(), QLineEdit::Normal);
  click("sign-in-verify");
  EXPECT_EQ(backend.answers()[0]["body"]["answer"], "123");

  // The two remaining stages take 1 s and 2 s, so 10 s is ample.
  clock.advance(10s);
  ASSERT_EQ(state().step, Step::done);
  EXPECT_TRUE(test::showsText(sheet, QStringLiteral("Myntra is connected")));
  EXPECT_TRUE(find("sign-in-done"));
  EXPECT_FALSE(find("sign-in-stop"));
}

TEST_F(SheetFixture, APasswordQuestionIsHiddenAndOffersTheVaultOnlyWithTheChoiceOn) {
  for (const bool choice : {false, true}) {
    SCOPED_TRACE(choice);
    // A fresh harness for each value, so the second round inherits no script, flow or widgets from
    // the first.
    SheetHarness f;
    f.me(Json{{"signInChoice", choice}});
    f.backend.script({stage(0ms, "running"), stage(1s, "waiting_user", "c-pw", "password")});
    f.open("myntra");
    f.type("sign-in-phone", QStringLiteral("9876543210"));
    f.click("sign-in-continue");
    f.clock.advance(3s);
    ASSERT_EQ(f.state().step, Step::needsCode);
    EXPECT_TRUE(test::showsText(f.sheet, QStringLiteral("Enter your Myntra password")));
    QLineEdit* field = f.find<QLineEdit>("sign-in-code");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    // The hint asks the input method not to remember what is typed, which the hidden echo alone
    // would not do.
    EXPECT_TRUE(field->inputMethodHints() & Qt::ImhSensitiveData);
    EXPECT_EQ(bool(f.find("sign-in-save-to-vault")), choice);
  }
}

TEST_F(SheetFixture, TheGoogleAppStartsWithAnEmailOnly) {
  me(Json::object(), "google.com");
  open("google");
  EXPECT_FALSE(find("sign-in-phone"));
  EXPECT_FALSE(find("sign-in-google"));
  EXPECT_FALSE(find("sign-in-password-way"));
  ASSERT_TRUE(find<QLineEdit>("sign-in-email"));
  EXPECT_EQ(find<QLineEdit>("sign-in-email")->text(), "ana@gmail.com") << "filled from a Google account";
  // An address needs a dot in its domain: "ana@example" is refused. The next one passes and is
  // sent without its outer blanks.
  type("sign-in-email", QStringLiteral("ana@example"));
  EXPECT_FALSE(enabled("sign-in-continue"));
  type("sign-in-email", QStringLiteral(" ana@example.com "));
  click("sign-in-continue");
  ASSERT_EQ(backend.starts().size(), 1);
  // The whole object is compared, so an extra detail such as a phone number would fail here.
  EXPECT_EQ(backend.starts()[0]["details"], (Json{{"Email", "ana@example.com"}}));
}

TEST_F(SheetFixture, ThePasswordWaySendsTheLoginAndForgetsThePassword) {
  me(Json{{"signInChoice", true}, {"passwordSites", {"myntra.com"}}});
  backend.script({stage(0ms, "running")});
  open("myntra");
  click("sign-in-password-way");
  type("sign-in-account", QStringLiteral("ana@example.com"));
  EXPECT_FALSE(enabled("sign-in-with-password")) << "no password yet";
  type("sign-in-password", QStringLiteral("  "));
  EXPECT_TRUE(enabled("sign-in-with-password")) << "blanks are a password";
  click("sign-in-with-password");
  ASSERT_EQ(backend.starts().size(), 1);
  // The password goes out as typed, with no trimming: two blanks in, two blanks sent.
  EXPECT_EQ(backend.starts()[0]["login"]["password"], "  ");
  // The restart must keep the account name but empty the password. The flush lets the sheet
  // rebuild before its fields are looked up again.
  flow().restart();
  clock.flush();
  ASSERT_TRUE(find<QLineEdit>("sign-in-password")) << "a restart comes back to the password form";
  EXPECT_EQ(find<QLineEdit>("sign-in-password")->text(), "");
  EXPECT_EQ(find<QLineEdit>("sign-in-account")->text(), "ana@example.com");
}

TEST_F(SheetFixture, StopConnectingGoesBackToTheStart) {
  // With no later stage scripted, the task is still running when Stop is clicked.
  backend.script({stage(0ms, "running")});
  open("swiggy");
  type("sign-in-phone", QStringLiteral("9876543210"));
  click("sign-in-continue");
  clock.advance(1s);
  click("sign-in-stop");
  clock.advance(1s);
  EXPECT_EQ(state().step, Step::start);
  EXPECT_EQ(backend.cancels(), QStringList{"task-1"});
  EXPECT_TRUE(find("sign-in-phone"));
}

TEST(SignInParts, BadgeGlyphAndNumberField) {
  BrowserAppBadge one(*browserAppById(QStringLiteral("uber")), 44);
  BrowserAppBadge two(*browserAppById(QStringLiteral("air_india")), 44);
  EXPECT_TRUE(one.showsLogo()) << "every browser app has its picture";
  // The glyph takes a different share of the badge for each app: 15.84 of 44 here, 13.2 for the
  // other.
  EXPECT_DOUBLE_EQ(one.glyphSize(), 44 * 0.36);
  EXPECT_DOUBLE_EQ(two.glyphSize(), 44 * 0.3);

  const std::tuple<SignInKeyboard, const char*, const char*> cases[] = {
      {SignInKeyboard::number, "12a-3", "123"},
      {SignInKeyboard::phone, "+91 (98)", "+91 (98)"},
  };
  for (const auto& [keyboard, typed, kept] : cases) {
    SignInField field({.key = QStringLiteral("f"), .label = QStringLiteral("Code"), .keyboard = keyboard});
    QTest::keyClicks(field.editor(), QString::fromUtf8(typed));
    EXPECT_EQ(field.text(), QString::fromUtf8(kept)) << typed;
  }
}

struct ManageFixture : SignInFixture {
  void open() {
    backend.addSession(QStringLiteral("s1"), QStringLiteral("www.swiggy.com"), QDateTime(QDate(2025, 6, 9), QTime(9, 0)));
    serve(QStringLiteral("swiggy"));
    // The kept subscription holds the list in use, and the flush loads it. Both must come before
    // the sheet is built, because value()->at(0) needs a loaded list with an entry.
    keep.push_back(container->listen(savedSessionsProvider, [](const auto&) {}));
    clock.flush();
    auto* column = new QVBoxLayout(host.page);
    manage = new BrowserAppManageSheet(*container, *browserAppById(QStringLiteral("swiggy")),
                                       container->read(savedSessionsProvider).value()->at(0), host.page);
    column->addWidget(manage);
  }
  QAbstractButton* pill(const char* name) {
    for (auto* b : manage->findChildren<QAbstractButton*>(QString::fromUtf8(name)))
      if (b->isVisibleTo(host.page)) return b;
    return nullptr;
  }

  test::OverlayWindow host{QSize(440, 700)};
  BrowserAppManageSheet* manage = nullptr;
};

TEST_F(ManageFixture, ShowsTheSignInAndDisconnects) {
  open();
  EXPECT_TRUE(test::showsText(manage, QStringLiteral("www.swiggy.com")));
  EXPECT_TRUE(test::showsText(manage, QStringLiteral("Mon, Jun 9")));
  pill("browser-app-disconnect")->click();
  // Nothing has flushed the clock since the click, so the delete is still under way here.
  EXPECT_FALSE(pill("browser-app-reconnect")->isEnabled()) << "both wait for the request";
  EXPECT_FALSE(pill("browser-app-disconnect")->isEnabled());
  clock.flush();
  EXPECT_TRUE(backend.sessionIds().isEmpty());
  EXPECT_TRUE(container->read(savedSessionsProvider).value()->isEmpty());
}

TEST_F(ManageFixture, AFailedDisconnectKeepsTheSheetAndTheSignIn) {
  backend.failDeletes(500);
  open();
  pill("browser-app-disconnect")->click();
  clock.advance(30s);
  // The sheet must still offer both buttons, enabled again, so the user can retry.
  ASSERT_TRUE(pill("browser-app-disconnect"));
  EXPECT_TRUE(pill("browser-app-disconnect")->isEnabled());
  EXPECT_TRUE(pill("browser-app-reconnect")->isEnabled());
  EXPECT_EQ(container->read(savedSessionsProvider).value()->size(), 1);
}

}  // namespace
}  // namespace vemba::signin_test
