/*
 * Clicks through the import sheet as a user would, with the app's network layer talking to a local
 * backend. The container overrides supply the token, the user, the preference store and a recorder
 * for opened addresses. Replies arrive in real time, so a step waits for its widget or text before
 * it goes on, while the backend records what was sent for the checks on request bodies.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTest>

#include "core/network/api_providers.h"
#include "core/platform/clipboard.h"
#include "core/platform/shared_preferences_provider.h"
#include "core/platform/url_opener_provider.h"
#include "features/auth/domain/auth_providers.h"
#include "features/inputs/presentation/widgets/context_import_sheet.h"
#include "support/discover_backend.h"
#include "support/fake_backend.h"
#include "support/in_memory_preference_store.h"
#include "support/overlay_window.h"
#include "support/scripted_tokens.h"
#include "support/widget_texts.h"

namespace vemba {
namespace {

// Compared at two points, in the text field and in the request body, so it has no blank margin
// that trimming could remove.
const QString kAnswer = QStringLiteral("You live in Pune. You teach at a school. You prefer tea over coffee.");

// The import sheet over the real transport, from the pasted answer of the other assistant (through
// the toolkit clipboard) to the saved facts. Real (short) time.
class ImportBackendTest : public ::testing::Test {
protected:
  // The base address loses its trailing slash because the request paths start with one. The user
  // id u1 gives the draft key that is checked after the save.
  ImportBackendTest()
      : server(backend),
        container({authTokenProvider.overrideWithValue(tokens),
                   apiBaseUrlProvider.overrideWithValue(backend.url().toString(QUrl::StripTrailingSlash)),
                   sharedPreferencesProvider.overrideWith([this](Ref&) -> std::shared_ptr<PreferenceStore> { return store; }),
                   currentUidProvider.overrideWith([](Ref&) { return std::optional<QString>(QStringLiteral("u1")); }),
                   clipboardProvider.overrideWith([](Ref&) { return applicationClipboard(); }),
                   urlOpenerProvider.overrideWithValue(UrlOpener([this](QWidget*, QString address) -> QCoro::Task<bool> {
                     opened.append(address);
                     co_return true;
                   }))}) {
    // The three facts take different ways through the review: f1 needs only a tick, f2 is inferred
    // and needs confirming too, and f3 is sensitive, so the bulk selection must pass it over. The
    // excluded secret makes the notice appear.
    server.setReview(Json{{"items",
                           {Json{{"id", "f1"}, {"text", "Lives in Pune"}, {"category", "profile"}, {"certainty", "confirmed"}},
                            Json{{"id", "f2"}, {"text", "Teaches at a school"}, {"category", "work"}, {"certainty", "inferred"}},
                            Json{{"id", "f3"}, {"text", "Card ends 4242"}, {"category", "other"}, {"certainty", "confirmed"},
                                 {"sensitive", true}}}},
                          {"excludedSecrets", 1}});
  }

  // Searches the whole window, so it also reaches the sheet laid over the page. It returns null
  // until the widget exists, which is why a wait comes before most uses.
  template <class T = QWidget>
  T* find(const QString& name) {
    return window.window.findChild<T*>(name);
  }
  // Runs the event loop while it polls, for at most 5 seconds; without that the replies and the
  // sheet's coroutines couldn't proceed. False means the time ran out.
  bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }
  // Visibility relative to the window: a hidden parent inside it counts, but whether the window
  // itself is on screen doesn't.
  bool shown(const QString& name) {
    auto* w = find(name);
    return w && w->isVisibleTo(&window.window);
  }
  // Waits until the button exists, is enabled and can be seen, as the sheet changes with each
  // step. A failed ASSERT leaves only this helper, and the test itself runs on.
  void click(const QString& name) {
    ASSERT_TRUE(waitFor([&] {
      auto* b = find<QAbstractButton>(name);
      return b && b->isEnabled() && b->isVisibleTo(&window.window);
    })) << name.toStdString();
    find<QAbstractButton>(name)->click();
  }

  // The container's overrides use the backend's address, the tokens and the store, so these have
  // to be declared above it.
  FakeBackend backend;
  DiscoverBackend server;
  std::shared_ptr<ScriptedTokens> tokens = std::make_shared<ScriptedTokens>();
  std::shared_ptr<InMemoryPreferenceStore> store = std::make_shared<InMemoryPreferenceStore>();
  QStringList opened;
  Container container;
  test::OverlayWindow window{QSize(420, 900)};
};

TEST_F(ImportBackendTest, APastedAnswerBecomesASavedReview) {
  auto sheet = std::make_shared<bool>(false);
  // Captures nothing and takes all it needs as parameters, because those are copied into the
  // coroutine's frame while captures would stay in the lambda object. The shared flag stays valid
  // even if the test returns while the sheet is open.
  auto run = [](Container* c, QWidget* page, std::shared_ptr<bool> done) -> QCoro::Task<> {
    co_await showContextImportSheet(page, *c, assistantFor(QStringLiteral("claude")));
    *done = true;
  };
  // Not awaited: the call returns at the first suspension, and the rest runs inside the waits
  // below. The flag turns true only when the sheet has closed.
  run(&container, window.page, sheet);
  // The hand-off: the prompt on the clipboard, the assistant's web app opened, the paste step.
  ASSERT_TRUE(waitFor([&] { return shown("import-status"); }));
  EXPECT_EQ(applicationClipboard()->text(), DiscoverBackend::kPrompt);
  EXPECT_EQ(opened, (QStringList{"https://claude.ai/new"}));
  // The other assistant's answer comes back through the clipboard.
  applicationClipboard()->setText(kAnswer);
  click("import-paste-response");
  ASSERT_TRUE(waitFor([&] { return find<QPlainTextEdit>("import-part-0-text")->toPlainText() == kAnswer; }));
  click("import-continue");
  ASSERT_TRUE(waitFor([&] { return shown("import-fact-f1"); }));
  ASSERT_EQ(server.reviews().size(), 1);
  EXPECT_EQ(server.reviews().first(), (Json{{"source", "claude"}, {"text", kAnswer.toStdString()}}));
  EXPECT_TRUE(test::showsText(&window.window, "1 item containing a login or payment secret excluded."));
  // Nothing is ticked yet, so there is nothing to save.
  EXPECT_FALSE(find<QAbstractButton>("import-save")->isEnabled());
  click("import-select-safe");
  ASSERT_TRUE(waitFor([&] { return find<QCheckBox>("import-tick-f1") && find<QCheckBox>("import-tick-f1")->isChecked(); }));
  EXPECT_FALSE(find<QCheckBox>("import-tick-f3")->isChecked());
  // f2 gets its confirmation first and its tick second; together with f1 that makes the "2
  // selected" waited for below.
  click("import-confirm-f2");
  ASSERT_TRUE(waitFor([&] { return find<QCheckBox>("import-confirm-f2")->isChecked(); }));
  find<QCheckBox>("import-tick-f2")->click();
  ASSERT_TRUE(waitFor([&] { return test::showsText(&window.window, "2 selected"); }));
  click("import-save");
  ASSERT_TRUE(waitFor([&] { return shown("import-saved"); }));
  ASSERT_EQ(server.saves().size(), 1);
  // The body holds the texts of f1 and f2 only: the sensitive f3 was never ticked, so it must not
  // leave the device again.
  EXPECT_EQ(server.saves().first(),
            (Json{{"source", "claude"}, {"facts", {{{"text", "Lives in Pune"}}, {{"text", "Teaches at a school"}}}}}));
  EXPECT_TRUE(test::showsText(&window.window, "2 things saved to What Vemba Knows."));
  EXPECT_FALSE(store->containsKey(QStringLiteral("vemba.import.draft.u1")));
  click("import-done");
  ASSERT_TRUE(waitFor([&] { return *sheet; }));
}

}  // namespace
}  // namespace vemba
