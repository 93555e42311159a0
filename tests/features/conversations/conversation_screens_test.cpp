/*
 * Checks the labels derived from a conversation, then drives the list, intent and thread screens
 * in an off-device window with a real router. The label tests are plain tables. The screen tests
 * script HTTP replies first, then go to a location, act through tiles, menus, dialogs and typed
 * keys, and move the clock so that requests and animations can finish. Results are read back from
 * the page, the router's location, the recorded requests and the toast.
 */
#include "conversations_fixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "core/navigation/router.h"
#include "core/ui/modal_route.h"
#include "core/ui/virtual_list.h"
#include "core/widgets/chip_pill.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/search_pill.h"
#include "core/widgets/vemba_toast.h"
#include "features/conversations/domain/intent_labels.h"
#include "features/conversations/presentation/conversations_screen.h"
#include "features/conversations/presentation/intents_screen.h"
#include "features/conversations/presentation/new_intent_screen.h"
#include "features/conversations/presentation/thread/thread_top_bars.h"
#include "features/conversations/presentation/thread_screen.h"
#include "features/conversations/presentation/widgets/conversation_tile.h"
#include "features/conversations/presentation/widgets/intent_row.h"
#include "features/conversations/presentation/widgets/round_icon_button.h"
#include "support/overlay_window.h"

namespace vemba::conversations_test {
namespace {

// emplace adds the id only if fields has none, so a case may bring its own.
Conversation conversation(Json fields) {
  fields.emplace("id", "c1");
  return Conversation::fromJson(fields);
}

// Without a category the key is left out altogether, not sent as null. Items share one updatedAt,
// so time cannot decide their order.
Json item(const char* id, const char* title, const char* last = "", const char* category = nullptr,
          const char* status = "idle") {
  Json c{
      {"id", id}, {"title", title}, {"lastMessage", last}, {"status", status}, {"updatedAt", iso(at(0)).toStdString()}};
  if (category) c["category"] = category;
  return c;
}

// Wraps the items as the list endpoint replies; listOf({}) gives an empty "items" array, which the
// empty-screen tests use.
Json listOf(const std::vector<Json>& items) {
  Json list = Json::array();
  for (const Json& i : items) list.push_back(i);
  return Json{{"items", list}};
}

Route route(const char* pattern, ScreenFactory screen, QList<Route> children = {}) {
  Route r;
  r.pattern = QString::fromLatin1(pattern);
  r.screen = std::move(screen);
  r.children = std::move(children);
  return r;
}

TEST(IntentLabelsTest, CategoryEmojiStatusLineTileLineAndChip) {
  // The category is trimmed and compared without case, but as a whole word: "workout" and
  // "travels" get the same emoji as no category.
  EXPECT_EQ(categoryEmoji(QStringLiteral("  work ")), QString::fromUtf8("\U0001F4BC"));
  EXPECT_EQ(categoryEmoji(QStringLiteral("WORK")), QString::fromUtf8("\U0001F4BC"));
  EXPECT_EQ(categoryEmoji(QStringLiteral("workout")), QString::fromUtf8("\U0001F4AC"));
  EXPECT_EQ(categoryEmoji(QStringLiteral("travels")), QString::fromUtf8("\U0001F4AC"));
  EXPECT_EQ(categoryEmoji(std::nullopt), QString::fromUtf8("\U0001F4AC"));
  // The family emoji is three code points held together by two zero-width joiners, so the full
  // sequence is compared.
  EXPECT_EQ(categoryEmoji(QStringLiteral("Family")), QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467"));
  // The conversation's own emoji wins over the one for its category.
  EXPECT_EQ(displayEmoji(conversation({{"emoji", "🎸"}, {"category", "work"}})), QString::fromUtf8("🎸"));

  struct Case {
    const char* name;
    Json fields;
    QString statusLine;
    QString tileLine;
    std::optional<QString> chip;
    bool active;
  };
  // The two lines differ in what they put first: with needsYou at 3 the status line gives the
  // count, while the tile keeps the last message. A blank activity counts as none, so the status
  // line falls back to a fixed text and the tile to the last message without its markdown. An idle
  // conversation is still active if it needs the user, but a waiting one is not.
  const Case cases[] = {
      {"needs the user while idle",
       {{"needsYou", 3}, {"lastMessage", "Pick a hotel"}},
       "3 needs you",
       "Pick a hotel",
       std::nullopt,
       true},
      {"working without an activity",
       {{"status", "working"}, {"activity", "  "}, {"lastMessage", "**Booked** it"}},
       QStringLiteral("Vemba is on it…"),
       "Booked it",
       QStringLiteral("Working"),
       true},
      {"working with an activity",
       {{"status", "working"}, {"activity", "Checking flights"}},
       "Checking flights",
       "Checking flights",
       QStringLiteral("Working"),
       true},
      {"waiting",
       {{"status", "waiting"}, {"lastMessage", "Which day?"}},
       "Which day?",
       "Which day?",
       QStringLiteral("Your turn"),
       false},
      {"idle routine", {{"kind", "routine"}}, "", "", QStringLiteral("Routine"), false},
      {"idle chat", {{"lastMessage", "Done"}}, "Done", "Done", std::nullopt, false},
  };
  for (const Case& c : cases) {
    const Conversation conv = conversation(c.fields);
    EXPECT_EQ(intentStatusLine(conv), c.statusLine) << c.name;
    EXPECT_EQ(conversationTileLine(conv), c.tileLine) << c.name;
    EXPECT_EQ(conversationChip(conv), c.chip) << c.name;
    EXPECT_EQ(isActive(conv), c.active) << c.name;
  }
}

TEST(IntentLabelsTest, SearchLooksAtTitleLastMessageAndCategory) {
  const Conversation trip =
      conversation({{"title", "Japan trip"}, {"lastMessage", "Flights are held"}, {"category", "travel"}});
  const Conversation blank = conversation({{"title", "  "}});
  struct Case {
    const char* query;
    bool trip, blank;
  };
  // The query is trimmed and matched without case, and a blank one matches everything. "new CHAT"
  // finds the conversation with a blank title, so the search covers the title as displayed, not
  // only as stored.
  for (const Case& c : {Case{"   ", true, true}, Case{"JAPAN", true, false}, Case{" flights ARE", true, false},
                        Case{"trav", true, false}, Case{"new CHAT", false, true}, Case{"hotel", false, false}}) {
    EXPECT_EQ(matchesIntentSearch(trip, QString::fromUtf8(c.query)), c.trip) << c.query;
    EXPECT_EQ(matchesIntentSearch(blank, QString::fromUtf8(c.query)), c.blank) << c.query;
  }
}

// A window with a router whose thread and intent pages are stand-ins, over the fixture's container.
class ScreensTest : public ConversationsFixture {
protected:
  ScreensTest() {
    // The container is attached to the window first, before any page is built under it.
    container.attachTo(&host.window);
    RouterConfig config;
    auto stub = [](const ScreenContext&) -> QWidget* { return new QWidget(); };
    Route chats = route("/chats", [](const ScreenContext& c) -> QWidget* { return new ConversationsScreen(c.container(), &c.router); });
    Route thread = route("/c/:id", stub);
    Route intentNew = route("new", [](const ScreenContext& c) -> QWidget* {
      // Without an "outcome" in the query the screen starts with empty text.
      return new NewIntentScreen(c.container(), &c.router, c.route.query(QStringLiteral("outcome")).value_or(QString()));
    });
    // "g…" ids open the real intent screen.
    auto intent = [](const ScreenContext& c) -> QWidget* {
      if (c.route.param(QStringLiteral("id")).startsWith(u'g'))
        return new ThreadScreen(c.container(), &c.router, c.route.param(QStringLiteral("id")), ThreadLayout::group);
      // Other ids get an empty widget, so tests that end on "/intents/b" or "/intents/n1" need no
      // replies for a thread.
      return new QWidget();
    };
    // "/intents/new" fits both child patterns, since ":id" could also take "new"; the fixed
    // segment is listed first.
    Route intents = route("/intents", [](const ScreenContext& c) -> QWidget* { return new IntentsScreen(c.container(), &c.router); },
                          {intentNew, route(":id", intent)});
    config.routes = {route("/", stub), chats, thread, intents};
    router = std::make_shared<Router>(config);
    RouterView* view = router->view();
    view->setParent(host.page);
    view->setGeometry(host.page->rect());
    view->show();
    host.page->show();
  }

  // Goes to the location (once the test scripted its replies) and gives its page.
  template <class W>
  W* screen(const char* location = "/chats") {
    router->go(QString::fromLatin1(location));
    clock.flush();
    // The cast gives null when the router shows another kind of page, so a test asserts on the
    // result before using it.
    return qobject_cast<W*>(router->currentPage());
  }
  template <class W>
  W* find(const QString& name) {
    return host.window.findChild<W*>(name);
  }
  // Gives the modal that is still open, or null. Closed ones are passed over because they may
  // still be children of the window.
  ModalRoute* dialog() {
    for (auto* r : host.window.findChildren<ModalRoute*>())
      if (!r->isClosed()) return r;
    return nullptr;
  }
  // The conversation's actions menu, opened from its row, and the item picked.
  void pick(PressableRow* row, const char* item) {
    // The menu is placed in screen coordinates, so the point inside the row is mapped first.
    row->openMenu(row->mapToGlobal(QPoint(10, 10)));
    choose(item);
  }
  // The item of the conversation's actions menu now open.
  void choose(const char* item) {
    clock.flush();
    QMenu* menu = nullptr;
    // The open menu is a top-level widget, so it is looked for across the application. The
    // visibility check passes over a hidden menu of the same name.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QStringLiteral("conversation-actions") && w->isVisible()) menu = qobject_cast<QMenu*>(w);
    // A failed ASSERT returns from the function it stands in, so helpers that use it must return
    // void.
    ASSERT_TRUE(menu);
    QAction* action = menu->findChild<QAction*>(QString::fromLatin1(item));
    ASSERT_TRUE(action);
    // The action is triggered directly, which does not close the menu as a real click would, so
    // the menu is hidden first.
    menu->hide();
    action->trigger();
    clock.advance(300ms);
  }
  // Answers the open dialog by clicking the named button. Text is passed only for a rename; a
  // delete confirmation leaves it out, and then no prompt field is looked up.
  void answer(const char* button, std::optional<QString> text = std::nullopt) {
    ModalRoute* route = dialog();
    ASSERT_TRUE(route);
    if (text) route->findChild<QLineEdit*>(QStringLiteral("prompt-field"))->setText(*text);
    QTest::mouseClick(route->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    clock.advance(300ms);
  }
  // An empty string means that no toast is showing.
  QString toast() const { return VembaToast::current() ? VembaToast::current()->accessibleName() : QString(); }

  // The window is declared before the router, so the fixture lets go of the router first, while
  // the page that its view was placed in still exists.
  test::OverlayWindow host{QSize(480, 800)};
  std::shared_ptr<Router> router;
};

TEST_F(ScreensTest, ConversationsListLoadsRefreshesByF5AndAFailedFirstLoadRetries) {
  // The first load takes the 400 and the retry takes the list.
  http->on("GET", "/v1/conversations",
           {Reply::status(400),
            Reply::json(listOf({item("a", "Dinner", "Table for 4", nullptr, "waiting"), item("b", "")}))});
  auto* page = screen<ConversationsScreen>();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->objectName(), QStringLiteral("conversations-screen"));
  EXPECT_EQ(page->shown(), AsyncShown::error);

  // "Try again" on the error view fetches again.
  QAbstractButton* retry = nullptr;
  for (auto* b : page->findChildren<QAbstractButton*>())
    if (b->text() == QStringLiteral("Try again") && b->isVisible()) retry = b;
  ASSERT_TRUE(retry);
  retry->click();
  clock.flush();
  ASSERT_EQ(page->shown(), AsyncShown::content);
  auto* tile = find<ConversationTile>(QStringLiteral("conversation-a"));
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->lineText(), QStringLiteral("Table for 4"));
  EXPECT_EQ(tile->chipText(), std::optional<QString>(QStringLiteral("Your turn")));
  // An empty title is displayed as "New chat".
  EXPECT_EQ(find<ConversationTile>(QStringLiteral("conversation-b"))->titleText(), QStringLiteral("New chat"));

  // F5 asks again; a failure of that refresh keeps the list.
  http->on("GET", "/v1/conversations", Reply::status(400));
  // Earlier requests stay recorded, so the refresh is measured as one more than this count.
  const auto before = http->requestsTo("GET", "/v1/conversations").size();
  // Qt delivers keyboard shortcuts only in the active window, so the window is activated before F5
  // is sent.
  QApplication::setActiveWindow(&host.window);
  QTest::keyClick(&host.window, Qt::Key_F5);
  clock.flush();
  EXPECT_EQ(http->requestsTo("GET", "/v1/conversations").size(), before + 1);
  // The failed refresh must not replace the two loaded rows with the error view.
  EXPECT_EQ(page->shown(), AsyncShown::content);
  EXPECT_EQ(page->list()->rowCount(), 2);

  // A tile opens its thread.
  tile->tap();
  clock.flush();
  EXPECT_EQ(router->location(), QStringLiteral("/c/a"));
}

TEST_F(ScreensTest, AnEmptyListSaysSoAndALongListMakesWidgetsOnlyForTheRowsInView) {
  http->on("GET", "/v1/conversations", Reply::json(listOf({})));
  auto* page = screen<ConversationsScreen>();
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->showsEmpty());

  Json many = Json::array();
  for (int i = 0; i < 5000; ++i)
    many.push_back(item(QStringLiteral("c%1").arg(i).toUtf8().constData(), "Trip", "Booked"));
  http->on("GET", "/v1/conversations", Reply::json(Json{{"items", many}}));
  page->refreshNow();
  clock.flush();
  EXPECT_FALSE(page->showsEmpty());
  EXPECT_EQ(page->list()->rowCount(), 5000);
  // 5000 rows with fewer than 40 widgets shows that tiles are built for the visible part of the
  // 800-pixel window and not for the whole list.
  EXPECT_LT(page->list()->liveRowCount(), 40);

  // The first tiles come in one after another; the thirteenth and later take 350 + 12 × 60 ms.
  auto* first = find<ConversationTile>(QStringLiteral("conversation-c0"));
  ASSERT_TRUE(first);
  EXPECT_LT(first->entrance(), 1.0);
  ConversationTile later;
  // Index 20 lies past the cap, so its delay is 12 × 60 = 720 ms and it finishes at 720 + 350 =
  // 1070 ms. Without the cap it would need 20 × 60 + 350 = 1550 ms. The checks at 1000 and 1070 ms
  // stand on either side of that end.
  later.enter(20);
  clock.advance(1000ms);
  EXPECT_EQ(first->entrance(), 1.0);
  EXPECT_LT(later.entrance(), 1.0);
  clock.advance(70ms);
  EXPECT_EQ(later.entrance(), 1.0);
}

TEST_F(ScreensTest, IntentsSearchFiltersByTitleLastMessageAndCategory) {
  http->on("GET", "/v1/conversations",
           Reply::json(listOf({item("a", "Japan trip", "Flights held", "travel"), item("b", "Dentist", "Tuesday at 9"),
                               item("c", "Groceries", "", "food")})));
  auto* page = screen<IntentsScreen>("/intents");
  ASSERT_TRUE(page);
  ASSERT_TRUE(find<IntentRow>(QStringLiteral("intent-a")));
  struct Case {
    const char* query;
    QStringList ids;
  };
  // The queries hit a title, a last message and a category in turn; the blank one leaves the three
  // rows in their order.
  for (const Case& c :
       {Case{"japan", {"a"}}, Case{"TUESDAY", {"b"}}, Case{"food", {"c"}}, Case{"  ", {"a", "b", "c"}}}) {
    // The field keeps its text between cases, so it is emptied before the next query is typed.
    page->search()->field()->clear();
    QTest::keyClicks(page->search()->field(), QString::fromLatin1(c.query));
    QStringList ids;
    for (const Conversation& m : page->matches()) ids.append(m.id);
    EXPECT_EQ(ids, c.ids) << c.query;
    // The rows are counted as well as the matches, so a filter that never reaches the list would
    // fail here.
    EXPECT_EQ(page->list()->rowCount(), c.ids.size()) << c.query;
  }
  page->search()->field()->clear();
  QTest::keyClicks(page->search()->field(), QStringLiteral(" zzz "));
  // The message quotes the trimmed query: " zzz " is shown as "zzz".
  EXPECT_EQ(page->noMatchText(), std::optional<QString>(QStringLiteral("No intents match \"zzz\".")));

  // Nothing matches at this point, so the search must be emptied to bring back the row that is
  // tapped next.
  page->search()->field()->selectAll();
  QTest::keyClick(page->search()->field(), Qt::Key_Backspace);
  find<IntentRow>(QStringLiteral("intent-b"))->tap();
  clock.flush();
  EXPECT_EQ(router->location(), QStringLiteral("/intents/b"));
}

TEST_F(ScreensTest, NoIntentsOffersANewOne) {
  http->on("GET", "/v1/conversations", Reply::json(listOf({})));
  auto* page = screen<IntentsScreen>("/intents");
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->showsEmpty());
  find<InkPill>(QStringLiteral("intents-empty-new"))->click();
  clock.flush();
  EXPECT_EQ(router->path(), QStringLiteral("/intents/new"));
}

// The intent's own screen: its emoji follows the category, and "More" renames or deletes it; after a
// delete the intents list shows.
TEST_F(ScreensTest, AnIntentsMoreRenamesAndDeletesThenReturnsToTheIntents) {
  // The id starts with "g", so the route builds the real ThreadScreen, which is why the
  // conversation and its messages are scripted too.
  Json intent = item("g1", "Rome trip", "", "travel");
  http->on("GET", "/v1/conversations", Reply::json(listOf({intent})));
  http->on("GET", "/v1/conversations/g1", Reply::json(intent));
  http->on("GET", "/v1/conversations/g1/messages", Reply::json(page(0)));
  http->on("PATCH", "/v1/conversations/g1", Reply::json(item("g1", "Rome in May", "", "travel")));
  http->on("DELETE", "/v1/conversations/g1", Reply::status(204));
  auto* thread = screen<ThreadScreen>("/intents/g1");
  ASSERT_TRUE(thread);
  EXPECT_EQ(thread->topBar()->emoji(), categoryEmoji(QStringLiteral("travel")));
  // Without this check the line above would also pass if the category were ignored and both sides
  // gave the default emoji.
  EXPECT_NE(thread->topBar()->emoji(), categoryEmoji(std::nullopt));

  auto more = [&](const char* item) {
    auto* button = thread->findChild<QAbstractButton*>(QStringLiteral("intent-menu"));
    // click() does nothing on a disabled button, so the button's state is checked first and a
    // failure is reported here instead of at the missing menu.
    ASSERT_TRUE(button && button->isEnabled());
    button->click();
    choose(item);
  };
  more("conversation-rename");
  answer("dialog-action", QStringLiteral("Rome in May"));
  ASSERT_EQ(http->requestsTo("PATCH", "/v1/conversations/g1").size(), 1);
  // A rename stays on the intent's screen; only the delete below leaves it.
  EXPECT_EQ(router->location(), QStringLiteral("/intents/g1"));

  more("conversation-delete");
  answer("dialog-action");
  QCoreApplication::processEvents();  // the screen leaves after the turn
  clock.flush();
  EXPECT_EQ(http->requestsTo("DELETE", "/v1/conversations/g1").size(), 1);
  EXPECT_EQ(router->location(), QStringLiteral("/intents"));
  // The notice about a deleted conversation must not appear when the user has just deleted it from
  // this screen.
  EXPECT_NE(toast(), QStringLiteral("That conversation was deleted."));
}

TEST_F(ScreensTest, DeleteAsksFirstAndABlankRenameDoesNothing) {
  http->on("GET", "/v1/conversations", Reply::json(listOf({item("a", "Dinner"), item("b", "Dentist")})));
  http->on("DELETE", "/v1/conversations/a", Reply::status(204));
  http->on("PATCH", "/v1/conversations/b", Reply::json(item("b", "Dentist on Tuesday")));
  auto* page = screen<ConversationsScreen>();
  ASSERT_TRUE(page);

  pick(find<ConversationTile>(QStringLiteral("conversation-a")), "conversation-delete");
  ASSERT_TRUE(dialog());
  answer("dialog-cancel");
  // Cancelling must send nothing and leave both rows in place.
  EXPECT_TRUE(http->requestsTo("DELETE", "/v1/conversations/a").isEmpty());
  EXPECT_EQ(page->list()->rowCount(), 2);

  pick(find<ConversationTile>(QStringLiteral("conversation-a")), "conversation-delete");
  answer("dialog-action");
  EXPECT_EQ(http->requestsTo("DELETE", "/v1/conversations/a").size(), 1);
  EXPECT_EQ(page->list()->rowCount(), 1);

  pick(find<ConversationTile>(QStringLiteral("conversation-b")), "conversation-rename");
  answer("dialog-action", QStringLiteral("   "));
  // The dialog was confirmed, but a name of only spaces is dropped before any request.
  EXPECT_TRUE(http->requestsTo("PATCH", "/v1/conversations/b").isEmpty());

  pick(find<ConversationTile>(QStringLiteral("conversation-b")), "conversation-rename");
  answer("dialog-action", QStringLiteral(" Dentist on Tuesday "));
  ASSERT_EQ(http->requestsTo("PATCH", "/v1/conversations/b").size(), 1);
  // The title is trimmed before it is sent: " Dentist on Tuesday " goes out without its outer
  // spaces.
  EXPECT_EQ(bodyOf(http->requestsTo("PATCH", "/v1/conversations/b").front())["title"], "Dentist on Tuesday");
  EXPECT_EQ(find<ConversationTile>(QStringLiteral("conversation-b"))->titleText(),
            QStringLiteral("Dentist on Tuesday"));
}

TEST_F(ScreensTest, ANewIntentStartsFromTheOutcomeAndAFailedStartKeepsTheText) {
  http->on("GET", "/v1/conversations", Reply::json(listOf({})));
  // The plus signs in the query stand for spaces, so the field starts with "Plan a picnic".
  auto* page = screen<NewIntentScreen>("/intents/new?outcome=Plan+a+picnic");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->field()->toPlainText(), QStringLiteral("Plan a picnic"));
  EXPECT_TRUE(page->continueButton()->isEnabled());

  // The reply carries its own message, "No", yet the toast checked below shows the screen's fixed
  // text.
  http->on("POST", "/v1/chat", Reply::json(Json{{"error", {{"code", "bad"}, {"message", "No"}}}}, 400));
  page->continueButton()->click();
  // These checks run before the clock moves, while the request is still open. Button and
  // suggestions are disabled together, so neither a second start nor a change of text can come
  // from them.
  EXPECT_TRUE(page->starting());
  EXPECT_EQ(page->continueButton()->text(), QStringLiteral("Starting…"));
  EXPECT_FALSE(page->continueButton()->isEnabled());
  EXPECT_FALSE(page->chips().front()->isEnabled());
  clock.advance(1s);
  EXPECT_FALSE(page->starting());
  EXPECT_EQ(toast(), QStringLiteral("Couldn't start that. Try again."));
  EXPECT_EQ(page->field()->toPlainText(), QStringLiteral("Plan a picnic"));
  EXPECT_EQ(page->continueButton()->text(), QStringLiteral("Continue"));

  // A suggestion replaces the text; a blank text cannot continue.
  page->chips().at(2)->click();
  EXPECT_EQ(page->field()->toPlainText(), QStringLiteral("Get fit"));
  // Spaces alone count as blank, so the button follows the trimmed text.
  page->field()->setPlainText(QStringLiteral("   "));
  EXPECT_FALSE(page->continueButton()->isEnabled());

  page->field()->setPlainText(QStringLiteral("Get fit"));
  http->on("POST", "/v1/chat",
           Reply::json({{"conversation", conversationJson("working", "n1", 9)},
                        {"message", messageJson("s1", "Get fit", 9, {}, "user")}}));
  page->continueButton()->click();
  clock.advance(1s);
  // The new id comes from the reply, and the screen opens it under "/intents", not under "/c".
  EXPECT_EQ(router->location(), QStringLiteral("/intents/n1"));
}

}  // namespace
}  // namespace vemba::conversations_test
