/*
 * Drives asynchronous entries through loading, data, failure, reload and disposal, with a back-end
 * that answers only when the test tells it to. A build awaits fetch() through the global api
 * pointer, the test settles that call by its number, and clock.flush() runs the work this queued
 * before the container is read again. Calls are numbered from 0 in the order in which builds reach
 * fetch(), so a test has to know how many builds have started before it replies. The provider
 * constants are shared between tests, while the state built from them lives in each Container.
 */
#include <QString>

#include <deque>
#include <stdexcept>

#include <gtest/gtest.h>

#include "core/async/async.h"
#include "core/container/container.h"
#include "support/fake_clock.h"

namespace vemba {
namespace {

using namespace Qt::StringLiterals;

// A back-end whose replies the test hands out one by one.
class ScriptedApi {
public:
  // Adds a completer at the back of the queue and returns its task, which stays pending until
  // reply() or fail() settles it. The index in the queue is the call number that both of them
  // take.
  QCoro::Task<QString> fetch() {
    calls_.emplace_back();
    return calls_.back().future().task();
  }
  // at() throws when no build has fetched that often yet, so a wrong call number shows up as an
  // exception.
  void reply(size_t call, const QString& value) { calls_.at(call).complete(value); }
  // The message travels as a std::runtime_error, the type that errorAs() and the catch clause
  // further down look for.
  void fail(size_t call, const QString& message) {
    calls_.at(call).completeError(std::runtime_error(message.toStdString()));
  }
  size_t calls() const { return calls_.size(); }

private:
  // A deque leaves existing elements in place when one is added at the back, so a pending
  // completer does not move when another build fetches.
  std::deque<Completer<QString>> calls_;
};

// The provider constants exist before any fixture does, so builders reach the current back-end
// through this pointer. It is null between tests.
ScriptedApi* api = nullptr;

class ProfileNotifier : public AsyncNotifier<QString> {
public:
  // Counts on entry, before the first suspension, so a build whose result is dropped later counts
  // too. The upper-casing marks values that came through here: a reply of "ada" is read as "ADA",
  // while rename() stores its text unchanged.
  QCoro::Task<QString> build() override {
    ++builds;
    const QString name = co_await api->fetch();
    co_return name.toUpper();
  }
  // An optimistic change that a failed request takes back.
  void rename(const QString& name) { setState(AsyncValue<QString>::data(name)); }
  // Belongs to the notifier instance, which is kept across rebuilds, so it adds up over the builds
  // of one entry.
  int builds = 0;
};

// Not auto-disposed, so tests may flush without a listener and still find the entry and its state.
inline const auto profileProvider = NotifierProvider<ProfileNotifier>("profileProvider");
// The same notifier in an entry that goes away at a flush when nobody listens to it.
inline const auto shortLivedProfileProvider =
    NotifierProvider<ProfileNotifier>("shortLivedProfileProvider").autoDispose();

// Members are destroyed in reverse order: the container goes before the back-end and the clock
// that its entries work with.
class AsyncEntryTest : public ::testing::Test {
protected:
  void SetUp() override { api = &backend; }
  void TearDown() override { api = nullptr; }

  FakeClock clock;
  ScriptedApi backend;
  Container container;
  std::vector<AsyncValue<QString>> heard;
  // The caller must hold on to the returned Subscription, because the listening ends with it.
  // Everything recorded in a test lands in the same list.
  Subscription record(const auto& entry) {
    return container.listen(entry, [this](const AsyncValue<QString>& next) { heard.push_back(next); });
  }
};

TEST(AsyncValueTest, PredicatesOfEachState) {
  const auto failure = std::make_exception_ptr(std::runtime_error("down"));
  struct Case {
    const char* name;
    AsyncValue<int> value;
    bool loading, refreshing, hasValue, hasError;
    int valueOr;
  };
  // A previous value turns plain loading into refreshing and lets an error hold a value as well.
  // No case stores -1, so that number can stand for "no value" in the last column.
  const std::vector<Case> cases = {
      {"loading", AsyncValue<int>::loading(), true, false, false, false, -1},
      {"loading with the previous value", AsyncValue<int>::loading(4), true, true, true, false, 4},
      {"data", AsyncValue<int>::data(5), false, false, true, false, 5},
      {"error", AsyncValue<int>::error(failure), false, false, false, true, -1},
      {"error with the previous value", AsyncValue<int>::error(failure, 6), false, false, true, true, 6},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    EXPECT_EQ(tc.value.isLoading(), tc.loading);
    EXPECT_EQ(tc.value.isRefreshing(), tc.refreshing);
    EXPECT_EQ(tc.value.hasValue(), tc.hasValue);
    EXPECT_EQ(tc.value.hasError(), tc.hasError);
    EXPECT_EQ(tc.value.valueOr(-1), tc.valueOr);
    // withPrevious() fills a gap but does not replace a value: loading() takes the 9, while
    // error(failure, 6) stays at 6.
    EXPECT_EQ(tc.value.withPrevious(AsyncValue<int>::data(9)).valueOr(-1), tc.valueOr == -1 ? 9 : tc.valueOr);
  }
  // With an error and no value the stored exception itself is thrown; a loading state has none to
  // throw, so it raises StateError.
  EXPECT_THROW(AsyncValue<int>::error(failure).requireValue(), std::runtime_error);
  EXPECT_THROW(AsyncValue<int>::loading().requireValue(), StateError);
  EXPECT_EQ(AsyncValue<int>::data(1), AsyncValue<int>::data(1));
  // Both sides hold 1, so the difference comes from the state alone.
  EXPECT_NE(AsyncValue<int>::data(1), AsyncValue<int>::loading(1));
}

TEST_F(AsyncEntryTest, LoadsThenHoldsData) {
  auto sub = record(profileProvider);
  EXPECT_TRUE(container.read(profileProvider).isLoading());
  EXPECT_FALSE(container.read(profileProvider).hasValue());
  backend.reply(0, u"ada"_s);
  clock.flush();
  const auto state = container.read(profileProvider);
  EXPECT_TRUE(state.isData());
  EXPECT_EQ(state.value(), u"ADA"_s);
  // The loading state was already there when the listener was added, so only the data counts as a
  // change.
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].value(), u"ADA"_s);
}

TEST_F(AsyncEntryTest, KeepsThePreviousValueWhileReloadingAndAfterAFailedReload) {
  auto sub = record(profileProvider);
  container.read(profileProvider);
  backend.reply(0, u"ada"_s);
  clock.flush();

  // The subscription keeps the entry watched, so the flush builds it again without a read and call
  // 1 is pending.
  container.invalidate(profileProvider);
  clock.flush();
  auto reloading = container.read(profileProvider);
  EXPECT_TRUE(reloading.isLoading());
  EXPECT_TRUE(reloading.isRefreshing()) << "loading with the previous value";
  EXPECT_EQ(reloading.value(), u"ADA"_s);

  backend.fail(1, u"offline"_s);
  clock.flush();
  auto failed = container.read(profileProvider);
  EXPECT_TRUE(failed.hasError());
  EXPECT_TRUE(failed.hasValue());
  EXPECT_EQ(failed.value(), u"ADA"_s);
  EXPECT_EQ(failed.errorMessage(), "offline");
  // The lookup goes by exception type: std::logic_error is no base of std::runtime_error, so it
  // gives null.
  ASSERT_NE(failed.errorAs<std::runtime_error>(), nullptr);
  EXPECT_EQ(failed.errorAs<std::logic_error>(), nullptr);

  // The value now passes through a failure as well: data, then error with "ADA", then loading with
  // "ADA".
  container.invalidate(profileProvider);
  clock.flush();
  EXPECT_EQ(container.read(profileProvider).value(), u"ADA"_s) << "still carried by the next reload";
  backend.reply(2, u"grace"_s);
  clock.flush();
  EXPECT_EQ(container.read(profileProvider).value(), u"GRACE"_s);
  EXPECT_TRUE(container.read(profileProvider).isData());
}

TEST_F(AsyncEntryTest, ResultOfASupersededBuildIsDropped) {
  auto sub = record(profileProvider);
  container.read(profileProvider);
  // Call 0 is still unanswered here, so the flush starts a second build while the first coroutine
  // is suspended.
  container.invalidate(profileProvider);
  clock.flush();
  ASSERT_EQ(backend.calls(), 2u);
  backend.reply(1, u"new"_s);
  clock.flush();
  // The older reply comes last on purpose. If results were taken in order of arrival, "OLD" would
  // replace "NEW".
  backend.reply(0, u"old"_s);
  clock.flush();
  EXPECT_EQ(container.read(profileProvider).value(), u"NEW"_s);
  EXPECT_EQ(container.read(profileProvider.notifier())->builds, 2);
}

TEST_F(AsyncEntryTest, AListenerMayStartTheBuildOverFromTheLoadingState) {
  container.read(profileProvider);
  backend.reply(0, u"first"_s);
  clock.flush();
  bool restarted = false;
  auto sub = container.listen(profileProvider, [&](const AsyncValue<QString>& next) {
    // The flag limits the restart to the first loading state that is heard; later states pass
    // through untouched.
    if (restarted || !next.isLoading()) return;
    restarted = true;
    container.refresh(profileProvider);  // inside the publication of the loading state
  });
  container.refresh(profileProvider);
  EXPECT_TRUE(restarted);
  // One call from the first read and one from each of the two refreshes.
  ASSERT_EQ(backend.calls(), 3u);
  backend.reply(1, u"stale"_s);
  clock.flush();
  // Call 1 belonged to the build that was replaced, so its reply changes nothing and "FIRST" is
  // still shown as the previous value.
  EXPECT_TRUE(container.read(profileProvider).isRefreshing());
  backend.reply(2, u"fresh"_s);
  clock.flush();
  EXPECT_EQ(container.read(profileProvider).value(), u"FRESH"_s);
}

TEST_F(AsyncEntryTest, DisposedWhileLoadingDropsTheResult) {
  // Read without a listener, so the flush disposes the entry while call 0 is pending.
  container.read(shortLivedProfileProvider);
  clock.flush();
  EXPECT_FALSE(container.exists(shortLivedProfileProvider));
  backend.reply(0, u"late"_s);  // the notifier's coroutine finishes on a notifier that was let go
  clock.flush();
  EXPECT_FALSE(container.exists(shortLivedProfileProvider));
}

TEST_F(AsyncEntryTest, ManualStateAndFuture) {
  container.read(profileProvider);
  std::optional<QString> settled;
  // The container and the result are passed as parameters, because a coroutine lambda's captures
  // live in the lambda object and not in the coroutine frame. Both must outlive the task.
  auto waiting = [](Container& c, std::optional<QString>& out) -> QCoro::Task<> {
    out = co_await c.future(profileProvider);
  };
  auto task = waiting(container, settled);
  clock.flush();
  EXPECT_FALSE(settled);
  backend.reply(0, u"ada"_s);
  clock.flush();
  EXPECT_EQ(settled, u"ADA"_s);

  // A state set by hand can be read at once, without a flush.
  container.read(profileProvider.notifier())->rename(u"Ada L."_s);
  EXPECT_EQ(container.read(profileProvider).value(), u"Ada L."_s);
}

TEST_F(AsyncEntryTest, FutureAfterInvalidateAwaitsTheNewBuild) {
  container.read(profileProvider);
  backend.reply(0, u"old"_s);
  clock.flush();
  std::optional<QString> settled;
  auto refresh = [](Container& c, std::optional<QString>& out) -> QCoro::Task<> {
    // The old build has already finished with "OLD". The future is asked for before any flush, and
    // it must still wait for the build that the invalidation calls for.
    c.invalidate(profileProvider);
    out = co_await c.future(profileProvider);
  };
  auto task = refresh(container, settled);
  clock.flush();
  EXPECT_FALSE(settled);
  container.invalidate(profileProvider);  // invalidated again while nobody watches it
  clock.flush();
  ASSERT_EQ(backend.calls(), 3u);
  // Both replies are in before the flush. The future began waiting during call 1 but settles with
  // call 2, the build that is current.
  backend.reply(1, u"dropped"_s);
  backend.reply(2, u"new"_s);
  clock.flush();
  EXPECT_EQ(settled, u"NEW"_s);
}

TEST_F(AsyncEntryTest, FutureRethrowsAFailedBuild) {
  container.read(profileProvider);
  bool threw = false;
  auto waiting = [](Container& c, bool& out) -> QCoro::Task<> {
    try {
      // The build's exception comes out of this co_await, so the coroutine has to catch it here
      // and report through its parameter.
      co_await c.future(profileProvider);
    } catch (const std::runtime_error&) {
      out = true;
    }
  };
  auto task = waiting(container, threw);
  backend.fail(0, u"boom"_s);
  clock.flush();
  EXPECT_TRUE(threw);
}

TEST_F(AsyncEntryTest, AsyncProviderFamilyCoroutineUsesRefAndKeyAcrossAwait) {
  static const auto prefix = Provider<QString>("prefixProvider", [](Ref&) { return u"#"_s; });
  // The builder uses ref and id after its co_await, so both references must stay valid while the
  // build is suspended.
  static const auto detail = AsyncProvider<QString>::family<QString>(
      "connectionDetailProvider", [](Ref& ref, const QString& id) -> QCoro::Task<QString> {
        const QString name = co_await api->fetch();
        co_return ref.read(prefix) + id + ":" + name;
      });
  auto a = record(detail(u"a"_s));
  auto b = record(detail(u"b"_s));
  // Listening made member a call 0 and member b call 1. The replies arrive the other way round,
  // and each must still reach its own key.
  backend.reply(1, u"two"_s);
  backend.reply(0, u"one"_s);
  clock.flush();
  EXPECT_EQ(container.read(detail(u"a"_s)).value(), u"#a:one"_s);
  EXPECT_EQ(container.read(detail(u"b"_s)).value(), u"#b:two"_s);
}

struct ForwardSetup {
  QString phone;
  // Needed to compare the awaited optional with the expected value.
  bool operator==(const ForwardSetup&) const = default;
};

TEST_F(AsyncEntryTest, AsyncOverrideWithValueIsDataAtOnce) {
  // This builder would fetch, so the count of 0 calls at the end shows that the override took its
  // place.
  static const auto setup = AsyncProvider<ForwardSetup>(
      "forwardSetupProvider", [](Ref&) -> QCoro::Task<ForwardSetup> { co_return ForwardSetup{co_await api->fetch()}; });
  Container withSetup({setup.overrideWithValue(ForwardSetup{u"+4930"_s})});
  std::optional<ForwardSetup> awaited;
  auto waiting = [](Container& c, std::optional<ForwardSetup>& out) -> QCoro::Task<> {
    out = co_await c.future(setup);
  };
  auto task = waiting(withSetup, awaited);
  clock.flush();
  EXPECT_EQ(awaited, ForwardSetup{u"+4930"_s});

  static const auto version = AsyncProvider<QString>(
      "appVersionProvider", [](Ref&) -> QCoro::Task<QString> { co_return co_await api->fetch(); });
  Container c({version.overrideWithValue(u"1.2.3"_s)});
  EXPECT_TRUE(c.read(version).isData());
  EXPECT_EQ(c.read(version).value(), u"1.2.3"_s);
  EXPECT_EQ(backend.calls(), 0u);
}

TEST_F(AsyncEntryTest, DependentRebuildKeepsLoadingWithPreviousValue) {
  static const auto uid = StateProvider<QString>("currentUidProvider", [](Ref&) { return u"u1"_s; });
  static const auto me = AsyncProvider<QString>("meProvider", [](Ref& ref) -> QCoro::Task<QString> {
    // Watched before the await and kept in a local, so the result names the user this build
    // started with.
    const QString who = ref.watch(uid);
    const QString name = co_await api->fetch();
    co_return who + "=" + name;
  });
  auto sub = record(me);
  backend.reply(0, u"ada"_s);
  clock.flush();
  container.read(uid.notifier())->setState(u"u2"_s);
  clock.flush();
  EXPECT_TRUE(container.read(me).isRefreshing());
  // Until call 1 is answered, the result for the previous user stays visible as the previous
  // value.
  EXPECT_EQ(container.read(me).value(), u"u1=ada"_s);
  backend.reply(1, u"bob"_s);
  clock.flush();
  EXPECT_EQ(container.read(me).value(), u"u2=bob"_s);
}

TEST_F(AsyncEntryTest, StreamEntryFollowsItsBroadcast) {
  // The builder captures nothing and sits in a static provider, so it finds the test's local
  // stream through this pointer. It must be set before the first listen and cleared before the
  // stream goes.
  static Broadcast<bool>* source = nullptr;
  static int listens = 0;
  static const auto key = StateProvider<QString>("flagKeyProvider", [](Ref&) { return u"discover"_s; });
  static const auto remoteFlag = StreamProvider<bool>("remoteFlagProvider", [](Ref& ref) {
                                   // A change of key runs the builder again, which listens to the
                                   // stream anew and raises the count to 2.
                                   ref.watch(key);
                                   ++listens;
                                   // Returns a copy. Values added to updates still reach the
                                   // entry, so copies share one stream.
                                   return *source;
                                 }).autoDispose();
  Broadcast<bool> updates;
  source = &updates;
  listens = 0;
  std::vector<AsyncValue<bool>> flags;
  {
    auto sub = container.listen(remoteFlag, [&](const AsyncValue<bool>& next) { flags.push_back(next); });
    EXPECT_TRUE(container.read(remoteFlag).isLoading());
    updates.add(true);
    clock.flush();
    EXPECT_EQ(container.read(remoteFlag).value(), true);
    // After true, the first false is a change and the second is not: two values heard in all.
    updates.add(false);
    updates.add(false);
    clock.flush();
    EXPECT_EQ(flags.size(), 2u) << "an equal value is not a change";

    container.read(key.notifier())->setState(u"other"_s);
    clock.flush();
    EXPECT_EQ(listens, 2);
    EXPECT_TRUE(container.read(remoteFlag).isRefreshing());
    updates.add(true);
    clock.flush();
    EXPECT_EQ(container.read(remoteFlag).value(), true);
    EXPECT_TRUE(updates.hasListeners());
  }
  clock.flush();
  EXPECT_FALSE(container.exists(remoteFlag));
  EXPECT_FALSE(updates.hasListeners()) << "disposal lets go of the stream";
  // Nobody listens now; a late value must not bring the entry back or reach it.
  updates.add(true);
  clock.flush();

  // A stream entry is overridden with a whole AsyncValue, which could just as well be a loading or
  // error state.
  Container fixed({remoteFlag.overrideWithValue(AsyncValue<bool>::data(false))});
  EXPECT_EQ(fixed.read(remoteFlag).value(), false);
  source = nullptr;
}

TEST_F(AsyncEntryTest, StreamFamilyMemberGetsItsKeyAndAFirstValueAddedInAMicrotask) {
  static const auto flag = StreamProvider<bool>::family<QString>("remoteFlagProvider", [](Ref&, const QString& key) {
    Broadcast<bool> stream;
    const bool value = key == "discover_button_enabled";
    // Adding in a microtask lets the builder return first, so the entry can listen before the
    // value arrives. The captured copy keeps the stream usable after the local is gone.
    Scheduler::microtask([stream, value]() mutable { stream.add(value); });
    return stream;
  });
  auto on = container.listen(flag(u"discover_button_enabled"_s), [](const AsyncValue<bool>&) {});
  auto off = container.listen(flag(u"other"_s), [](const AsyncValue<bool>&) {});
  EXPECT_TRUE(container.read(flag(u"other"_s)).isLoading());
  clock.flush();
  EXPECT_EQ(container.read(flag(u"discover_button_enabled"_s)).value(), true);
  EXPECT_EQ(container.read(flag(u"other"_s)).value(), false);
}

}  // namespace
}  // namespace vemba
