/*
 * Checks how widgets follow provider state: a Watcher runs a widget's rebuild callback, the
 * callback reads providers through watch(), and a later change to one of them schedules another
 * run for the end of the turn. The fixture attaches a container to a window, and the views are
 * made as children of that window so that they find it. Tests change state through a provider's
 * notifier, call endTurn() to let pending rebuilds and disposals happen, then compare counters,
 * text or the container's entries.
 */
#include "core/container/watcher.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include "core/async/scheduler.h"
#include "core/utils/debug_log.h"
#include "support/turns.h"

namespace vemba {
namespace {

using test::endTurn;

using namespace Qt::StringLiterals;

inline const auto titleProvider = StateProvider<QString>("titleProvider", [](Ref&) { return u"Inbox"_s; });
inline const auto unreadProvider = StateProvider<int>("unreadProvider", [](Ref&) { return 0; });

// Globals because the provider below is one too and its lambdas capture nothing. SetUp clears
// both, so tests do not see each other's counts.
int sharedBuilds = 0;
int sharedDisposals = 0;
// Each run of this function counts a build and registers the callback that counts its disposal.
// Tests using it leave the title alone, so their numbers come only from views appearing and going.
inline const auto sharedProvider = Provider<QString>("sharedProvider", [](Ref& ref) {
                                     ++sharedBuilds;
                                     ref.onDispose([] { ++sharedDisposals; });
                                     return ref.watch(titleProvider).toUpper();
                                   }).autoDispose();

// A small screen: a label showing the title and the unread count.
class InboxView : public QWidget {
public:
  // The first rebuild runs here because only running rebuild() registers the watches. Both members
  // are already initialised when the body starts.
  explicit InboxView(QWidget* parent = nullptr) : QWidget(parent), label_(new QLabel(this)) { watcher_.rebuildNow(); }

  int rebuilds = 0;
  QString text() const { return label_->text(); }
  bool showCount = true;

private:
  void rebuild() {
    ++rebuilds;
    QString text = watcher_.watch(titleProvider);
    // Skipping this branch skips the watch as well, so such a rebuild leaves unreadProvider out of
    // what the view follows.
    if (showCount) text += " " + QString::number(watcher_.watch(unreadProvider));
    label_->setText(text);
  }

  // The label belongs to this widget as a Qt child. Members are destroyed before the QWidget base
  // deletes its children, so watcher_ is gone before the label is.
  QLabel* label_;
  Watcher watcher_{this, [this] { rebuild(); }};
};

class SharedView : public QWidget {
public:
  explicit SharedView(QWidget* parent) : QWidget(parent) { watcher_.rebuildNow(); }

private:
  void rebuild() { watcher_.watch(sharedProvider); }
  Watcher watcher_{this, [this] { rebuild(); }};
};

class WatcherTest : public ::testing::Test {
protected:
  void SetUp() override {
    sharedBuilds = 0;
    sharedDisposals = 0;
    // Must come before a test creates a view, since the view's constructor already needs the
    // container.
    container.attachTo(&window);
  }
  // Declared before window so that it is destroyed after it: views still alive at the end of a
  // test go while their container exists.
  Container container;
  QWidget window;
};

TEST_F(WatcherTest, OneCoalescedRebuildPerTurn) {
  auto* view = new InboxView(&window);
  EXPECT_EQ(view->text(), "Inbox 0");
  EXPECT_EQ(view->rebuilds, 1);

  // Three changes to two providers in one turn give one rebuild, which sees the last values:
  // "Later" and 4, never 3.
  container.read(titleProvider.notifier())->setState(u"Later"_s);
  container.read(unreadProvider.notifier())->setState(3);
  container.read(unreadProvider.notifier())->setState(4);
  EXPECT_EQ(view->rebuilds, 1) << "rebuilds wait for the end of the turn";
  endTurn();
  EXPECT_EQ(view->rebuilds, 2);
  EXPECT_EQ(view->text(), "Later 4");

  container.read(unreadProvider.notifier())->setState(4);
  endTurn();
  EXPECT_EQ(view->rebuilds, 2) << "an equal value changes nothing";
}

TEST_F(WatcherTest, AnEntryTheLastRebuildDidNotWatchIsReleased) {
  auto* view = new InboxView(&window);
  // A plain field, so setting it schedules nothing; the title change below causes the rebuild that
  // no longer watches the count.
  view->showCount = false;
  container.read(titleProvider.notifier())->setState(u"Sent"_s);
  endTurn();
  EXPECT_EQ(view->rebuilds, 2);
  container.read(unreadProvider.notifier())->setState(9);
  endTurn();
  EXPECT_EQ(view->rebuilds, 2);
}

TEST_F(WatcherTest, EntryWatchedByTwoWidgetsIsCreatedOnceAndDisposedOneTurnAfterBothAreGone) {
  auto* first = new SharedView(&window);
  auto* second = new SharedView(&window);
  EXPECT_EQ(sharedBuilds, 1);
  // The second view still watches the entry, so ending the turn must not dispose it.
  delete first;
  endTurn();
  EXPECT_TRUE(container.exists(sharedProvider));
  delete second;
  EXPECT_TRUE(container.exists(sharedProvider)) << "disposed at the end of the turn, not at once";
  EXPECT_EQ(sharedDisposals, 0);
  endTurn();
  EXPECT_FALSE(container.exists(sharedProvider));
  EXPECT_EQ(sharedDisposals, 1);
  EXPECT_EQ(sharedBuilds, 1);
}

TEST_F(WatcherTest, NoRebuildAfterTheWidgetIsGone) {
  struct Counting : QWidget {
    Counting(QWidget* parent, int& rebuilds) : QWidget(parent), rebuilds(rebuilds) { watcher.rebuildNow(); }
    // Refers to the test's own counter, which can still be read after the widget is deleted.
    int& rebuilds;
    Watcher watcher{this, [this] {
                      ++rebuilds;
                      watcher.watch(unreadProvider);
                    }};
  };
  int rebuilds = 0;
  auto* view = new Counting(&window, rebuilds);
  container.read(unreadProvider.notifier())->setState(1);
  delete view;  // a rebuild was scheduled for this turn
  endTurn();
  EXPECT_EQ(rebuilds, 1) << "the rebuild scheduled before the widget went is dropped";
  container.read(unreadProvider.notifier())->setState(2);
  endTurn();
  EXPECT_EQ(rebuilds, 1) << "a gone widget no longer watches";
}

TEST_F(WatcherTest, AWidgetMayDeleteItselfInItsRebuild) {
  struct Closing : QWidget {
    explicit Closing(QWidget* parent) : QWidget(parent) { watcher.rebuildNow(); }
    Watcher watcher{this, [this] {
                      // Nothing may touch a member after the delete, as the watcher that started
                      // this callback goes with the widget. The constructor's run sees 0 and so
                      // does not delete.
                      if (watcher.watch(unreadProvider) > 0) delete this;
                    }};
  };
  QPointer<Closing> closing = new Closing(&window);
  container.read(unreadProvider.notifier())->setState(1);
  endTurn();
  EXPECT_TRUE(closing.isNull());
}

TEST_F(WatcherTest, ListenLastsAsLongAsTheWidget) {
  std::vector<int> heard;
  auto* widget = new QWidget(&window);
  {
    auto* watcher = new Watcher(widget, {});
    // No endTurn() follows, so 5 has to be heard without waiting for the turn to end.
    watcher->listen(unreadProvider, [&](const std::optional<int>&, const int& next) { heard.push_back(next); });
    container.read(unreadProvider.notifier())->setState(5);
    delete watcher;
  }
  container.read(unreadProvider.notifier())->setState(6);
  EXPECT_EQ(heard, std::vector<int>{5});
  delete widget;
}

TEST_F(WatcherTest, WatchingAProjectionRebuildsOnlyWhenItChanges) {
  struct Row : QWidget {
    explicit Row(QWidget* parent) : QWidget(parent) { watcher.rebuildNow(); }
    int threshold = 5;
    int rebuilds = 0;
    bool over = false;
    Watcher watcher{this, [this] {
                      ++rebuilds;
                      const int limit = threshold;  // captured by the projection, may differ per rebuild
                      over = watcher.watch(unreadProvider.select([limit](const int& n) { return n > limit; }));
                    }};
  };
  auto* row = new Row(&window);
  // 3 > 5 is false, as 0 > 5 was, so the projection is unchanged and no rebuild follows. With 6 it
  // turns true.
  container.read(unreadProvider.notifier())->setState(3);
  endTurn();
  EXPECT_EQ(row->rebuilds, 1);
  container.read(unreadProvider.notifier())->setState(6);
  endTurn();
  EXPECT_EQ(row->rebuilds, 2);
  EXPECT_TRUE(row->over);
  row->threshold = 10;
  // The watcher cannot notice a changed threshold, so the rebuild is asked for by hand. It
  // replaces the limit 5 by 10, and 6 > 10 is false; 8 leaves it false, 11 turns it true.
  row->watcher.scheduleRebuild();
  endTurn();
  EXPECT_FALSE(row->over);
  container.read(unreadProvider.notifier())->setState(8);
  endTurn();
  EXPECT_EQ(row->rebuilds, 3) << "the projection of the latest rebuild decides";
  container.read(unreadProvider.notifier())->setState(11);
  endTurn();
  EXPECT_EQ(row->rebuilds, 4);
  EXPECT_TRUE(row->over);
}

TEST_F(WatcherTest, FindsTheContainerThroughParentsThenTheFallback) {
  QWidget child(&window);
  QWidget orphan;
  EXPECT_EQ(Container::find(&child), &container);
  EXPECT_EQ(Container::find(&orphan), nullptr);
  EXPECT_THROW(Container::of(&orphan), StateError);
  {
    // Scoped so that its destruction, at the closing brace, is what clears the fallback.
    Container appWide;
    Container::setFallback(&appWide);
    EXPECT_EQ(Container::find(&orphan), &appWide);
    EXPECT_EQ(Container::find(&child), &container);
  }
  EXPECT_EQ(Container::fallback(), nullptr) << "a destroyed container is no longer the fallback";
}

TEST_F(WatcherTest, ARebuildThatThrowsIsReportedWithTheEntryAndTheError) {
  struct Failing : QWidget {
    // Does not rebuild at once, unlike the other views, so the test can install its failure
    // handler first.
    explicit Failing(QWidget* parent) : QWidget(parent) {}
    void rebuild() {
      watcher.watch(titleProvider);
      throw std::runtime_error("no such row");
    }
    Watcher watcher{this, [this] { rebuild(); }};
  };
  QStringList reported;
  // The handler holds a reference to the local list, so the previous one is put back before the
  // test ends.
  auto previous = Watcher::setFailureHandler([&](const QString& line) { reported << line; });
  DebugLogCapture log;
  auto* view = new Failing(&window);
  view->watcher.rebuildNow();
  Watcher::setFailureHandler(std::move(previous));

  // Failing has no Q_OBJECT macro, so its meta-object gives the class name QWidget.
  const QString expected = u"[container] rebuild of QWidget failed after watching titleProvider: no such row"_s;
  EXPECT_EQ(reported, QStringList{expected});
  EXPECT_TRUE(log.contains(expected)) << log.lines().join(u'\n').toStdString();
}

}  // namespace
}  // namespace vemba
