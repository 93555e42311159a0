/*
 * Runs the forwarding set-up, its on/off switch, the dialler and the greeting preview through one
 * container whose outer edges are fakes. A test prepares a reply or a fake, reads a provider or
 * calls its notifier, then looks at the new state and at what the fakes recorded. Requests finish
 * later on the Qt event loop, so results must be awaited through finish or loaded before they are
 * checked. A provider that has already loaded must be invalidated before it will see a changed
 * reply.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "core/analytics/analytics_provider.h"
#include "core/network/api_exception.h"
#include "core/network/api_providers.h"
#include "core/platform/shared_preferences_provider.h"
#include "features/auth/data/account_data.h"
#include "features/auth/domain/auth_providers.h"
#include "core/widgets/palette_text.h"
#include "features/calls/data/forward_setup.h"
#include "features/calls/pages/greeting_preview.h"
#include "features/settings/presentation/me_provider.h"
#include "support/calls_backend.h"
#include "support/fake_backend.h"
#include "support/fake_url_launcher.h"
#include "support/in_memory_preference_store.h"
#include "support/recording_analytics.h"
#include "support/scripted_tokens.h"
#include "support/task_outcome.h"

namespace vemba {
namespace {

// The set-up and the switch over the real transport: the app's client against a back-end on 127.0.0.1,
// signed in as the user the test names.
class ForwardSetupTest : public ::testing::Test {
protected:
  // The user id is overridden with a function and the others with fixed values, because the id is
  // the one that changes during a test. The function reads uid again whenever the provider is
  // recomputed.
  ForwardSetupTest()
      : calls(backend),
        container({authTokenProvider.overrideWithValue(std::shared_ptr<AuthTokenProvider>(std::make_shared<ScriptedTokens>())),
                   apiBaseUrlProvider.overrideWithValue(backend.url().toString(QUrl::StripTrailingSlash)),
                   sharedPreferencesProvider.overrideWithValue(std::shared_ptr<PreferenceStore>(store)),
                   analyticsProvider.overrideWithValue(std::shared_ptr<Analytics>(analytics)),
                   urlLauncherProvider.overrideWithValue(std::shared_ptr<UrlLauncher>(launcher)),
                   currentUidProvider.overrideWith([this](Ref&) { return uid; })}) {}

  // Runs the event loop until the task ends or five seconds pass. The outcome holds either a value
  // or an error, so a test can examine a failed save without catching anything. A timeout is
  // reported as a failure, but the unfinished outcome is still returned.
  template <class T>
  auto finish(QCoro::Task<T> task) {
    auto out = testing::start(std::move(task));
    EXPECT_TRUE(QTest::qWaitFor([&] { return out->done; }, 5000));
    return out;
  }
  // Listening comes before waiting, and the subscription is stored so that the provider stays in
  // use for the rest of the test. The result may be an error as well as a value, since waiting
  // stops as soon as loading does.
  AsyncValue<ForwardSetup> loaded() {
    keep.push_back(container.listen(forwardSetupProvider, [](const auto&) {}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !container.read(forwardSetupProvider).isLoading(); }, 5000));
    return container.read(forwardSetupProvider);
  }
  // Setting uid alone would go unnoticed. Invalidating marks the provider as stale, and the flush
  // lets what depends on it catch up before the next read.
  void become(const char* user) {
    uid = QString::fromLatin1(user);
    container.invalidate(currentUidProvider);
    container.flush();
  }
  // Names come in the order they were recorded, repeats included, so comparing the whole list also
  // catches an event sent twice.
  QStringList events() const {
    QStringList names;
    for (const auto& c : analytics->calls) names << c.name;
    return names;
  }

  // The order of these members matters. The container is built from the fakes above it and is
  // destroyed before them, and the subscriptions in keep go before the container they listen to.
  FakeBackend backend;
  CallsBackend calls;
  std::shared_ptr<InMemoryPreferenceStore> store = std::make_shared<InMemoryPreferenceStore>();
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::shared_ptr<FakeUrlLauncher> launcher = std::make_shared<FakeUrlLauncher>();
  std::optional<QString> uid = QStringLiteral("u1");
  Container container;
  std::vector<Subscription> keep;
};

TEST_F(ForwardSetupTest, ReadsTheSetUpAndANotFoundAsNone) {
  // No inbound number has been set on the back-end yet, and that must read as an empty set-up, not
  // as an error.
  EXPECT_EQ(*loaded().value(), ForwardSetup());

  calls.setInbound(Json{{"line", "+91 80 4718 2290"}, {"suggested", "98765 43210"}, {"ringSeconds", 12.9},
                        {"lastAnswered", {{"caller", "Ravi"}}}});
  // Without this the next read would return the empty set-up from before.
  container.invalidate(forwardSetupProvider);
  const ForwardSetup setup = *loaded().value();
  EXPECT_EQ(setup.line, QStringLiteral("+91 80 4718 2290"));
  EXPECT_EQ(setup.ringSeconds, 12);
  ASSERT_TRUE(setup.lastAnswered);
  // The reply names a caller but no time, so the time falls back to 0.
  EXPECT_EQ(setup.lastAnswered->at.toMSecsSinceEpoch(), 0);

  // Unlike a number that is not found, a 503 has to stay an error, or an outage would look like a
  // user who has set nothing up.
  backend.on("GET", "/v1/calls/inbound/number", BackendReply::json(Json{{"error", {{"message", "Down for a moment."}}}}, 503));
  container.invalidate(forwardSetupProvider);
  const AsyncValue<ForwardSetup> failed = loaded();
  ASSERT_TRUE(failed.hasError());
}

TEST_F(ForwardSetupTest, SavingTheNumberKeepsTheLineAndDropsTheSuggestion) {
  calls.setInbound(Json{{"line", "+91 80 4718 2290"}, {"suggested", "9876543210"}, {"ringSeconds", 25}});
  // Loaded first, so that there is a state for the refused save to leave alone and for the
  // accepted one to build on.
  loaded();
  auto notifier = container.read(forwardSetupProvider.notifier());
  // A refusal must surface as the task's error, keep the suggestion and record no event.
  calls.refuseNumber(409);
  auto refused = finish(notifier->save(QStringLiteral("9876543210")));
  ASSERT_TRUE(refused->error);
  EXPECT_EQ(container.read(forwardSetupProvider).value()->suggested, QStringLiteral("9876543210")) << "a failure changes nothing";
  EXPECT_FALSE(events().contains("call_forward_number_saved"));

  calls.clearNumberRefusal();
  auto saved = finish(notifier->save(QStringLiteral("+919876543210")));
  ASSERT_FALSE(saved->error);
  // The request carries the phone alone. The line and ring time checked below therefore survive
  // from the state loaded earlier.
  EXPECT_EQ(calls.savedNumbers().last(), (Json{{"phone", "+919876543210"}}));
  const ForwardSetup now = *container.read(forwardSetupProvider).value();
  EXPECT_EQ(now.phone, QStringLiteral("+919876543210"));
  EXPECT_FALSE(now.suggested);
  EXPECT_EQ(now.line, QStringLiteral("+91 80 4718 2290"));
  EXPECT_EQ(now.ringSeconds, 25);
  // One event after two attempts: the refused save added none.
  EXPECT_EQ(events(), QStringList{"call_forward_number_saved"});
}

TEST_F(ForwardSetupTest, TheSwitchBelongsToOneUserAndLeavesWithThem) {
  keep.push_back(container.listen(forwardingOnProvider, [](const auto&) {}));
  // No value means the user has not chosen yet, which is different from having switched it off.
  EXPECT_EQ(container.read(forwardingOnProvider), std::nullopt);
  container.read(forwardingOnProvider.notifier())->set(true);
  // Gives the event loop a turn, so the write to the store is done before it is checked.
  QTest::qWait(0);
  EXPECT_EQ(store->getBool(QStringLiteral("vemba.forwardingOn.u1")), true);
  // The user id is part of the key. Under a shared key the next user would inherit this choice.
  EXPECT_FALSE(store->containsKey(QStringLiteral("vemba.forwardingOn")));

  become("u2");
  EXPECT_EQ(container.read(forwardingOnProvider), std::nullopt) << "another user on this machine";
  become("u1");
  // Coming back finds the earlier choice, so changing user must not erase it; forgetting the
  // account does.
  EXPECT_EQ(container.read(forwardingOnProvider), true);

  AccountData data(store);
  finish(data.forget(QStringLiteral("u1")));
  EXPECT_FALSE(store->containsKey(QStringLiteral("vemba.forwardingOn.u1"))) << "signing out forgets it";
}

TEST_F(ForwardSetupTest, TheDesktopDiallerNeedsATelHandler) {
  std::shared_ptr<ForwardDialer> dialer = container.read(forwardDialerProvider);
  // The launcher can open something, just not tel links, so the dialler has to ask about that very
  // scheme.
  launcher->openable = {QStringLiteral("upi")};
  EXPECT_FALSE(finish(dialer->canDial())->value.value());
  EXPECT_EQ(finish(dialer->dial(QStringLiteral("##002#")))->value, DialResult::unsupported);
  EXPECT_TRUE(launcher->opened.isEmpty());

  launcher->openable = {QStringLiteral("tel")};
  EXPECT_TRUE(finish(dialer->canDial())->value.value());
  EXPECT_EQ(finish(dialer->dial(QStringLiteral("**61*08047182290**25#")))->value, DialResult::tried);
  ASSERT_EQ(launcher->opened.size(), 1);
  // The closing # must be written as %23. Left bare it would begin the fragment of the link, and
  // the code would lose its last character. The stars may stay as they are.
  EXPECT_EQ(launcher->opened[0].first.toString(QUrl::FullyEncoded), QStringLiteral("tel:**61*08047182290**25%23"));
  EXPECT_EQ(launcher->opened[0].second, LaunchMode::externalNonBrowserApplication);

  auto own = finish(container.read(ownNumberProvider)->read());
  // There are two layers here: the outer value says the read finished, the inner one whether a
  // number was found.
  ASSERT_TRUE(own->value);
  EXPECT_FALSE(*own->value) << "a desktop knows no number of its own";
}

TEST_F(ForwardSetupTest, TheGreetingNamesTheAccountByItsFirstName) {
  struct Case {
    Json name;
    const char* greeting;
    int notes;
  };
  const Case cases[] = {
      {"Asha  Rao", "“Hi, this is Asha's Vemba assistant. Asha can't pick up right now…”", 0},
      {"   ", "“Hi, this is your friend's Vemba assistant…”", 1},
  };
  for (const Case& c : cases) {
    // The reply has to be in place before meProvider is invalidated, or the case could load the
    // name from the one before.
    backend.on("GET", "/v1/me", BackendReply::json(Json{{"id", "u1"}, {"name", c.name}}));
    container.invalidate(meProvider);
    GreetingPreview preview(container, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !container.read(meProvider).isLoading(); }, 5000));
    // The provider has finished, but the preview still needs a turn of the event loop to take in
    // the new name.
    QTest::qWait(0);
    EXPECT_EQ(preview.findChild<PaletteText*>("greeting-text")->text(), QString::fromUtf8(c.greeting));
    EXPECT_EQ(preview.findChildren<PaletteText*>("greeting-note").size(), c.notes);
    preview.setPhoneSaved(false);
    // Widgets dropped with deleteLater stay children until this event is handled, so without it a
    // replaced note could still be counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The two reasons for a note add up: a blank name shows one and then two, a known name none
    // and then one.
    EXPECT_EQ(preview.findChildren<PaletteText*>("greeting-note").size(), c.notes + 1) << "the number is not saved";
  }
}

}  // namespace
}  // namespace vemba
