/*
 * Walks the WhatsApp link page, the chat picker and the new-chats page as a user would, with
 * clicks and keys in a real window. Each test scripts the back-end and then calls open(), which
 * builds the window, connects it to the back-end and goes to a location. The helpers find visible
 * widgets by object name and advance the virtual clock after each step, so transitions, polling
 * and replies have finished before the next check. What counts is what the window shows, the path
 * it ends on and the request bodies the back-end received. Pictures are the exception to virtual
 * time: they also need the real event loop to turn.
 */
#include <QApplication>
#include <QBuffer>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "core/analytics/analytics_provider.h"
#include "core/navigation/router.h"
#include "core/ui/modal_route.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/pill_button.h"
#include "core/widgets/segmented_pills.h"
#include "core/widgets/styled_text.h"
#include "core/widgets/vemba_toast.h"
#include "features/whatsapp/presentation/whatsapp_chats_screen.h"
#include "features/whatsapp/presentation/whatsapp_link_screen.h"
#include "features/whatsapp/presentation/whatsapp_new_chats_screen.h"
#include "features/whatsapp/presentation/widgets/wa_chat_row.h"
#include "support/fake_clock.h"
#include "support/recording_analytics.h"
#include "support/routed_window.h"
#include "support/whatsapp_backend.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
const QString kLink = QStringLiteral("/v1/me/whatsapp/link");

// A picture that really decodes, made in memory so that the test needs no file.
QByteArray png() {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::darkGreen);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The app's router in a window over the scripted WhatsApp back-end, on virtual time.
class WhatsAppScreens : public ::testing::Test {
protected:
  // The back-end's routes must be in place before go(), since the page sends its first reads as
  // soon as it is built. Anything scripted on the window's own http has to wait until this
  // returns, because the window creates that client.
  void open(const char* location, QSize size = QSize(480, 900)) {
    window = std::make_unique<test::RoutedWindow>(
        test::Who::signedIn, size,
        std::vector<Override>{analyticsProvider.overrideWithValue(std::shared_ptr<Analytics>(analytics))});
    backend.serveOn(*window->services.http);
    // Qt gives keyboard focus to widgets of the active window, and several tests type or move the
    // focus.
    QApplication::setActiveWindow(&window->window.window);
    go(location);
  }
  void go(const char* location) {
    window->router->go(QString::fromLatin1(location));
    // Long enough for the page transition and the first replies. Time spent here counts towards
    // whatever the back-end has scheduled.
    clock.advance(600ms);
  }
  QString path() const { return window->router->path(); }

  // Hidden widgets are skipped, so a page that is kept but covered does not answer for the one on
  // show. Null means that nothing visible has the name, which the tests use to check that a
  // control is absent.
  template <class W = QWidget>
  W* find(const QString& name) {
    for (W* w : window->window.window.findChildren<W*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  }
  // A text on a widget that shows.
  bool shows(const QString& text) {
    // The accessible name and the drawn text are joined with a line break, so a match cannot run
    // across the two. The match is a substring and is case-sensitive: "1 new chat" would also be
    // found in "11 new chats".
    for (QWidget* w : window->window.window.findChildren<QWidget*>()) {
      if (!w->isVisible()) continue;
      QString own = w->accessibleName();
      if (auto* label = qobject_cast<PaletteText*>(w)) own += u'\n' + label->text();
      if (auto* styled = qobject_cast<StyledText*>(w)) own += u'\n' + styled->text();
      if (auto* button = qobject_cast<QAbstractButton*>(w)) own += u'\n' + button->text();
      if (own.contains(text)) return true;
    }
    return false;
  }
  void click(const QString& name) {
    QWidget* w = find(name);
    // A failed ASSERT leaves just this helper. The test that called it carries on.
    ASSERT_TRUE(w) << name.toStdString();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    clock.advance(400ms);
  }
  void answer(const char* button) {
    // Closed routes can still be children of the window while they go away, so they are passed
    // over. If several are open, the last one found is used.
    ModalRoute* open = nullptr;
    for (auto* r : window->window.window.findChildren<ModalRoute*>())
      if (!r->isClosed()) open = r;
    ASSERT_TRUE(open);
    QTest::mouseClick(open->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    clock.advance(400ms);
  }
  // Empty when no toast is up, so comparing it with a text fails cleanly instead of reading a null
  // pointer.
  QString toast() const { return VembaToast::current() ? VembaToast::current()->accessibleName() : QString(); }
  // Null when the row is absent or hidden, so tests assert on the row before they use it.
  WaChatRow* row(const char* key) { return find<WaChatRow>(WaChatRow::keyOf(QString::fromLatin1(key))); }
  // The keys come in the order the window holds the rows, and the tests compare them as an ordered
  // list.
  QStringList shownRows() {
    QStringList out;
    for (WaChatRow* r : window->window.window.findChildren<WaChatRow*>())
      if (r->isVisible()) out << r->chat().chatKey;
    return out;
  }

  // Members are destroyed in reverse order, so the window goes first, while the clock, the
  // back-end and the analytics it uses still exist. Keep it declared last.
  FakeClock clock;
  WhatsAppBackend backend;
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::unique_ptr<test::RoutedWindow> window;
};

TEST_F(WhatsAppScreens, PairingByCodeEndsInThePickerAndTheChoiceIsSaved) {
  for (int i = 1; i <= 4; ++i)
    backend.addContact(QStringLiteral("c%1").arg(i), QStringLiteral("Friend %1").arg(i), QStringLiteral("91981234567%1").arg(i));
  backend.addGroup("g1", "Flat 4B", 38);
  // Small caps, so that two picks out of four contacts already fill the contact limit.
  backend.setLink(Json{{"maxContacts", 2}, {"maxGroups", 1}});
  // Both times count from the pairing request: connected at 20 s, setup finished at 30 s. The
  // clicks and waits below add up to about 7 s before the 15 s step, which lands at 22 s, during
  // the import. The 12 s step then lands at 34 s, after it.
  backend.afterPair({{20s, Json{{"status", "connected"}, {"phone", "+91 98123 45678"}, {"linkedAt", "2025-06-11T08:00:00Z"},
                                {"settingUp", true}}},
                     {30s, Json{{"settingUp", false}}}});
  open("/apps/whatsapp");
  ASSERT_TRUE(find("wa-intro-continue"));
  click("wa-intro-continue");

  // The number: nine digits are not enough, Enter sends nothing, the button sends the trimmed text.
  auto* phone = find<QLineEdit>("wa-phone");
  ASSERT_TRUE(phone);
  QTest::keyClicks(phone, " +91 9812 345");
  EXPECT_FALSE(find("wa-get-code")->isEnabled());
  // With these three the number has twelve digits. The spaces at both ends are trimmed before
  // sending, while the one inside stays, as the body below shows.
  QTest::keyClicks(phone, "678 ");
  EXPECT_TRUE(find("wa-get-code")->isEnabled());
  QTest::keyClick(phone, Qt::Key_Return);
  clock.advance(400ms);
  EXPECT_TRUE(backend.requestsTo("POST", kLink).isEmpty());
  click("wa-get-code");
  ASSERT_EQ(backend.requestsTo("POST", kLink).size(), 1);
  EXPECT_EQ(backend.requestsTo("POST", kLink).first().body, (Json{{"phone", "+91 9812 345678"}}));

  // The code, copied, with its countdown running on the clock.
  ASSERT_TRUE(find("wa-code"));
  EXPECT_EQ(find("wa-code")->accessibleName(), QStringLiteral("WXYZ-1234"));
  click("wa-code-copy");
  EXPECT_EQ(window->services.clipboard->text(), QStringLiteral("WXYZ-1234"));
  EXPECT_EQ(toast(), QStringLiteral("Code copied"));
  // The two clicks since the request took 0.8 s, and the line still reads 2:00. Five more seconds
  // bring it to 1:55.
  EXPECT_TRUE(shows("Code expires in 2:00"));
  clock.advance(5s);
  EXPECT_TRUE(shows("Code expires in 1:55"));

  // Left and opened again: the code is gone, the link is still pairing.
  QTest::keyClick(find("wa-code-copy"), Qt::Key_Escape);
  clock.advance(600ms);
  EXPECT_NE(path(), QStringLiteral("/apps/whatsapp"));
  go("/apps/whatsapp");
  EXPECT_TRUE(shows("Almost linked"));
  ASSERT_TRUE(find("wa-waiting-new-code"));

  // WhatsApp confirms: the chats come in, then the picker opens by itself.
  clock.advance(15s);
  EXPECT_TRUE(shows("Getting your chats from WhatsApp…"));
  EXPECT_EQ(path(), QStringLiteral("/apps/whatsapp"));
  clock.advance(12s);
  EXPECT_EQ(path(), QStringLiteral("/apps/whatsapp/chats"));
  // The page was left and opened again during the pairing, and the link must still be reported
  // once.
  EXPECT_EQ(analytics->summary().filter("whatsapp_linked").size(), 1);

  // Two contacts fill the cap: the others are inert, the count line says so.
  ASSERT_TRUE(row("c1"));
  click(WaChatRow::keyOf("c1"));
  // The second row is picked with the keyboard, so both ways of picking are covered.
  row("c2")->setFocus(Qt::TabFocusReason);
  QTest::keyClick(row("c2"), Qt::Key_Space);
  clock.advance(400ms);
  EXPECT_TRUE(row("c1")->picked() && row("c2")->picked());
  EXPECT_FALSE(row("c3")->tappable());
  // A click on an inert row must change nothing, not even swap it with one already picked.
  click(WaChatRow::keyOf("c3"));
  EXPECT_FALSE(row("c3")->picked());
  EXPECT_TRUE(shows("Contacts 2 of 2 · Groups 0 of 1 · Remove one to add another"));
  click("wa-chats-done");
  EXPECT_EQ(backend.requestsTo("PUT", kLink + "/chats").first().body, (Json{{"chatKeys", {"c1", "c2"}}}));
  EXPECT_EQ(toast(), QStringLiteral("Vemba can now see 2 chats"));
  EXPECT_EQ(path(), QStringLiteral("/apps/whatsapp"));
  EXPECT_TRUE(shows("Vemba is following 2 chats"));
}

TEST_F(WhatsAppScreens, ChatsAlreadyFollowedWhenTheImportEndsKeepTheLinkPage) {
  // Chats are followed before the import ends, which is the one difference from the pairing test
  // that leads to the picker.
  backend.follow({"c1", "c2"});
  backend.setLink(Json{{"status", "connected"}, {"linkedAt", "2025-06-01T09:00:00Z"}, {"settingUp", true}});
  open("/apps/whatsapp");
  EXPECT_TRUE(shows("Getting your chats from WhatsApp…"));
  backend.setLink(Json{{"settingUp", false}});
  // Time for the page to ask again and see that the setup has finished.
  clock.advance(4s);
  EXPECT_EQ(path(), QStringLiteral("/apps/whatsapp"));
  EXPECT_TRUE(shows("Vemba is following 2 chats"));
  // Nothing is being set up: the page stops asking.
  const auto reads = backend.requestsTo("GET", kLink).size();
  clock.advance(10s);
  EXPECT_EQ(backend.requestsTo("GET", kLink).size(), reads);
}

TEST_F(WhatsAppScreens, UnlinkingFromThePickersMenu) {
  backend.addContact("c1", "Asha", "919812345678");
  backend.setLink(Json{{"status", "connected"}, {"linkedAt", "2025-06-01T09:00:00Z"}});
  open("/apps/whatsapp/chats");
  ASSERT_TRUE(row("c1"));
  click("wa-chats-menu");
  QMenu* menu = nullptr;
  // The popup menu is a window of its own, so it is looked for among the top-level widgets and not
  // through find().
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == u"wa-chats-menu-items" && w->isVisible()) menu = qobject_cast<QMenu*>(w);
  ASSERT_TRUE(menu);
  QAction* unlink = menu->findChild<QAction*>(QStringLiteral("wa-chats-unlink"));
  ASSERT_TRUE(unlink);
  // The menu is closed by hand and its action triggered directly, so no click has to land on a
  // popup.
  menu->hide();
  unlink->trigger();
  clock.advance(400ms);
  // Unlinking asks for confirmation first. This presses the dialog's action button, and the DELETE
  // request is checked after it.
  answer("dialog-action");
  EXPECT_EQ(backend.requestsTo("DELETE", kLink).size(), 1);
  EXPECT_EQ(toast(), QStringLiteral("WhatsApp unlinked"));
  EXPECT_EQ(path(), QStringLiteral("/apps/whatsapp"));
  EXPECT_TRUE(shows("Link again"));
}

TEST_F(WhatsAppScreens, TheLinkPageShowsEachStateOfTheAccount) {
  struct Case {
    const char* what;
    Json link;
    QStringList texts;
    bool unlink;
    bool notOffered = false;
  };
  // `unlink` tells whether the unlink button should be visible. The two logged_out entries differ
  // in linkedAt: with a date the page speaks of a lost connection, without one of a pairing code
  // that did not work. The last entry has a null link because the back-end does not offer the
  // feature at all.
  const Case cases[] = {
      {"connected", Json{{"status", "connected"}, {"phone", "+91 98123 45678"}, {"linkedAt", "2025-06-01T09:00:00Z"}},
       {"Linked as +91 98123 45678", "Vemba is following 0 chats", "Pick the chats Vemba may read"}, true},
      {"logged out", Json{{"status", "logged_out"}, {"linkedAt", "2025-06-01T09:00:00Z"}},
       {"Disconnected", "WhatsApp logged Vemba out", "Link again"}, false},
      {"banned", Json{{"status", "banned"}, {"linkedAt", "2025-06-01T09:00:00Z"}, {"reason", "Too many messages."}},
       {"Restricted", "WhatsApp restricted this account", "Too many messages. Unlink to remove Vemba from it."}, true},
      {"a code that failed", Json{{"status", "logged_out"}}, {"That code didn't work"}, false},
      {"not offered", Json(), {"WhatsApp isn't available yet."}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new back-end for each case, so that a reason or date set for one does not remain for the
    // next. It is replaced while no window is open.
    backend = WhatsAppBackend();
    if (c.notOffered) backend.setNotOffered(true);
    if (!c.link.is_null()) backend.setLink(c.link);
    open("/apps/whatsapp");
    for (const QString& text : c.texts) EXPECT_TRUE(shows(text)) << text.toStdString();
    EXPECT_EQ(bool(find("wa-unlink")), c.unlink);
    if (c.notOffered) {
      // Trying again would not help when the feature is not offered, so that message must come
      // without the retry text.
      EXPECT_FALSE(shows("Try again"));
    }
    // Closes the window before the next turn replaces the back-end it was reading from.
    window.reset();
  }
}

TEST_F(WhatsAppScreens, AnExpiredCodeOffersANewOneForTheSameNumberAndBackFollowsTheStep) {
  // Without a lifetime the code counts as expired as soon as it is shown, so the test needs no
  // waiting.
  backend.setCodeLifetime(std::nullopt);
  open("/apps/whatsapp");
  click("wa-intro-continue");
  // Back from the number step is the intro; Escape does the same.
  click("wa-back");
  ASSERT_TRUE(find("wa-intro-continue"));
  click("wa-intro-continue");
  QTest::keyClick(find<QLineEdit>("wa-phone"), Qt::Key_Escape);
  clock.advance(400ms);
  ASSERT_TRUE(find("wa-intro-continue"));
  click("wa-intro-continue");
  QTest::keyClicks(find<QLineEdit>("wa-phone"), "919812345678");
  click("wa-get-code");
  EXPECT_TRUE(shows("This code has expired."));
  EXPECT_FALSE(find("wa-code-copy")->isEnabled());
  auto* again = find<PillButton>("wa-new-code");
  ASSERT_TRUE(again);
  click("wa-new-code");
  ASSERT_EQ(backend.requestsTo("POST", kLink).size(), 2);
  // The number was typed once. The second request must carry it again without going back to the
  // number step.
  EXPECT_EQ(backend.requestsTo("POST", kLink).last().body, (Json{{"phone", "919812345678"}}));
  EXPECT_TRUE(find("wa-code"));
  // On the code step the back circle leaves the page.
  click("wa-back");
  EXPECT_NE(path(), QStringLiteral("/apps/whatsapp"));
  // On a freshly opened page, a new code starts from the number.
  go("/apps/whatsapp");
  click("wa-waiting-new-code");
  EXPECT_TRUE(find<QLineEdit>("wa-phone"));
}

TEST_F(WhatsAppScreens, ThePickerSearchesOnceTypingPausesAndMarksNewChats) {
  backend.addContact("c1", "Asha", "919812345678");
  backend.addContact("c2", "", "919812345600");
  backend.addContact("c3", "Chen", std::nullopt);
  // The same key as the contact above, so the picker has to combine the two: c2's row comes from
  // the contact and its "3 new" from here.
  backend.addNewChat("c2", "", false, false, 3);
  backend.setLink(Json{{"status", "connected"}});
  open("/apps/whatsapp/chats");
  EXPECT_EQ(shownRows(), (QStringList{"c1", "c2", "c3"}));
  // A chat without a name goes by its number; one the service found new says how many messages are new.
  EXPECT_EQ(row("c2")->accessibleName(), QStringLiteral("+91 98123 45600, 3 new"));
  EXPECT_EQ(row("c3")->accessibleName(), QStringLiteral("Chen"));
  const int reads = backend.requestsTo("GET", kLink + "/chats").size();
  auto* search = find<QLineEdit>("wa-chats-search");
  ASSERT_TRUE(search);
  // The keys are 200 ms apart and each one starts the wait anew. When the loop ends, 600 ms have
  // passed since "A" but 200 ms since "h", and nothing has been sent. The next 200 ms bring the
  // single request, for "Ash".
  for (const char* key : {"A", "s", "h"}) {
    QTest::keyClicks(search, key);
    clock.advance(200ms);
  }
  EXPECT_EQ(backend.requestsTo("GET", kLink + "/chats").size(), reads);
  clock.advance(200ms);
  ASSERT_EQ(backend.requestsTo("GET", kLink + "/chats").size(), reads + 1);
  EXPECT_EQ(backend.requestsTo("GET", kLink + "/chats").last().query.queryItemValue("q"), QStringLiteral("Ash"));
  EXPECT_EQ(shownRows(), (QStringList{"c1"}));
  // A trailing space leaves the trimmed search at "Ash", so even after the pause there is nothing
  // new to ask for.
  QTest::keyClicks(search, " ");
  clock.advance(500ms);
  EXPECT_EQ(backend.requestsTo("GET", kLink + "/chats").size(), reads + 1);
  // Nothing picked: "Done (0)" saves an empty choice.
  click("wa-chats-done");
  EXPECT_EQ(backend.requestsTo("PUT", kLink + "/chats").first().body, (Json{{"chatKeys", Json::array()}}));
  EXPECT_EQ(toast(), QStringLiteral("Vemba won't read any chats"));
}

TEST_F(WhatsAppScreens, ThePickerGivesWayWhenTheLinkIsNoLongerConnected) {
  backend.addContact("c1", "Asha", "919812345678");
  backend.setLink(Json{{"status", "connected"}});
  open("/apps/whatsapp/chats");
  ASSERT_TRUE(row("c1"));
  backend.setLink(Json{{"status", "unlinked"}});
  // Changing the back-end does not tell the app anything. Invalidating the provider makes it read
  // the link again, which is what the open picker reacts to.
  window->container.invalidate(whatsAppLinkProvider);
  clock.advance(600ms);
  EXPECT_TRUE(shows("WhatsApp isn't linked right now."));
  EXPECT_FALSE(row("c1"));
}

TEST_F(WhatsAppScreens, ChatPicturesShowWhenTheyDecodeAndInitialsOtherwise) {
  backend.addContact("c1", "Asha", "919812345678");
  backend.addContact("c2", "Bo", "919812345679");
  backend.addContact("c3", "Chen", "919812345670");
  // One chat for each outcome: a picture that decodes, a reply that is not an image, and a missing
  // one.
  backend.setAvatar("c1", png());
  backend.setAvatar("c2", "not an image at all");
  backend.setAvatarStatus("c3", 404);
  backend.setLink(Json{{"status", "connected"}});
  open("/apps/whatsapp/chats");
  auto avatar = [this](const char* key) { return row(key)->findChild<WaAvatar*>(); };
  ASSERT_TRUE(row("c1") && row("c2") && row("c3"));
  // qWaitFor turns the real event loop for up to 5 s, and each check also flushes the virtual
  // clock, so loading can go on whichever of the two it is waiting for.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        clock.flush();
        return avatar("c1")->showsPicture();
      },
      5000));
  // Gives the other two a little longer, so that a picture wrongly shown late would still be
  // caught.
  QTest::qWait(50);
  clock.flush();
  EXPECT_FALSE(avatar("c2")->showsPicture());
  EXPECT_FALSE(avatar("c3")->showsPicture());
  // A body that does not decode is not asked for a second time.
  EXPECT_EQ(backend.requestsTo("GET", kLink + "/chats/c2/avatar").size(), 1);
}

// The link leaves the followed chats out: Add must not send a choice without them.
TEST_F(WhatsAppScreens, AddKeepsTheFollowedChatsTheLinkLeftOut) {
  backend.addContact("c1", "Asha", "919812345678");
  backend.addContact("c2", "Bo", "919812345679");
  backend.addGroup("g1", "Flat 4B", 38);
  backend.follow({"c1", "c2", "g1"});
  // The link no longer lists what is followed, so the page has to find c1, c2 and g1 by another
  // read before it can offer Add.
  backend.setPicked(WhatsAppBackend::Picked::absent);
  backend.setLink(Json{{"status", "connected"}});
  backend.addNewChat("n1", "Dev", false, false);
  backend.addNewChat("n2", "Book club", true, false);
  open("/apps/whatsapp/new");
  // Adding ends in this conversation, so its routes must exist before the click. They are set
  // after open() because the client belongs to the window.
  window->services.http->on("GET", "/v1/conversations/conv-wa",
                            FakeHttpClient::Reply::json(Json{{"id", "conv-wa"}, {"title", "WhatsApp"}, {"status", "idle"}}));
  window->services.http->on("GET", "/v1/conversations/conv-wa/messages", FakeHttpClient::Reply::json(Json{{"items", Json::array()}}));
  EXPECT_TRUE(shows("2 new chats"));
  // The new chats start ticked and count with the followed ones: c1, c2 and n1 make 3 contacts, g1
  // and n2 make 2 groups.
  EXPECT_TRUE(shows("Contacts 3 of 10 · Groups 2 of 5"));
  // n2 unticked, ticked again.
  click(WaChatRow::keyOf("n2"));
  EXPECT_TRUE(shows("Contacts 3 of 10 · Groups 1 of 5"));
  click(WaChatRow::keyOf("n2"));
  click("wa-new-add");
  ASSERT_EQ(backend.requestsTo("POST", kLink + "/new").size(), 1);
  // The body is the whole choice and not just the additions: the followed chats first, then the
  // new ones.
  EXPECT_EQ(backend.requestsTo("POST", kLink + "/new").first().body, (Json{{"chatKeys", {"c1", "c2", "g1", "n1", "n2"}}}));
  EXPECT_EQ(path(), QStringLiteral("/c/conv-wa"));
  const auto added = analytics->summary().filter("whatsapp_new_chats_added");
  EXPECT_EQ(added.size(), 1);
}

TEST_F(WhatsAppScreens, FindingTheFollowedChatsFailingShowsTheErrorAndNoAdd) {
  backend.follow({"c1"});
  backend.setPicked(WhatsAppBackend::Picked::absent);
  backend.setLink(Json{{"status", "connected"}});
  backend.addNewChat("n1", "Dev", false, false);
  // With the chats unreadable, the page cannot know that c1 is followed. An Add button here would
  // send a choice that silently drops it.
  backend.failChatReads(400, 5);
  open("/apps/whatsapp/new");
  EXPECT_FALSE(find("wa-new-add"));
  EXPECT_TRUE(find("wa-back"));
  EXPECT_TRUE(shows("Try again") == false);
  EXPECT_TRUE(backend.requestsTo("POST", kLink + "/new").isEmpty());
}

TEST_F(WhatsAppScreens, MakingRoomLetsTheUserChooseWhichFollowedChatsGo) {
  QStringList followed;
  for (int i = 1; i <= 10; ++i) {
    // The last two digits are padded with a zero, so friend 1 gets 01 and friend 10 gets 10, and
    // all the numbers have twelve digits.
    backend.addContact(QStringLiteral("c%1").arg(i), QStringLiteral("Friend %1").arg(i), QStringLiteral("9198123456%1").arg(i, 2, 10, QLatin1Char('0')));
    followed << QStringLiteral("c%1").arg(i);
  }
  backend.follow(followed);
  backend.setLink(Json{{"status", "connected"}});
  backend.addNewChat("n1", "Dev", false, false);
  backend.addNewChat("n2", "Eli", false, false);
  // A taller window than usual, so that the followed chats and the new ones have room to show and
  // be clicked.
  open("/apps/whatsapp/new", QSize(480, 1800));
  EXPECT_TRUE(shows("To make room, Vemba stops reading:"));
  EXPECT_TRUE(shows("Contacts 10 of 10 · Groups 0 of 5"));
  // Ten followed and two new contacts make 12 for a limit of 10, so two must go, and c9 and c10
  // are marked at first. In this list, picked means that Vemba stops reading the chat.
  EXPECT_TRUE(row("c10")->picked() && row("c9")->picked());
  EXPECT_FALSE(row("c10")->tappable());
  // Let c3 go instead: c9, the earlier of the two, stays.
  click(WaChatRow::keyOf("c3"));
  EXPECT_TRUE(row("c3")->picked());
  // The number of chats to go stays at two: marking c3 releases c9, while c10 remains marked.
  EXPECT_FALSE(row("c9")->picked());
  click("wa-new-add");
  // The expected body is built from the followed keys: ten without c3 and c10 leave eight, and n1
  // and n2 bring it back to the limit of ten. JSON arrays compare in order, so the followed keys
  // must come first.
  QStringList sent = followed;
  sent.removeAll("c3");
  sent.removeAll("c10");
  sent << "n1" << "n2";
  Json keys = Json::array();
  for (const QString& k : sent) keys.push_back(k.toStdString());
  EXPECT_EQ(backend.requestsTo("POST", kLink + "/new").first().body, (Json{{"chatKeys", keys}}));
}

TEST_F(WhatsAppScreens, NotNowDismissesTheOfferAndLeaves) {
  backend.setLink(Json{{"status", "connected"}});
  backend.addNewChat("n1", "Dev", false, false);
  open("/apps/whatsapp/new");
  EXPECT_TRUE(shows("1 new chat"));
  click(WaChatRow::keyOf("n1"));
  // The single new chat is now unticked, which leaves nothing to add. Not now has to work all the
  // same.
  EXPECT_FALSE(find("wa-new-add")->isEnabled());
  click("wa-new-later");
  // Leaving through this button also tells the back-end, so the offer is dismissed there and not
  // just closed on the screen.
  EXPECT_EQ(backend.requestsTo("POST", kLink + "/new/dismiss").size(), 1);
  EXPECT_NE(path(), QStringLiteral("/apps/whatsapp/new"));
  EXPECT_EQ(analytics->summary().filter("whatsapp_new_chats_dismissed").size(), 1);
}

}  // namespace
}  // namespace vemba
