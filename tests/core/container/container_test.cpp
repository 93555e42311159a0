/*
 * Pins down the rules for synchronous entries: built on first read, kept per container, built
 * again when something they watch changes, and disposed when released. The tests make providers
 * whose builders count their runs, read or listen through a Container, and change state through a
 * notifier. Direct listeners hear such a change at once, while dependent entries are only marked
 * and wait for the next read or for endTurn(), which also carries out auto-disposal. What a test
 * expects therefore depends on where its endTurn() calls stand.
 */
#include "core/container/container.h"

#include <QDate>

#include <gtest/gtest.h>

#include "core/async/scheduler.h"
#include "support/turns.h"

namespace vemba {
namespace {

using test::endTurn;

using namespace Qt::StringLiterals;

// Ends the current turn: runs what the container deferred to it.
struct Counters {
  // Builders and onDispose callbacks capture these counters by reference. Declare them before the
  // Container, because its destruction still runs the callbacks.
  int builds = 0;
  int disposals = 0;
};

TEST(ContainerTest, ProviderIsBuiltLazilyOnceAndShared) {
  Counters n;
  const auto greeting = Provider<QString>("greetingProvider", [&](Ref&) {
    ++n.builds;
    return QStringLiteral("hello");
  });
  Container c;
  // Creating the container alone builds nothing; the first read does, and the second takes the
  // stored value.
  EXPECT_EQ(n.builds, 0);
  EXPECT_EQ(c.read(greeting), "hello");
  EXPECT_EQ(c.read(greeting), "hello");
  EXPECT_EQ(n.builds, 1);

  // The provider only describes the entry. The value lives in the container, so a second container
  // runs the same builder again.
  Container other;
  EXPECT_EQ(other.read(greeting), "hello");
  EXPECT_EQ(n.builds, 2) << "each container holds its own entries";
}

TEST(ContainerTest, ExistsNeverCreates) {
  Counters n;
  const auto plain = Provider<int>("plainProvider", [&](Ref&) { return ++n.builds; });
  const auto family =
      Provider<int>::family<QString>("familyProvider", [&](Ref&, const QString&) { return ++n.builds; });
  Container c;
  EXPECT_FALSE(c.exists(plain));
  EXPECT_FALSE(c.exists(family(u"a"_s)));
  // Asked twice, because an exists() that created the entry would answer true the second time.
  EXPECT_FALSE(c.exists(plain));
  EXPECT_EQ(n.builds, 0);

  // Creates one member only. Its sibling "b" and the plain entry must stay absent.
  c.read(family(u"a"_s));
  EXPECT_TRUE(c.exists(family(u"a"_s)));
  EXPECT_FALSE(c.exists(family(u"b"_s)));
  EXPECT_FALSE(c.exists(plain));
  EXPECT_EQ(n.builds, 1);
}

TEST(ContainerTest, MissingOverrideThrowsWithTheEntryName) {
  struct AuthTokens {};
  const auto authTokenProvider = Provider<std::shared_ptr<AuthTokens>>::mustOverride("authTokenProvider");
  const auto clientProvider = Provider<int>("clientProvider", [&](Ref& ref) {
    // The exception from the missing override leaves through this watch, so the dependent has no
    // value either.
    ref.watch(authTokenProvider);
    return 1;
  });
  Container c;
  try {
    c.read(authTokenProvider);
    FAIL() << "expected a StateError";
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), "authTokenProvider must be overridden");
  }
  // A dependent fails with the same error.
  EXPECT_THROW(c.read(clientProvider), StateError);

  auto tokens = std::make_shared<AuthTokens>();
  // The override is fixed when the container is made, and the read returns the very same object,
  // as the pointer comparison shows.
  Container overridden({authTokenProvider.overrideWithValue(tokens)});
  EXPECT_EQ(overridden.read(authTokenProvider), tokens);
  EXPECT_EQ(overridden.read(clientProvider), 1);
}

TEST(ContainerTest, OverrideWithReplacesTheBuilderInThatContainerOnly) {
  const auto baseUrl = Provider<QString>("apiBaseUrlProvider", [](Ref&) { return u"https://api.example"_s; });
  const auto endpoint = Provider<QString>("endpointProvider", [&](Ref& ref) { return ref.watch(baseUrl) + "/v1"; });
  const auto port = StateProvider<int>("portProvider", [](Ref&) { return 80; });
  // The replacement builder may watch entries like any other. A new port therefore goes through
  // two levels: first the base address is built again, then the endpoint that watches it.
  Container c(
      {baseUrl.overrideWith([&](Ref& ref) { return u"http://127.0.0.1:"_s + QString::number(ref.watch(port)); })});
  EXPECT_EQ(c.read(endpoint), "http://127.0.0.1:80/v1");
  c.read(port.notifier())->setState(8080);
  endTurn();
  EXPECT_EQ(c.read(endpoint), "http://127.0.0.1:8080/v1");

  // The override belongs to the other container; this one still uses the provider's own builder.
  Container plain;
  EXPECT_EQ(plain.read(endpoint), "https://api.example/v1");
}

TEST(ContainerTest, ListenerHearsOnlyRealChanges) {
  struct Case {
    const char* name;
    std::vector<int> sets;
    std::vector<std::pair<std::optional<int>, int>> heard;
  };
  // The entry starts at 0. With {5, 0, 0} the first two sets are heard as 0 to 5 and 5 to 0, and
  // the last one finds an equal value and stays silent.
  const std::vector<Case> cases = {
      {"equal value", {0}, {}},
      {"new value", {5}, {{0, 5}}},
      {"same value twice", {5, 5}, {{0, 5}}},
      {"back and forth", {5, 0, 0}, {{0, 5}, {5, 0}}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    const auto counter = StateProvider<int>("counterProvider", [](Ref&) { return 0; });
    Container c;
    std::vector<std::pair<std::optional<int>, int>> heard;
    auto sub =
        c.listen(counter, [&](const std::optional<int>& prev, const int& next) { heard.emplace_back(prev, next); });
    // There is no endTurn() here: listeners of a state entry are told within setState().
    for (int v : tc.sets) c.read(counter.notifier())->setState(v);
    EXPECT_EQ(heard, tc.heard);
  }
}

TEST(ContainerTest, ListenFireImmediatelyAndClose) {
  const auto counter = StateProvider<int>("counterProvider", [](Ref&) { return 3; });
  Container c;
  std::vector<int> heard;
  // The option delivers the current 3 during listen() itself. After that update() brings 4, and
  // the 10 comes after close() and is not heard.
  auto sub = c.listen(counter, [&](const int& next) { heard.push_back(next); }, {.fireImmediately = true});
  EXPECT_EQ(heard, std::vector<int>{3});
  c.read(counter.notifier())->update([](int v) { return v + 1; });
  sub.close();
  c.read(counter.notifier())->setState(10);
  EXPECT_EQ(heard, (std::vector<int>{3, 4}));
}

TEST(ContainerTest, ValuesWithoutEqualityAlwaysNotify) {
  // Has no operator== on purpose. Two notices cannot be compared, so setting the same title twice
  // counts as two changes.
  struct Notice {
    QString title;
  };
  const auto notice = StateProvider<std::optional<Notice>>("noticeProvider", [](Ref&) { return std::nullopt; });
  Container c;
  int heard = 0;
  auto sub = c.listen(notice, [&](const std::optional<Notice>&) { ++heard; });
  c.read(notice.notifier())->setState(Notice{"hi"});
  c.read(notice.notifier())->setState(Notice{"hi"});
  EXPECT_EQ(heard, 2);
}

TEST(ContainerTest, DependentRebuildsOncePerTurnWhenTwoDependenciesChange) {
  Counters n;
  const auto first = StateProvider<int>("firstProvider", [](Ref&) { return 1; });
  const auto second = StateProvider<int>("secondProvider", [](Ref&) { return 2; });
  // A diamond as well: doubled watches first, and sum watches first, second and doubled.
  const auto doubled = Provider<int>("doubledProvider", [&](Ref& ref) { return ref.watch(first) * 2; });
  // Starts at 1 + 2 + 2 = 5. The onDispose callback is registered anew in every build, so
  // disposals counts the builds that have ended.
  const auto sum = Provider<int>("sumProvider", [&](Ref& ref) {
    ++n.builds;
    ref.onDispose([&] { ++n.disposals; });
    return ref.watch(first) + ref.watch(second) + ref.watch(doubled);
  });
  Container c;
  std::vector<int> heard;
  auto sub = c.listen(sum, [&](const int& next) { heard.push_back(next); });
  EXPECT_EQ(c.read(sum), 5);
  ASSERT_EQ(n.builds, 1);

  // Both changes only mark the entry. One rebuild at the end of the turn then sees them together:
  // 10 + 20 + 20 = 50. Listeners do not hear a sum made of one new and one old input.
  c.read(first.notifier())->setState(10);
  c.read(second.notifier())->setState(20);
  EXPECT_EQ(n.builds, 1) << "rebuilds wait for the end of the turn";
  endTurn();
  EXPECT_EQ(n.builds, 2);
  EXPECT_EQ(n.disposals, 1) << "the previous build is disposed first";
  EXPECT_EQ(heard, std::vector<int>{50});

  // Read before the end of the turn: built at once, and not again at the end of the turn.
  c.read(first.notifier())->setState(11);
  // The read has to bring doubled up to date before adding: 11 + 20 + 22 = 53. With the old
  // doubled value it would be 51.
  EXPECT_EQ(c.read(sum), 53);
  endTurn();
  EXPECT_EQ(n.builds, 3);
}

TEST(ContainerTest, EqualRebuildDoesNotRebuildDependents) {
  Counters n;
  const auto number = StateProvider<int>("numberProvider", [](Ref&) { return 2; });
  const auto parity = Provider<bool>("parityProvider", [&](Ref& ref) { return ref.watch(number) % 2 == 0; });
  const auto label = Provider<QString>("labelProvider", [&](Ref& ref) {
    ++n.builds;
    return ref.watch(parity) ? u"even"_s : u"odd"_s;
  });
  Container c;
  auto sub = c.listen(label, [](const QString&) {});
  // From 2 to 4 the parity is built again but stays true, so the change stops there and the label
  // is left alone. Only 5 turns it to false and reaches the label.
  c.read(number.notifier())->setState(4);
  endTurn();
  EXPECT_EQ(n.builds, 1);
  c.read(number.notifier())->setState(5);
  endTurn();
  EXPECT_EQ(c.read(label), "odd");
  EXPECT_EQ(n.builds, 2);
}

TEST(ContainerTest, SelectNotifiesOnlyWhenTheProjectionChanges) {
  struct ThreadState {
    QString text;
    int revision = 0;
    bool operator==(const ThreadState&) const = default;
  };
  Counters n;
  const auto thread = StateProvider<ThreadState>("threadProvider", [](Ref&) { return ThreadState{}; });
  const auto layout = Provider<ThreadState>("threadLayoutProvider", [&](Ref& ref) {
    ++n.builds;
    // Only the revision becomes a dependency. The read() below takes the whole state without
    // watching it, so the layout sees new text only when the revision moves.
    ref.watch(thread.select([](const ThreadState& s) { return s.revision; }));
    return ref.read(thread);
  });
  Container c;
  std::vector<std::pair<std::optional<int>, int>> revisions;
  auto sub = c.listen(thread.select([](const ThreadState& s) { return s.revision; }),
                      [&](const std::optional<int>& prev, const int& next) { revisions.emplace_back(prev, next); });
  auto layoutSub = c.listen(layout, [](const ThreadState&) {});
  auto controller = c.read(thread.notifier());

  controller->setState({"a", 0});
  // Only the text differs, so the selected revision is still 0: the listener hears nothing and the
  // layout keeps its old copy.
  controller->setState({"ab", 0});
  endTurn();
  EXPECT_EQ(n.builds, 1);
  EXPECT_TRUE(revisions.empty());
  EXPECT_EQ(c.read(layout).text, "") << "streamed text does not rebuild the layout";

  // The revision goes from 0 to 1, so the layout is built again and picks up the text that had
  // gathered in the meantime.
  controller->setState({"abc", 1});
  endTurn();
  EXPECT_EQ(n.builds, 2);
  EXPECT_EQ(c.read(layout).text, "abc");
  EXPECT_EQ(revisions, (std::vector<std::pair<std::optional<int>, int>>{{0, 1}}));
  // A projection can also be read directly, without a subscription.
  EXPECT_EQ(c.read(thread.select([](const ThreadState& s) { return s.text.size(); })), 3);
}

// A family key made of several fields. It needs both equality and a hash to serve as a key.
struct Record {
  QString id;
  bool images = false;
  bool operator==(const Record&) const = default;
};
// Must cover the same fields as operator==, so that equal records hash alike. It stands in the
// namespace of Record so that lookup by argument finds it.
size_t qHash(const Record& r, size_t seed = 0) { return qHashMulti(seed, r.id, r.images); }

// Writes a different number to each member first and reads them back in a second pass. If two keys
// shared an entry, the later write would show up under the earlier key: 1 and 2 would be read as 2
// and 2. The keys passed in must therefore differ, and the build count must equal their number.
template <class K>
void expectIndependentMembers(const std::vector<K>& keys) {
  Counters n;
  const auto family = StateProvider<int>::family<K>("memberProvider", [&](Ref&, const K&) {
    ++n.builds;
    return 0;
  });
  Container c;
  for (size_t i = 0; i < keys.size(); ++i) c.read(family(keys[i]).notifier())->setState(int(i) + 1);
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(c.read(family(keys[i])), int(i) + 1);
  EXPECT_EQ(n.builds, int(keys.size()));
}

TEST(ContainerTest, FamilyMembersAreIndependentPerKey) {
  {
    SCOPED_TRACE("text");
    // The empty text is a key like the others.
    expectIndependentMembers<QString>({u"a"_s, u"b"_s, u""_s});
  }
  {
    SCOPED_TRACE("optional text: none is a key of its own");
    expectIndependentMembers<std::optional<QString>>({std::nullopt, u""_s, u"c1"_s});
  }
  {
    SCOPED_TRACE("date");
    expectIndependentMembers<QDate>({QDate(2026, 1, 1), QDate(2026, 1, 2)});
  }
  {
    SCOPED_TRACE("object, by identity");
    // The two records have equal contents, but the keys are pointers, so they name two members.
    expectIndependentMembers<std::shared_ptr<Record>>({std::make_shared<Record>(), std::make_shared<Record>()});
  }
  {
    SCOPED_TRACE("record, compared field by field");
    // The first two keys share an id and differ only in the flag, which shows that the second
    // field counts as well.
    expectIndependentMembers<Record>({{"m1", false}, {"m1", true}, {"m2", false}});
  }
}

TEST(ContainerTest, FamilyBuilderGetsTheKeyAndWholeFamilyInvalidates) {
  Counters n;
  const auto avatar = Provider<QString>::family<QString>("waAvatarProvider", [&](Ref&, const QString& key) {
    ++n.builds;
    return "avatar:" + key;
  });
  Container c;
  EXPECT_EQ(c.read(avatar(u"x"_s)), "avatar:x");
  EXPECT_EQ(c.read(avatar(u"y"_s)), "avatar:y");
  // Given the family instead of one member, this covers the members created so far: two builds
  // before and two after make 4.
  c.invalidate(avatar);
  endTurn();
  EXPECT_EQ(c.read(avatar(u"x"_s)), "avatar:x");
  EXPECT_EQ(c.read(avatar(u"y"_s)), "avatar:y");
  EXPECT_EQ(n.builds, 4);
}

TEST(ContainerTest, AutoDisposeAtTheEndOfTheTurnVersusKeptAlive) {
  Counters autoN, keptN;
  const auto scratch = Provider<int>("scratchProvider", [&](Ref& ref) {
                         ++autoN.builds;
                         // Runs once for each build that ends, so one build read twice within a
                         // turn gives one disposal.
                         ref.onDispose([&] { ++autoN.disposals; });
                         return 1;
                       }).autoDispose();
  const auto kept = Provider<int>("keptProvider", [&](Ref& ref) {
    ++keptN.builds;
    ref.onDispose([&] { ++keptN.disposals; });
    return 2;
  });
  Container c;
  c.read(scratch);
  c.read(kept);
  // Nobody listens, yet the entry is still there within the turn, so this read does not build
  // again.
  c.read(scratch);
  EXPECT_TRUE(c.exists(scratch)) << "alive until the end of the turn";
  endTurn();
  EXPECT_FALSE(c.exists(scratch));
  EXPECT_TRUE(c.exists(kept));
  EXPECT_EQ(autoN.builds, 1);
  EXPECT_EQ(autoN.disposals, 1);

  {
    auto sub = c.listen(scratch, [](const int&) {});
    endTurn();
    EXPECT_TRUE(c.exists(scratch)) << "a listener keeps it";
  }
  // Closing the last subscription does not dispose the entry on the spot. A new listener in the
  // same turn could still take it over.
  EXPECT_TRUE(c.exists(scratch));
  endTurn();
  EXPECT_FALSE(c.exists(scratch));
  EXPECT_EQ(autoN.builds, 2);
  // Without autoDispose the entry lives as long as its container, listened to or not.
  EXPECT_EQ(keptN.disposals, 0);
}

TEST(ContainerTest, AutoDisposeDependencyLivesWhileItsDependentLives) {
  const auto inner = Provider<int>("innerProvider", [](Ref&) { return 1; }).autoDispose();
  // Nobody listens to inner directly; this watch is what holds it.
  const auto outer = Provider<int>("outerProvider", [&](Ref& ref) { return ref.watch(inner) + 1; }).autoDispose();
  Container c;
  {
    auto sub = c.listen(outer, [](const int&) {});
    endTurn();
    EXPECT_TRUE(c.exists(inner));
  }
  // One turn has to release both: disposing outer drops the last hold on inner, which must then go
  // without waiting for another turn.
  endTurn();
  EXPECT_FALSE(c.exists(outer));
  EXPECT_FALSE(c.exists(inner)) << "released in the same turn as its dependent";
}

TEST(ContainerTest, KeepAliveLinkHoldsAnAutoDisposeEntryWhileWorkRuns) {
  class SendNotifier : public Notifier<int> {
  public:
    int build() override { return 0; }
    // The link is stored in the notifier so that it lasts beyond this call, up to endSend().
    void beginSend() { link_ = ref().keepAlive(); }
    void endSend() { link_.close(); }

  private:
    KeepAliveLink link_;
  };
  const auto send = NotifierProvider<SendNotifier>("newChatProvider").autoDispose();
  Container c;
  // No one listens to the entry, so the link alone carries it over the end of the turn.
  c.read(send.notifier())->beginSend();
  endTurn();
  EXPECT_TRUE(c.exists(send));
  // Closing the link only lifts the hold; the disposal itself follows at the end of the turn.
  c.read(send.notifier())->endSend();
  endTurn();
  EXPECT_FALSE(c.exists(send));
}

TEST(ContainerTest, InvalidateAndRefresh) {
  Counters n;
  // A plain variable, so the container cannot notice when it changes. The new number is seen only
  // after invalidate() or refresh().
  int source = 1;
  const auto value = Provider<int>("valueProvider", [&](Ref& ref) {
    ++n.builds;
    ref.onDispose([&] { ++n.disposals; });
    return source;
  });
  Container c;
  std::vector<int> heard;
  EXPECT_EQ(c.read(value), 1);
  source = 2;
  // Marks the entry and leaves the current build in place until the turn ends, hence no disposal
  // yet.
  c.invalidate(value);
  EXPECT_EQ(n.disposals, 0);
  endTurn();
  EXPECT_EQ(n.disposals, 1) << "the build is dropped at the end of the turn";
  EXPECT_EQ(n.builds, 1) << "nobody watches it: built again only when read";
  EXPECT_EQ(c.read(value), 2);
  EXPECT_EQ(n.builds, 2);

  auto sub = c.listen(value, [&](const int& next) { heard.push_back(next); });
  source = 3;
  // refresh() builds at once and returns the new value, and the listener hears that 3 as well. The
  // invalidate() after it waits for endTurn() to deliver the 4.
  EXPECT_EQ(c.refresh(value), 3);
  source = 4;
  c.invalidate(value);
  endTurn();
  EXPECT_EQ(heard, (std::vector<int>{3, 4})) << "watched: built again at the end of the turn";
}

TEST(ContainerTest, StateProviderStartsOverWhenItsDependencyChanges) {
  const auto uid = StateProvider<QString>("currentUidProvider", [](Ref&) { return u"u1"_s; });
  // The builder gives the starting value only. When a dependency changes it runs again, and what
  // was set by hand is lost.
  const auto place = StateProvider<int>("homeDeckPlaceProvider", [&](Ref& ref) {
    ref.watch(uid);
    return 0;
  });
  Container c;
  auto sub = c.listen(place, [](const int&) {});
  c.read(place.notifier())->setState(7);
  // An equal user is no change, so the 7 survives the end of the turn. Only "u2" sets the place
  // back to 0.
  c.read(uid.notifier())->setState(u"u1"_s);
  endTurn();
  EXPECT_EQ(c.read(place), 7);
  c.read(uid.notifier())->setState(u"u2"_s);
  endTurn();
  EXPECT_EQ(c.read(place), 0);
}

// Starts from the length of its key, so a test can tell from the state which key, or which
// override, made the instance. Its counters belong to the instance and add up across rebuilds.
class CountNotifier : public Notifier<int> {
public:
  CountNotifier() = default;
  explicit CountNotifier(const QString& key) : key_(key) {}
  int build() override {
    ++builds;
    // Registered in each build, so it counts the builds that ended and not the end of the
    // instance.
    ref().onDispose([this] { ++disposals; });
    return key_.size();
  }
  // Needs a mounted notifier: once the entry is disposed, the call throws StateError.
  void increment() { setState(state() + 1); }
  QString key_;
  int builds = 0;
  int disposals = 0;
};

inline const auto countProvider = NotifierProvider<CountNotifier>("countProvider");
// Members are made from their key, and as they are auto-disposed, unwatched ones last only until
// the turn ends.
inline const auto countFamily = NotifierProvider<CountNotifier>::family<QString>("countFamily").autoDispose();

TEST(ContainerTest, NotifierKeepsItsInstanceAcrossRebuilds) {
  static const auto trigger = StateProvider<int>("triggerProvider", [](Ref&) { return 0; });
  // Adds a dependency to the counting notifier. The base build still runs, so the counters and the
  // starting value stay the same.
  struct Watching : CountNotifier {
    int build() override {
      ref().watch(trigger);
      return CountNotifier::build();
    }
  };
  // The factory hands out the subclass under the type of its base; without it the provider would
  // make a plain CountNotifier that watches nothing.
  const auto watching =
      NotifierProvider<CountNotifier>("watchingProvider", [] { return std::make_shared<Watching>(); });
  Container c;
  auto sub = c.listen(watching, [](const int&) {});
  auto notifier = c.read(watching.notifier());
  notifier->increment();
  EXPECT_EQ(c.read(watching), 1);
  c.read(trigger.notifier())->setState(1);
  endTurn();
  // The rebuild calls build() again on the same object. Pointers held by callers stay good, while
  // the state goes from 1 back to 0, the length of the empty key.
  EXPECT_EQ(c.read(watching.notifier()), notifier);
  EXPECT_EQ(notifier->builds, 2);
  EXPECT_EQ(notifier->disposals, 1);
  EXPECT_EQ(c.read(watching), 0);
}

TEST(ContainerTest, FamilyNotifierGetsItsKeyAndCanBeOverridden) {
  Container c;
  EXPECT_EQ(c.read(countFamily(u"abc"_s)), 3);
  // The member has no listener; its state survives between these reads because no turn ends in
  // between.
  c.read(countFamily(u"abc"_s).notifier())->increment();
  EXPECT_EQ(c.read(countFamily(u"abc"_s)), 4);
  EXPECT_EQ(c.read(countFamily(u"z"_s)), 1);

  // The factory of a family override is given the key: "abc" is doubled to "abcabc", which gives
  // 6. The factory for a single provider below takes no argument.
  Container overridden(
      {countFamily.overrideWith([](const QString& key) { return std::make_shared<CountNotifier>(key + key); })});
  EXPECT_EQ(overridden.read(countFamily(u"abc"_s)), 6);
  Container single({countProvider.overrideWith([] { return std::make_shared<CountNotifier>(u"xy"_s); })});
  EXPECT_EQ(single.read(countProvider), 2);
}

TEST(ContainerTest, NotifierStateAfterDisposalIsIgnored) {
  Container c;
  // The shared pointer keeps the notifier object alive after its entry is gone, which is what lets
  // the test examine it below.
  auto notifier = c.read(countFamily(u"ab"_s).notifier());
  // The guard is tied to the entry's lifetime and not to the object, so it turns false even though
  // the notifier still exists.
  const auto alive = notifier->lifetime().guard();
  EXPECT_TRUE(alive);
  endTurn();
  EXPECT_FALSE(c.exists(countFamily(u"ab"_s)));
  EXPECT_FALSE(alive);
  EXPECT_FALSE(notifier->mounted());
  EXPECT_EQ(notifier->disposals, 1);
  EXPECT_THROW(notifier->increment(), StateError);
}

TEST(ContainerTest, CircularDependencyIsAStateError) {
  // The builder goes through a pointer because a variable declared with auto cannot be used in its
  // own initializer. It must be set before the first read.
  const Provider<int>* self = nullptr;
  const auto loop = Provider<int>("loopProvider", [&](Ref& ref) { return ref.watch(*self) + 1; });
  self = &loop;
  Container c;
  // The loop has to be noticed while the entry is being built, as it would otherwise call itself
  // without end.
  EXPECT_THROW(c.read(loop), StateError);
}

TEST(ContainerTest, ListenersMayChangeTheContainerFromInsideTheirCallback) {
  const auto source = StateProvider<int>("sourceProvider", [](Ref&) { return 0; });
  const auto member = StateProvider<int>::family<int>("memberProvider", [](Ref&, const int& k) { return k; });
  const auto scratch = Provider<int>("scratchProvider", [](Ref&) { return 1; }).autoDispose();
  Container c;
  std::vector<Subscription> subs;
  std::vector<QString> calls;
  // First listener: closes itself and the third, opens new listens, creates and reads entries.
  subs.push_back(c.listen(source, [&](const int& next) {
    calls.push_back("first");
    // Closes the subscription whose callback is running. The rest of the callback must still work,
    // captures included.
    subs[0].close();
    subs[2].close();
    // Fifty new entries and listeners make the container and the vector grow in the middle of a
    // notification, so the running loop must not depend on their storage staying in place.
    for (int k = 0; k < 50; ++k) subs.push_back(c.listen(member(k), [](const int&) {}));
    c.read(member(next + 100).notifier())->setState(next);
    c.read(scratch);
    // Takes effect when the turn ends; the later check that source reads 0 relies on it.
    c.invalidate(source);
  }));
  subs.push_back(c.listen(source, [&](const int&) {
    calls.push_back("second");
    subs.clear();  // drops every subscription, its own and the ones just made included
  }));
  // Closed by the first listener before its turn comes, so it must not be called although it was
  // subscribed when the change was made.
  subs.push_back(c.listen(source, [&](const int&) { calls.push_back("third"); }));
  c.read(source.notifier())->setState(1);
  EXPECT_EQ(calls, (std::vector<QString>{"first", "second"}));
  // The builder would give 101; the 1 shows that the set made from inside the callback was kept.
  EXPECT_EQ(c.read(member(101)), 1);
  endTurn();
  EXPECT_FALSE(c.exists(scratch));
  // The subscription to this member was dropped by the second listener, but the family is not
  // auto-disposed, so the entry stays.
  EXPECT_TRUE(c.exists(member(3)));

  // A listener that publishes to the entry it listens to: everyone hears the latest value.
  std::vector<int> heard;
  auto again = c.listen(source, [&](const int& next) {
    heard.push_back(next);
    // Sets the next value while the current one is being delivered: 1 leads to 2 and 2 to 3, where
    // the condition ends the chain. All of it happens within the outer setState().
    if (next < 3) c.read(source.notifier())->setState(next + 1);
  });
  ASSERT_EQ(c.read(source), 0) << "the invalidated state started over";
  c.read(source.notifier())->setState(1);
  EXPECT_EQ(heard, (std::vector<int>{1, 2, 3}));
}

TEST(ContainerTest, AnEntryDisposedFromItsOwnListenerStaysSafe) {
  const auto trigger = StateProvider<int>("triggerProvider", [](Ref&) { return 0; });
  const auto held = Provider<int>("heldProvider", [&](Ref& ref) { return ref.watch(trigger); }).autoDispose();
  Container c;
  // Optional, so that the callback can drop the very subscription it was called through.
  std::optional<Subscription> sub;
  sub = c.listen(held, [&](const int&) {
    // Gives up the last hold on the entry while the entry is still telling its listeners.
    sub.reset();
    endTurn();  // a nested end of turn must not dispose it under the running notification
  });
  c.read(trigger.notifier())->setState(1);
  // Rebuilds the entry, which calls the listener and its nested endTurn(). The disposal that was
  // held back there must have happened by the time this call returns.
  endTurn();
  EXPECT_FALSE(c.exists(held));
}

TEST(ContainerTest, RefListenLastsForOneBuildAndAnEntryWithoutValueDoesWork) {
  const auto status = StateProvider<int>("eventsStatusProvider", [](Ref&) { return 0; });
  const auto uid = StateProvider<QString>("currentUidProvider", [](Ref&) { return u"u1"_s; });
  std::vector<QString> seen;
  // Like a janitor: no value, its build does the work and runs again when the user changes.
  const auto janitor = Provider<void>("accountJanitorProvider", [&](Ref& ref) {
    const QString user = ref.watch(uid);
    // Belongs to the current build and ends when the entry is built again. The user is captured by
    // value, so each line in seen tells which build's listener wrote it.
    ref.listen(status, [&seen, user](const std::optional<int>& prev, const int& next) {
      seen.push_back(user + ":" + QString::number(prev.value_or(-1)) + ">" + QString::number(next));
    });
  });
  Container c;
  // An entry without a value is published as std::monostate. Listening here is what keeps its
  // build running again when the user changes.
  auto sub = c.listen(janitor, [](const std::monostate&) {});
  c.read(status.notifier())->setState(1);
  c.read(uid.notifier())->setState(u"u2"_s);
  endTurn();
  // Heard once, as "u2:1>2". Had the first build's listener lived on, a second line for "u1" would
  // follow.
  c.read(status.notifier())->setState(2);
  EXPECT_EQ(seen, (std::vector<QString>{"u1:0>1", "u2:1>2"})) << "the first build's listen ended with it";
}

TEST(ContainerTest, DisposingTheContainerRunsOnDisposeNewestFirst) {
  std::vector<QString> order;
  const auto base = Provider<int>("baseProvider", [&](Ref& ref) {
    ref.onDispose([&] { order.push_back("base"); });
    return 1;
  });
  // The callback is registered before base is watched, yet the expected order is top first: a
  // dependent ends before the entry it uses.
  const auto top = Provider<int>("topProvider", [&](Ref& ref) {
    ref.onDispose([&] { order.push_back("top"); });
    return ref.watch(base);
  });
  // Declared outside the block so that it is still open when the container is destroyed.
  Subscription outlives;
  {
    Container c;
    c.read(top);
    outlives = c.listen(top, [](const int&) {});
  }
  EXPECT_EQ(order, (std::vector<QString>{"top", "base"}));
  outlives.close();  // safe after the container is gone
}

}  // namespace
}  // namespace vemba
