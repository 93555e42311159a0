#include <QString>

#include <deque>

#include <gtest/gtest.h>

#include "core/async/async.h"
#include "core/container/container.h"
#include "support/fake_clock.h"

namespace vemba {
namespace {

using namespace Qt::StringLiterals;

// Replies handed out by the test, one per fetch, in any order.
class UserApi {
public:
  QCoro::Task<QString> fetch(QString uid) {
    uids_.push_back(uid);
    calls_.emplace_back();
    return calls_.back().future().task();
  }
  void reply(size_t call) { calls_.at(call).complete(uids_.at(call) + u"'s data"_s); }
  size_t calls() const { return calls_.size(); }

private:
  std::deque<QString> uids_;
  std::deque<Completer<QString>> calls_;
};

UserApi* userApi = nullptr;

inline const auto uidProvider = StateProvider<QString>("uidProvider", [](Ref&) { return u"alice"_s; });

// Its state belongs to the signed-in user: a change of user builds it again.
class AccountNotifier : public AsyncNotifier<QString> {
public:
  QCoro::Task<QString> build() override { return userApi->fetch(ref().watch(uidProvider)); }

  // A refresh whose reply may come after the user changed.
  QCoro::Task<> refresh() {
    auto build = buildGuard();
    const QString data = co_await userApi->fetch(ref().read(uidProvider));
    setState(AsyncValue<QString>::data(data), build);
  }
  // The same with the early return of the documented example.
  QCoro::Task<> reload() {
    auto alive = buildGuard();
    const QString data = co_await userApi->fetch(ref().read(uidProvider));
    if (!alive) co_return;
    setState(AsyncValue<QString>::data(data));
  }
};

inline const auto accountProvider = NotifierProvider<AccountNotifier>("accountProvider");

class BuildGuardTest : public ::testing::Test {
protected:
  void SetUp() override { userApi = &backend; }
  void TearDown() override { userApi = nullptr; }

  FakeClock clock;
  UserApi backend;
  Container container;
};

// A refresh started for alice whose reply lands after the switch to bob must not become bob's state.
TEST_F(BuildGuardTest, ALateReplyForThePreviousUserIsDropped) {
  using Refresh = QCoro::Task<> (AccountNotifier::*)();
  const std::pair<const char*, Refresh> cases[] = {{"guarded setState", &AccountNotifier::refresh},
                                                   {"early return", &AccountNotifier::reload}};
  for (const auto& [name, start] : cases) {
    SCOPED_TRACE(name);
    Container c;
    UserApi server;
    userApi = &server;
    auto sub = c.listen(accountProvider, [](const AsyncValue<QString>&) {});
    server.reply(0);
    clock.flush();
    ASSERT_EQ(c.read(accountProvider).value(), u"alice's data"_s);

    auto notifier = c.read(accountProvider.notifier());
    auto refreshing = ((*notifier).*start)();  // call 1, for alice
    c.read(uidProvider.notifier())->setState(u"bob"_s);
    clock.flush();  // rebuilt: call 2, for bob
    ASSERT_EQ(server.calls(), 3u);

    server.reply(1);  // alice's late reply
    clock.flush();
    // Still bob's build loading (showing the previous value meanwhile), not alice's reply as data.
    EXPECT_TRUE(c.read(accountProvider).isLoading());

    server.reply(2);
    clock.flush();
    EXPECT_EQ(c.read(accountProvider).value(), u"bob's data"_s);
  }
  userApi = &backend;
}

Lifetime::Guard guard;
AbortSignal signal;
int probeBuilds = 0;
inline const auto probe = Provider<int>("probe", [](Ref& ref) {
                            guard = ref.buildGuard();
                            signal = ref.abortSignal();
                            return ++probeBuilds;
                          }).autoDispose();

TEST_F(BuildGuardTest, GuardAndSignalEndAtRebuildAndAtDisposal) {
  auto sub = container.listen(probe, [](int) {});
  auto first = guard;
  auto firstSignal = signal;
  EXPECT_TRUE(first);
  EXPECT_FALSE(firstSignal.aborted());

  container.invalidate(probe);
  container.flush();
  EXPECT_FALSE(first) << "a rebuild ends the previous build's guard";
  EXPECT_TRUE(firstSignal.aborted()) << "and aborts its signal";
  auto second = guard;
  auto secondSignal = signal;
  EXPECT_TRUE(second);

  sub.close();
  container.flush();  // auto-disposed
  EXPECT_FALSE(container.exists(probe));
  EXPECT_FALSE(second);
  EXPECT_TRUE(secondSignal.aborted());
  guard = {};
  signal = {};
}

Ref kept;
inline const auto holder = Provider<int>("holder", [](Ref& ref) {
                             kept = ref;
                             return 1;
                           }).autoDispose();

TEST_F(BuildGuardTest, DisposedRefHandsOutEndedGuardsAndAbortedSignals) {
  {
    auto sub = container.listen(holder, [](int) {});
  }
  container.flush();
  ASSERT_FALSE(container.exists(holder));
  EXPECT_FALSE(kept.buildGuard());
  EXPECT_TRUE(kept.abortSignal().aborted());
  kept = Ref();
}

}  // namespace
}  // namespace vemba
