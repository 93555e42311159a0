#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "core/network/api_providers.h"
#include "core/platform/shared_preferences_provider.h"
#include "features/auth/domain/auth_providers.h"
#include "features/connections/presentation/connection_detail_screen.h"
#include "features/connections/presentation/connection_form_screen.h"
#include "features/connections/presentation/connections_notifier.h"
#include "features/contacts/presentation/contact_picker.h"
#include "support/connections_backend.h"
#include "support/fake_backend.h"
#include "support/fake_url_launcher.h"
#include "support/in_memory_preference_store.h"
#include "support/overlay_window.h"
#include "support/scripted_tokens.h"

namespace vemba::connections_test {
namespace {

// The whole road over the real transport: the pages, the notifiers and the API client against a back-end
// on 127.0.0.1 that keeps the records. Real (short) time.
class ConnectionsBackendTest : public ::testing::Test {
protected:
  // The lambdas and values here use the tokens, store and launcher, so those have to be declared
  // before the container. The base URL is read from the back-end, which must exist by then too.
  ConnectionsBackendTest()
      : server(backend),
        container({authTokenProvider.overrideWithValue(tokens),
                   apiBaseUrlProvider.overrideWithValue(backend.url().toString(QUrl::StripTrailingSlash)),
                   sharedPreferencesProvider.overrideWith(
                       [this](Ref&) -> std::shared_ptr<PreferenceStore> { return store; }),
                   currentUidProvider.overrideWith([](Ref&) { return std::optional<QString>(QStringLiteral("u1")); }),
                   handoffUrlLauncherProvider.overrideWithValue(std::static_pointer_cast<UrlLauncher>(launcher)),
                   contactPickerProvider.overrideWithValue(
                       ContactPicker([](QWidget*) -> QCoro::Task<std::optional<PickedContact>> {
                         co_return PickedContact{QStringLiteral("Ravona Devi"), QStringLiteral("+91 98450 12345")};
                       }))}) {
    // The token has to be set before the listen below, which starts the first load of the list.
    tokens->token = QStringLiteral("t-u1");
    keep = container.listen(connectionsProvider, [](const auto&) {});
  }
  ~ConnectionsBackendTest() override {
    // The page is a child of the window but works with the container, so it is deleted by hand
    // while both still exist. The subscription is let go next, ahead of the container it belongs
    // to.
    delete page;
    keep = Subscription();
  }

  template <class T = QWidget>
  T* find(const QString& name) {
    return window.window.findChild<T*>(name);
  }
  // Keeps the event loop running until the condition holds and gives false after five seconds, so
  // network replies can arrive while the test waits.
  bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }
  void click(const QString& name) {
    // Buttons can appear late or be disabled while a request runs, so the click waits until this
    // one exists, is enabled and is shown within the window.
    ASSERT_TRUE(waitFor([&] {
      auto* b = find<QAbstractButton>(name);
      return b && b->isEnabled() && b->isVisibleTo(&window.window);
    })) << name.toStdString();
    find<QAbstractButton>(name)->click();
  }
  template <class S, class... A>
  S* show(A&&... args) {
    // One page at a time: the old one goes first, or a name such as "connection-save" could be
    // found on both.
    delete page;
    auto* screen = new S(container, nullptr, std::forward<A>(args)..., window.page);
    screen->setGeometry(window.page->rect());
    screen->show();
    window.page->show();
    page = screen;
    return screen;
  }
  int requests(const QByteArray& method, const QString& path) { return int(backend.requestsTo(method, path).size()); }

  FakeBackend backend;
  ConnectionsBackend server;
  std::shared_ptr<ScriptedTokens> tokens = std::make_shared<ScriptedTokens>();
  std::shared_ptr<InMemoryPreferenceStore> store = std::make_shared<InMemoryPreferenceStore>();
  std::shared_ptr<FakeUrlLauncher> launcher = std::make_shared<FakeUrlLauncher>();
  test::OverlayWindow window{QSize(430, 900)};
  Container container;
  Subscription keep;
  QWidget* page = nullptr;
};

TEST_F(ConnectionsBackendTest, CreateFromAContactEditHandOffAndDelete) {
  // The first load must be over before anything is created, so that the list seen later can only
  // have grown through the save.
  ASSERT_TRUE(waitFor([&] { return container.read(connectionsProvider).isData(); }));

  // Create from the picked contact.
  show<ConnectionFormScreen>(std::nullopt);
  click("connection-pick-contact");
  // The picker answers through a coroutine, so the boxes may be filled a little after the click.
  ASSERT_TRUE(waitFor([&] { return find<QLineEdit>("connection-phone")->text() == "+91 98450 12345"; }));
  EXPECT_EQ(find<QLineEdit>("connection-name")->text(), "Ravona Devi");
  click("connection-save");
  ASSERT_TRUE(waitFor([&] { return server.ids().size() == 1; }));
  const QString id = server.ids().first();
  EXPECT_EQ(server.connection(id)->value("phone", std::string()), "+91 98450 12345");
  // The server has the record before its reply is handled here, so the app's own list needs a wait
  // of its own.
  ASSERT_TRUE(waitFor([&] { return container.read(connectionsProvider).value()->items.size() == 1; }));

  // Edit: a role, sent with every field of the draft.
  show<ConnectionFormScreen>(std::optional<QString>(id));
  // The form for an existing connection needs its record first, so the role box may not be there
  // at once.
  ASSERT_TRUE(waitFor([&] { return find<QLineEdit>("connection-role") != nullptr; }));
  find<QLineEdit>("connection-role")->setText("Cook");
  click("connection-save");
  ASSERT_TRUE(waitFor([&] { return server.connection(id)->value("role", std::string()) == "Cook"; }));
  // The name was not touched in this edit and must come through it unchanged.
  EXPECT_EQ(server.connection(id)->value("name", std::string()), "Ravona Devi");
  ASSERT_TRUE(waitFor([&] { return container.read(connectionsProvider).value()->items.at(0).draft.role == "Cook"; }));

  // Hand off what the assistant prepared.
  const QString entry = server.addActivity(
      id, Json{{"kind", "handoff"}, {"summary", "Lunch plan"}, {"request", "Dal tomorrow?"}, {"needsAttention", true}});
  // The entry was put on the server before this page opens, so the page's first load already
  // brings it.
  auto* detail = show<ConnectionDetailScreen>(id);
  click("activity-review-" + entry);
  click("handoff-open");
  // The dismissal is the last write of a handoff, so once it has been seen the log entry has been
  // sent as well.
  ASSERT_TRUE(waitFor([&] { return requests("PATCH", "/v1/connections/activity/" + entry) == 1; }));
  ASSERT_EQ(launcher->opened.size(), 1);
  // The question mark is escaped as %3F, as it would otherwise read as part of the address.
  EXPECT_EQ(launcher->opened[0].first.toString(QUrl::FullyEncoded), "https://wa.me/919845012345?text=Dal+tomorrow%3F");
  const QList<Json> history = server.activity(id);
  // Newest first: the log of this handoff, then the prepared entry, now dismissed.
  ASSERT_EQ(history.size(), 2);
  EXPECT_EQ(history[0]["request"], "Dal tomorrow?");
  EXPECT_EQ(history[1]["dismissed"], true);
  // The page loads again and no longer offers the review.
  ASSERT_TRUE(waitFor([&] { return !detail->busy() && requests("GET", "/v1/connections/" + id) >= 2; }));
  // The button goes away with the reload, which may still be drawing when the reply is in.
  ASSERT_TRUE(waitFor([&] { return find("activity-review-" + entry) == nullptr; }));

  // Delete, confirmed.
  click("connection-delete");
  // The delete button only opens the question. The request leaves after this second click.
  click("dialog-action");
  ASSERT_TRUE(waitFor([&] { return server.ids().isEmpty(); }));
  ASSERT_TRUE(waitFor([&] { return container.read(connectionsProvider).value()->items.isEmpty(); }));
  EXPECT_EQ(requests("DELETE", "/v1/connections/" + id), 1);
}

}  // namespace
}  // namespace vemba::connections_test
