/*
 * Runs the discover page in a window against a local back-end and checks both what the page shows
 * and what the server receives. The fixture sets a feed of two ideas, points the container at the
 * server and signs in one user. A test opens the page, clicks or types, and then waits until the
 * server's chats, saved ids or events have caught up, because requests travel over the real
 * transport in real time. Nothing here may assume that a reply has arrived without such a wait.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include "core/network/api_providers.h"
#include "core/platform/shared_preferences_provider.h"
#include "features/auth/domain/auth_providers.h"
#include "features/discover/presentation/discover_notifier.h"
#include "features/discover/presentation/discover_screen.h"
#include "support/discover_backend.h"
#include "support/fake_backend.h"
#include "support/in_memory_preference_store.h"
#include "support/overlay_window.h"
#include "support/scripted_tokens.h"
#include "support/widget_texts.h"

namespace vemba {
namespace {

// The executions decide which buttons the try sheet offers, and the instruction is the message a
// chat starts with, so a test expects the headline with its prefix there.
Json idea(const char* id, const char* headline, Json executions) {
  return Json{{"id", id},
              {"headline", headline},
              {"description", "Keeps an eye on it."},
              {"category", "Money"},
              {"instruction", std::string("Do this: ") + headline},
              {"executions", std::move(executions)}};
}

// The discover page over the real transport against a back-end on 127.0.0.1 that keeps the feed,
// the saved ids and the events. Real (short) time.
class DiscoverBackendTest : public ::testing::Test {
protected:
  DiscoverBackendTest()
      : server(backend),
        container({authTokenProvider.overrideWithValue(tokens),
                   apiBaseUrlProvider.overrideWithValue(backend.url().toString(QUrl::StripTrailingSlash)),
                   sharedPreferencesProvider.overrideWith([this](Ref&) -> std::shared_ptr<PreferenceStore> { return store; }),
                   currentUidProvider.overrideWith([](Ref&) { return std::optional<QString>(QStringLiteral("u1")); })}) {
    server.setFeed(Json{"Money"}, Json{idea("a", "Track my spending", {"once", "routine"}), idea("b", "Split rent", {"intent"})},
                   QStringLiteral("a"));
  }
  // The body of a destructor runs before the members go, so the page is deleted while the
  // container and the window still stand. A deleted widget leaves its parent's list of children,
  // so the window does not delete it again, and without open() the pointer is null and nothing
  // happens.
  ~DiscoverBackendTest() override { delete page; }

  template <class T = QWidget>
  T* find(const QString& name) {
    return window.window.findChild<T*>(name);
  }
  bool shown(const QString& name) {
    // A widget that exists but is hidden does not count here, whereas find() would return it. The
    // window itself need not be on the screen, since visibility is asked relative to it.
    for (QWidget* w : window.window.findChildren<QWidget*>(name))
      if (w->isVisibleTo(&window.window)) return true;
    return false;
  }
  bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }
  void click(const QString& name) {
    // Looks the button up afresh at each poll, as it may appear only after a reply. A failed
    // ASSERT leaves this helper and not the test that called it.
    ASSERT_TRUE(waitFor([&] {
      auto* b = find<QAbstractButton>(name);
      return b && b->isEnabled() && b->isVisibleTo(&window.window);
    })) << name.toStdString();
    find<QAbstractButton>(name)->click();
  }
  void open(std::optional<QString> linked = std::nullopt) {
    page = new DiscoverScreen(container, nullptr, std::move(linked), window.page);
    page->setGeometry(window.page->rect());
    window.page->show();
    page->show();
  }

  FakeBackend backend;
  DiscoverBackend server;
  std::shared_ptr<ScriptedTokens> tokens = std::make_shared<ScriptedTokens>();
  std::shared_ptr<InMemoryPreferenceStore> store = std::make_shared<InMemoryPreferenceStore>();
  Container container;
  test::OverlayWindow window{QSize(420, 900)};
  DiscoverScreen* page = nullptr;
};

TEST_F(DiscoverBackendTest, TryingAnIdeaStartsAChatWithItsInstruction) {
  open();
  ASSERT_TRUE(waitFor([&] { return page->shownIds() == QStringList({"a", "b"}); }));
  EXPECT_TRUE(find("discover-picked"));
  click("discover-try-a");
  click("discover-try-once");
  ASSERT_TRUE(waitFor([&] { return !server.chats().isEmpty(); }));
  EXPECT_EQ(server.chats(), (QStringList{"Do this: Track my spending"}));
  // Events reach the server as requests of their own, so their order is compared once three are
  // in.
  ASSERT_TRUE(waitFor([&] { return server.eventKinds().size() >= 3; }));
  EXPECT_EQ(server.eventKinds(), (QStringList{"open", "try", "once"}));
}

TEST_F(DiscoverBackendTest, SavingKeepsTheIdeaSavedOnTheServerAndInTheSavedView) {
  open();
  click("discover-save-b");
  ASSERT_TRUE(waitFor([&] { return server.saved() == QStringList{"b"}; }));
  click("discover-saved");
  ASSERT_TRUE(waitFor([&] { return page->shownIds() == QStringList{"b"}; }));
  EXPECT_TRUE(test::showsText(&window.window, "Ideas you've saved for later."));
  EXPECT_FALSE(shown("discover-tabs"));
  ASSERT_TRUE(waitFor([&] { return server.eventKinds().contains("save"); }));
}

TEST_F(DiscoverBackendTest, ALinkedIdeaOpensItsSheetOnceTheFeedHasIt) {
  open(QStringLiteral("b"));
  ASSERT_TRUE(waitFor([&] { return find("discover-try-sheet") != nullptr; }));
  // Idea b allows just intent, so the sheet offers that button and has none for once.
  EXPECT_TRUE(find("discover-try-intent"));
  EXPECT_FALSE(find("discover-try-once"));
  ASSERT_TRUE(waitFor([&] { return server.eventKinds().contains("try"); }));
}

TEST_F(DiscoverBackendTest, SearchIsReportedOnceTheFirstTimeTheQueryReachesThreeLetters) {
  open();
  ASSERT_TRUE(waitFor([&] { return page->shownIds().size() == 2; }));
  click("discover-search");
  auto* field = find<QLineEdit>("discover-search-field");
  ASSERT_TRUE(field);
  // Both headlines contain these two letters, so both ideas stay; the third letter leaves just the
  // one about splitting rent.
  QTest::keyClicks(field, "sp");
  EXPECT_EQ(page->shownIds(), (QStringList{"a", "b"}));
  // A later request: by the time its event is heard, a search event would have been too.
  click("discover-save-a");
  ASSERT_TRUE(waitFor([&] { return server.eventKinds().contains("save"); }));
  EXPECT_FALSE(server.eventKinds().contains("search"));
  QTest::keyClicks(field, "l");
  EXPECT_EQ(page->shownIds(), (QStringList{"b"}));
  ASSERT_TRUE(waitFor([&] { return server.eventKinds().contains("search"); }));
  // Clearing the field and typing again brings the query past three letters a second time, which
  // must not add a second search event.
  field->clear();
  QTest::keyClicks(field, "zzz none");
  click("discover-ask-instead");
  ASSERT_TRUE(waitFor([&] { return !server.chats().isEmpty(); }));
  EXPECT_EQ(server.chats(), (QStringList{"zzz none"}));
  EXPECT_EQ(server.eventKinds().count("search"), 1);
}

}  // namespace
}  // namespace vemba
