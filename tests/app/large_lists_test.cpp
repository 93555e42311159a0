#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>

#include "core/async/fire_and_log.h"
#include "core/ui/virtual_column.h"
#include "core/ui/virtual_list.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/segmented_pills.h"
#include "features/inputs/presentation/context_import_notifier.h"
#include "features/inputs/presentation/widgets/context_import_sheet.h"
#include "features/foryou/presentation/foryou_notifier.h"
#include "features/home/presentation/home_providers.h"
#include "support/fake_clock.h"
#include "support/routed_window.h"
#include "support/widget_texts.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;
using test::RoutedWindow;
using test::Who;

constexpr int kMany = 10'000;

// The time no build may take to the first frame of a 10,000-entry list: the release build ships, a debug
// build is several times slower, a sanitized one slower again (the count of row widgets is what holds the
// time down; this only catches a list built whole).
#if defined(__SANITIZE_ADDRESS__)
#define LARGE_LISTS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LARGE_LISTS_SANITIZED 1
#endif
#endif
#if defined(LARGE_LISTS_SANITIZED)
constexpr qint64 kFirstFrameBound = 8000;
#elif defined(NDEBUG)
constexpr qint64 kFirstFrameBound = 1500;
#else
constexpr qint64 kFirstFrameBound = 3000;
#endif

// A list the server sends, given at its largest: where it is read, what one entry is, how the screen
// names the column of its rows.
struct LargeList {
  const char* name;
  const char* location;
  const char* path;
  std::function<Json(int i)> entry;
  std::function<Json(Json items)> reply;  // the body around the entries; without it {"items": [...]}
  const char* rows;
  int rowCount = kMany;                      // the rows the entries make
  std::function<void(QWidget& window)> open = {};  // what the user does on the page to show the list
};

std::string id(const char* prefix, int i) { return prefix + std::to_string(i); }

Json namesOf(const Json& items, const char* key) {
  Json names = Json::array();
  for (const Json& item : items) names.push_back(item[key]);
  return names;
}

// The know-you section's second tab, the world.
void openWorldTab(QWidget& window) {
  auto* tabs = window.findChild<SegmentedPills*>(QStringLiteral("know-you-tabs"));
  ASSERT_TRUE(tabs);
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->segmentRect(1).center().toPoint());
}

Json unitOf(int i) {
  return Json{{"statement", "Likes window seats, number " + std::to_string(i)}, {"topic", "Flights"},
              {"action", "Picks a window seat"}, {"confidence", 0.5}};
}

const std::vector<LargeList>& largeLists() {
  static const std::vector<LargeList> lists{
      {"connections", "/connections", "/v1/connections",
       [](int i) {
         return Json{{"id", id("p", i)}, {"name", "Person " + std::to_string(i)}, {"phone", "+91 98450 12345"},
                     {"category", "Others"}, {"activeRoutines", i % 3}};
       },
       [](Json items) { return Json{{"categories", Json::array()}, {"items", std::move(items)}}; }, "connections-rows"},
      {"places", "/places", "/v1/places",
       [](int i) {
         return Json{{"id", id("pl", i)}, {"label", "Place " + std::to_string(i)}, {"address", "12 Lake Road"},
                     {"city", "Bengaluru"}};
       },
       {}, "places-rows"},
      {"discover_feed", "/discover", "/v1/discover",
       [](int i) {
         return Json{{"id", id("d", i)}, {"headline", "Idea " + std::to_string(i)},
                     {"description", "Plan a weekend away with friends"}, {"category", "Travel"},
                     {"instruction", "Plan a weekend away"}};
       },
       [](Json items) { return Json{{"ideas", std::move(items)}}; }, "discover-cards"},
      {"connected_apps", "/apps", "/v1/apps",
       [](int i) { return Json{{"slug", id("tool", i)}, {"name", "Tool " + std::to_string(i)}, {"connected", true}}; },
       {}, "apps-also-rows"},
      {"chats_to_pick", "/apps/whatsapp/new", "/v1/me/whatsapp/link/new",
       [](int i) { return Json{{"chatKey", id("w", i)}, {"name", "Chat " + std::to_string(i)}, {"kind", "contact"}}; },
       {}, "wa-new-rows"},
      {"conversations", "/chats", "/v1/conversations",
       [](int i) {
         return Json{{"id", id("c", i)}, {"title", "Dinner " + std::to_string(i)}, {"status", "idle"},
                     {"lastMessage", "Found three places by the river."}, {"updatedAt", "2025-06-11T09:00:00Z"}};
       },
       {}, "conversations-list"},
      {"intents", "/intents", "/v1/conversations",
       [](int i) {
         return Json{{"id", id("c", i)}, {"title", "Plan " + std::to_string(i)}, {"status", "idle"},
                     {"updatedAt", "2025-06-11T09:00:00Z"}};
       },
       {}, "intents-list"},
      {"memories", "/memory", "/v1/memories",
       [](int i) {
         return Json{{"id", id("m", i)}, {"text", "Prefers aisle seats on long flights, number " + std::to_string(i)},
                     {"createdAt", "2025-06-10T09:00:00Z"}};
       },
       {}, "settings-rows"},
      {"learned_memories", "/inputs", "/v1/memories",
       [](int i) {
         return Json{{"id", id("m", i)}, {"text", "Prefers aisle seats, number " + std::to_string(i)},
                     {"createdAt", "2025-06-10T09:00:00Z"}};
       },
       {}, "know-you-learned-rows"},
      {"routines", "/routines", "/v1/routines",
       [](int i) {
         return Json{{"id", id("r", i)}, {"name", "Routine " + std::to_string(i)}, {"instruction", "Plan the meals"},
                     {"schedule", "0 8 * * *"}, {"createdAt", "2025-06-01T08:00:00Z"}};
       },
       {}, "settings-rows"},
      {"rules", "/rules", "/v1/rules",
       [](int i) { return Json{{"id", id("u", i)}, {"action", "Pay bills under " + std::to_string(i)}, {"decision", "ask"}}; },
       {}, "settings-rows"},
      // Every category of the server is a chip, after "All".
      {"connection_categories", "/connections", "/v1/connections",
       [](int i) {
         return Json{{"id", id("p", i)}, {"name", "Person " + std::to_string(i)}, {"category", "Group " + std::to_string(i)}};
       },
       [](Json items) {
         Json categories = namesOf(items, "category");
         return Json{{"categories", std::move(categories)}, {"items", std::move(items)}};
       },
       "connections-category-chips", kMany + 1},
      // "For You", "Trending", then the server's categories.
      {"discover_tabs", "/discover", "/v1/discover",
       [](int i) {
         return Json{{"id", id("d", i)}, {"headline", "Idea " + std::to_string(i)}, {"description", "Plan a weekend away"},
                     {"category", "Kind " + std::to_string(i)}, {"instruction", "Plan a weekend away"}};
       },
       [](Json items) {
         Json categories = namesOf(items, "category");
         return Json{{"categories", std::move(categories)}, {"ideas", std::move(items)}};
       },
       "discover-tab-chips", kMany + 2},
      {"day_timeline", "/day-map", "/v1/daymap",
       [](int i) {
         const QString start = QDateTime(QDate(2025, 6, 11), QTime(0, 0), Qt::UTC).addSecs(i * 8).toString(Qt::ISODate);
         return Json{{"kind", "event"}, {"title", "Call " + std::to_string(i)}, {"start", start.toStdString()},
                     {"location", "Office"}, {"certainty", i % 3 == 0 ? "tentative" : "fixed"}};
       },
       [](Json items) { return Json{{"summary", "A full day"}, {"items", std::move(items)}}; }, "day-timeline"},
      // Two areas to a row; the last row's area stands alone.
      {"world_grid", "/inputs", "/v1/me/world",
       [](int i) {
         return Json{{"key", id("area", i)}, {"title", "Area " + std::to_string(i)}, {"summary", "What you like here"},
                     {"units", Json::array({unitOf(i)})}};
       },
       [](Json items) {
         items.erase(items.end() - 1);
         return Json{{"areas", std::move(items)}};
       },
       "world-grid", kMany / 2, openWorldTab},
      {"area_units", "/inputs/world/home", "/v1/me/world", unitOf,
       [](Json items) { return Json{{"areas", Json::array({Json{{"key", "home"}, {"title", "Home"}, {"units", std::move(items)}}})}}; },
       "world-units"},
  };
  return lists;
}

class LargeListWindow {
protected:
  explicit LargeListWindow(std::function<void(FakeHttpClient&)> script = {})
      : w(Who::signedIn, QSize(430, 900),
          {// Home's deck stays out of the way of the page under test.
           homeForYouTurnProvider.overrideWithValue(std::optional<Duration>()),
           forYouCardsProvider.overrideWith([](Ref&) { return std::optional<QList<ForYouCard>>(); })},
          std::move(script)) {}

  FakeClock clock;
  RoutedWindow w;
};

// The list's reply, its entries made once for all the tests.
std::function<void(FakeHttpClient&)> replyOf(const LargeList& list) {
  Json items = Json::array();
  for (int i = 0; i < kMany; ++i) items.push_back(list.entry(i));
  const Json body = list.reply ? list.reply(std::move(items)) : Json{{"items", std::move(items)}};
  const QString path = QString::fromUtf8(list.path);
  return [path, body](FakeHttpClient& http) { http.on("GET", path, Reply::json(body)); };
}

class LargeListTest : public ::testing::TestWithParam<LargeList>, public LargeListWindow {
protected:
  LargeListTest() : LargeListWindow(replyOf(GetParam())) {}
};
class ImportReviewTest : public LargeListWindow, public ::testing::Test {};

// The time from the page's data arriving to its first painted frame: the decoding, the build of the
// page and its layout, all on the window's thread. A debug or sanitized build is several times slower
// than the release build the product ships: the bound here is what no build may reach, the count of
// row widgets what keeps it there.
TEST_P(LargeListTest, TenThousandEntriesShowAsTheRowsInViewAndScrollToTheLast) {
  const LargeList& list = GetParam();

  QElapsedTimer taken;
  taken.start();
  w.router->go(QString::fromUtf8(list.location));
  clock.advance(10ms);
  if (list.open) {
    list.open(w.window.window);
    clock.advance(10ms);
  }
  (void)w.window.window.grab();
  const qint64 firstFrame = taken.elapsed();
  ::testing::Test::RecordProperty("first_frame_ms", int(firstFrame));

  // The rows: a column in a page that scrolls as a whole, or a list that scrolls itself.
  QWidget* found = w.window.window.findChild<QWidget*>(QString::fromUtf8(list.rows));
  ASSERT_TRUE(found) << list.name;
  auto* column = qobject_cast<VirtualColumn*>(found);
  auto* own = qobject_cast<VirtualList*>(found);
  ASSERT_TRUE(column || own) << list.name << " builds its rows at once";
  auto live = [&] { return column ? column->liveRowCount() : own->liveRowCount(); };
  EXPECT_EQ(column ? column->count() : own->rowCount(), list.rowCount);
  EXPECT_LT(live(), 60) << "rows far from the viewport have widgets";
  EXPECT_LT(firstFrame, kFirstFrameBound) << list.name;
  // Memory stays bounded by what shows: the window holds a few hundred widgets, not one per entry.
  EXPECT_LT(w.window.window.findChildren<QWidget*>().size(), 3000);

  // The page scrolls to its end and the last entry is a row there, measured and in view.
  QAbstractScrollArea* area = own;
  for (QWidget* p = found->parentWidget(); p && !area; p = p->parentWidget()) area = qobject_cast<QScrollArea*>(p);
  ASSERT_TRUE(area);
  QScrollBar* bar = column && column->horizontal() ? area->horizontalScrollBar() : area->verticalScrollBar();
  for (int pass = 0; pass < 4; ++pass) {
    bar->setValue(bar->maximum());
    clock.advance(10ms);
  }
  QWidget* last = column ? column->rowWidget(list.rowCount - 1)
                         : own->rowWidget(QString::fromStdString(list.entry(kMany - 1)["id"].get<std::string>()));
  ASSERT_TRUE(last) << list.name;
  EXPECT_TRUE(last->isVisible());
  const QRect inViewport(last->mapTo(area->viewport(), QPoint(0, 0)), last->size());
  EXPECT_TRUE(area->viewport()->rect().contains(inViewport)) << list.name;
  EXPECT_LT(live(), 60);
}

// The import review of a reply with ten thousand facts: the step shows the rows in view, a tick changes
// its own row, and the last fact is reached by scrolling.
TEST_F(ImportReviewTest, TenThousandFactsShowAsTheRowsInViewAndATickChangesOnlyItsRow) {
  Json items = Json::array();
  for (int i = 0; i < kMany; ++i)
    items.push_back(Json{{"id", id("f", i)}, {"text", "Lives in Pune, fact " + std::to_string(i)},
                         {"category", i % 2 ? "work" : "profile"}, {"certainty", "confirmed"}});
  w.services.http->on("POST", "/v1/memories/import/review", Reply::json(Json{{"items", std::move(items)}}));
  fireAndLog(showContextImportSheet(w.window.page, w.container, assistantFor(QStringLiteral("claude"))),
             QStringLiteral("test sheet"));
  clock.advance(1s);
  std::shared_ptr<ContextImportNotifier> flow = w.container.read(contextImportProvider.notifier());
  flow->alreadyHaveResponse();
  flow->paste(QStringLiteral("You live in Pune. You teach at a school. You prefer tea over coffee."));
  clock.advance(10ms);

  QElapsedTimer taken;
  taken.start();
  fireAndLog(flow->read(), QStringLiteral("test read"));
  clock.advance(10ms);
  (void)w.window.window.grab();
  const qint64 firstFrame = taken.elapsed();
  ::testing::Test::RecordProperty("first_frame_ms", int(firstFrame));

  auto* rows = w.window.window.findChild<VirtualColumn*>(QStringLiteral("import-review-rows"));
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->count(), kMany + 2);  // two category headings
  EXPECT_LT(rows->liveRowCount(), 60);
  EXPECT_LT(firstFrame, kFirstFrameBound);
  EXPECT_LT(w.window.window.findChildren<QPlainTextEdit*>().size(), 60) << "a text editor for every fact";

  auto* tick = w.window.window.findChild<QCheckBox*>(QStringLiteral("import-tick-f0"));
  auto* other = w.window.window.findChild<QCheckBox*>(QStringLiteral("import-tick-f2"));
  ASSERT_TRUE(tick && other);
  tick->click();
  clock.advance(10ms);
  EXPECT_TRUE(test::showsText(&w.window.window, "1 selected"));
  EXPECT_EQ(w.window.window.findChild<QCheckBox*>(QStringLiteral("import-tick-f2")), other) << "an untouched row was built again";
  auto* ticked = w.window.window.findChild<QCheckBox*>(QStringLiteral("import-tick-f0"));
  ASSERT_TRUE(ticked);
  EXPECT_TRUE(ticked->isChecked());

  QScrollArea* area = nullptr;
  for (QWidget* p = rows->parentWidget(); p && !area; p = p->parentWidget()) area = qobject_cast<QScrollArea*>(p);
  ASSERT_TRUE(area);
  for (int pass = 0; pass < 4; ++pass) {
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    clock.advance(10ms);
  }
  EXPECT_TRUE(w.window.window.findChild<QWidget*>(QStringLiteral("import-fact-f9999")));
  EXPECT_LT(rows->liveRowCount(), 60);
}

// A deck of ten thousand cards whose first card has ten thousand rows, on the For You page (the card
// scrolls its rows) and on home (the card shows what fits and counts the rest).
class LargeDeckTest : public ::testing::TestWithParam<const char*> {
protected:
  static void script(FakeHttpClient& http) {
    Json rows = Json::array();
    for (int i = 0; i < kMany; ++i) rows.push_back(Json{{"title", "Order " + std::to_string(i) + " is on its way"}});
    Json cards = Json::array();
    cards.push_back(Json{{"id", "f0"}, {"title", "Your deliveries today"}, {"status", "needs_you"}, {"rows", std::move(rows)}});
    for (int i = 1; i < kMany; ++i)
      cards.push_back(Json{{"id", id("f", i)}, {"title", "Card " + std::to_string(i)}, {"body", "Book the table?"}});
    http.on("GET", "/v1/foryou", Reply::json(Json{{"cards", std::move(cards)}}));
  }

  FakeClock clock;
  RoutedWindow w{Who::signedIn, QSize(430, 900), {}, &LargeDeckTest::script};
};

TEST_P(LargeDeckTest, TenThousandCardsAndACardOfTenThousandRowsBuildOnlyWhatShows) {
  QElapsedTimer taken;
  taken.start();
  w.router->go(QString::fromUtf8(GetParam()));
  clock.advance(10ms);
  (void)w.window.window.grab();
  const qint64 firstFrame = taken.elapsed();
  ::testing::Test::RecordProperty("first_frame_ms", int(firstFrame));
  EXPECT_LT(firstFrame, kFirstFrameBound);
  EXPECT_LT(w.window.window.findChildren<QWidget*>().size(), 3000);
  auto* rows = w.window.window.findChild<VirtualColumn*>(QStringLiteral("foryou-digest-rows"));
  if (std::string(GetParam()) == "/") {
    // Home's card shows the rows that fit and counts every other one, those never built included.
    bool counted = false;
    for (PaletteText* text : w.window.window.findChildren<PaletteText*>()) {
      static const QRegularExpression more(QStringLiteral("^\\+(\\d+) more$"));
      const QRegularExpressionMatch m = more.match(text->text());
      if (m.hasMatch() && text->isVisibleTo(&w.window.window) && m.captured(1).toInt() > kMany - 100) counted = true;
    }
    EXPECT_TRUE(counted) << "no \"+N more\" counts the rows past the card";
  }
  if (std::string(GetParam()) == "/feed") {
    QStringList pages;
    for (QWidget* page : w.window.window.findChildren<QWidget*>())
      if (page->objectName().startsWith("foryou-card-") && page->isVisible()) pages.append(page->objectName());
    ASSERT_TRUE(rows) << "the card's rows are not a virtual column; shown: " << pages.join(", ").toStdString();
    EXPECT_EQ(rows->count(), kMany);
    EXPECT_LT(rows->liveRowCount(), 60);
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, LargeDeckTest, ::testing::Values("/feed", "/"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.index == 0 ? "ForYouPage" : "Home");
                         });

INSTANTIATE_TEST_SUITE_P(ServerLists, LargeListTest, ::testing::ValuesIn(largeLists()),
                         [](const ::testing::TestParamInfo<LargeList>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vemba
