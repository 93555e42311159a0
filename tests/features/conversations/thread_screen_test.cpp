#include "conversations_fixture.h"

#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include "core/async/fire_and_log.h"
#include "core/design/app_theme.h"
#include "core/design/theme_animator.h"
#include "core/network/app_event.h"
#include "core/network/network_exception.h"
#include "core/ui/accessibility.h"
#include "core/ui/overlay_layer.h"
#include "core/ui/virtual_list.h"
#include "core/widgets/vemba_loader.h"
#include "core/widgets/vemba_mascot.h"
#include "core/widgets/vemba_toast.h"
#include "features/calls/presentation/call_mode.h"
#include "features/composer/presentation/thread_composer.h"
#include "features/conversations/presentation/thread/group_tabs.h"
#include "features/conversations/presentation/thread/thread_autoscroll.h"
#include "features/conversations/presentation/thread/thread_entries.h"
#include "features/conversations/presentation/thread/thread_frame.h"
#include "features/conversations/presentation/thread/thread_rows.h"
#include "features/conversations/presentation/thread/thread_top_bars.h"
#include "features/conversations/presentation/thread_screen.h"
#include "features/conversations/presentation/thread_stall_notifier.h"
#include "features/contacts/presentation/contact_picker.h"
#include "features/conversations/presentation/widgets/action_card_view.h"
#include "features/conversations/presentation/widgets/assistant_thinking.h"
#include "features/conversations/presentation/widgets/card_parts.h"
#include "features/conversations/presentation/widgets/connect_card_actions.h"
#include "features/markdown/presentation/assistant_markdown.h"
#include "features/markdown/presentation/selectable_text.h"
#include "features/settings/presentation/offline_message.h"
#include "features/tasks/domain/task_texts.h"
#include "features/tasks/data/browser_task_notifier.h"
#include "features/tasks/presentation/task_timeline.h"
#include "support/settable_account_error.h"

namespace vemba::conversations_test {
namespace {

Json withRole(Json m, const char* role) {
  m["role"] = role;
  return m;
}

Json cardJson(const QString& id, const char* kind, const char* status, int seconds) {
  Json m = withRole(messageJson(id, QString(), seconds), "card");
  m["card"] = Json{{"kind", kind}, {"status", status}, {"title", "Check"}};
  return m;
}

Json pageOf(std::vector<Json> items) {
  Json list = Json::array();
  for (Json& m : items) list.push_back(std::move(m));
  return Json{{"items", list}};
}

Json delta(const char* id, const QString& text) { return Json{{"id", id}, {"delta", text.toStdString()}}; }

class ThreadScreenTest : public ConversationsFixture {
protected:
  ThreadScreenTest() : ConversationsFixture({SettableAccountError::none()}) {}

  ThreadScreen* openScreen(ThreadLayout layout = ThreadLayout::chat, bool atStart = false,
                           QSize size = QSize(420, 700)) {
    container.attachTo(&root);
    screen = new ThreadScreen(container, nullptr, QStringLiteral("c1"), layout, atStart, &root);
    root.resize(size);
    screen->resize(size);
    root.show();
    clock.flush();
    return screen;
  }
  void stream(const char* id, const QString& text) {
    container.read(threadProvider(QStringLiteral("c1")).notifier())
        ->applyEvent(ThreadEvent{QStringLiteral("message.delta"), QStringLiteral("c1"), delta(id, text)});
  }
  ThreadEntryRow* row(const QString& key) { return qobject_cast<ThreadEntryRow*>(screen->list()->rowWidget(key)); }
  // Where the row's top stands in the list's viewport.
  int topOf(const QString& key) { return screen->list()->rowRect(key).y(); }
  void scrollBy(int offset) {
    // As the wheel does: an action of the scroll bar, then a pause.
    QScrollBar* bar = screen->list()->verticalScrollBar();
    bar->setSliderPosition(bar->maximum() - (screen->list()->offset() + offset));
    bar->triggerAction(QAbstractSlider::SliderMove);
    clock.advance(ThreadAutoscroll::kScrollSettle);
  }

  QWidget root;
  ThreadScreen* screen = nullptr;
};

TEST_F(ThreadScreenTest, ShowsLoaderThenErrorWithRetryAndKeepsMessagesOnALaterError) {
  http->on("GET", "/v1/conversations/c1", Reply::status(500));
  http->on("GET", "/v1/conversations/c1/messages", Reply::status(500));
  openScreen();
  ASSERT_TRUE(screen->errorView());
  EXPECT_FALSE(screen->showsList());
  EXPECT_FALSE(screen->loadingView()->isVisible());

  // The retry refetches; the messages then stay through a failed refresh.
  scriptThread(conversationJson(), page(2));
  QMetaObject::invokeMethod(screen, [this] {
    fireAndLog(container.read(threadProvider(QStringLiteral("c1")).notifier())->refresh(), QStringLiteral("t"));
  });
  clock.flush();
  EXPECT_TRUE(screen->showsList());
  http->on("GET", "/v1/conversations/c1", Reply::status(500));
  runTaskOnClock(container.read(threadProvider(QStringLiteral("c1")).notifier())->refresh());
  clock.flush();
  EXPECT_TRUE(thread().error);
  EXPECT_TRUE(screen->showsList());
  EXPECT_EQ(screen->keys(), (QStringList{"m1", "m0"}));
}

TEST_F(ThreadScreenTest, StreamedDeltasRepaintOnlyTheStreamingRowAndKeepTheRevision) {
  scriptThread(conversationJson("working"), page(12));
  openScreen();
  ASSERT_TRUE(screen->showsList());
  EXPECT_EQ(screen->keys().first(), QStringLiteral("thinking"));  // working, nothing streaming
  EXPECT_EQ(container.read(openConversationIdProvider), std::optional<QString>("c1"));

  stream("r1", QStringLiteral("Hel"));
  clock.flush();
  EXPECT_FALSE(screen->keys().contains(QStringLiteral("thinking")));  // the reply streams instead
  const int revision = thread().revision;
  QCoreApplication::processEvents();
  QHash<QString, int> paints;
  for (const QString& key : screen->keys())
    if (auto* r = row(key)) paints.insert(key, r->paintCount());
  ASSERT_GT(paints.size(), 3);
  const quint64 measured = screen->list()->measureCount();
  constexpr int kDeltas = 40;
  for (int i = 0; i < kDeltas; ++i) {
    stream("r1", QStringLiteral("o"));  // grows on its first line: no row moves
    clock.flush();
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(thread().revision, revision);
  auto* streaming = row(QStringLiteral("r1"));
  ASSERT_TRUE(streaming);
  EXPECT_EQ(qobject_cast<QWidget*>(streaming->content())->objectName(), QStringLiteral("message-r1"));
  EXPECT_GE(streaming->paintCount() - paints.value(QStringLiteral("r1")), kDeltas);
  for (auto it = paints.cbegin(); it != paints.cend(); ++it) {
    if (it.key() == QStringLiteral("r1")) continue;
    EXPECT_EQ(row(it.key())->paintCount(), it.value()) << it.key().toStdString();
  }
  // Only the streaming row was measured again (the refill, then its own layout request): no relayout
  // of the list per piece, which would measure every row each time. A loaded machine may add a layout
  // pass of its own (a timer's label), hence the few to spare.
  EXPECT_LE(screen->list()->measureCount() - measured, 2u * kDeltas + 4u);
  // Pieces that arrive together are laid out once.
  const quint64 beforeBurst = screen->list()->measureCount();
  for (int i = 0; i < kDeltas; ++i) stream("r1", QStringLiteral("!"));
  clock.flush();
  EXPECT_LE(screen->list()->measureCount() - beforeBurst, 2u);
  EXPECT_TRUE(thread().messageById(QStringLiteral("r1"))->text.endsWith(QString(kDeltas, QLatin1Char('!'))));
  EXPECT_EQ(thread().revision, revision);

  // A screen reader hears the reply begin once, not a piece at a time, and hears it once it is whole.
  auto* status = screen->findChild<SpokenStatus*>(QStringLiteral("spoken-status"));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->said(), 1);
  EXPECT_EQ(status->accessibleName(), QStringLiteral("Vemba is replying"));
  container.read(threadProvider(QStringLiteral("c1")).notifier())
      ->applyEvent(ThreadEvent{QStringLiteral("message.updated"), QStringLiteral("c1"),
                               messageJson(QStringLiteral("r1"), QStringLiteral("Hello there."), 30)});
  clock.flush();
  EXPECT_EQ(status->said(), 2);
  EXPECT_EQ(status->accessibleName(), QStringLiteral("Vemba: Hello there."));

  // Another thread marked itself since: leaving this one keeps that mark.
  container.read(openConversationIdProvider.notifier())->setState(std::optional<QString>("c2"));
  delete screen;
  EXPECT_EQ(container.read(openConversationIdProvider), std::optional<QString>("c2"));
}

TEST_F(ThreadScreenTest, PinnedWithinEightyPixelsAndKeepsThePlaceWhileAnAnswerStreams) {
  EXPECT_TRUE(ThreadAutoscroll::pinsAt(80));
  EXPECT_FALSE(ThreadAutoscroll::pinsAt(80.5));
  EXPECT_FALSE(ThreadAutoscroll::isAway(80));
  EXPECT_TRUE(ThreadAutoscroll::isAway(80.5));

  scriptThread(conversationJson("working"), page(60));
  openScreen();
  ThreadAutoscroll* scroll = screen->autoscroll();
  EXPECT_EQ(screen->list()->offset(), 0);
  EXPECT_TRUE(scroll->isPinned());

  scrollBy(80);
  EXPECT_TRUE(scroll->isPinned());
  EXPECT_FALSE(screen->jumpButton()->isVisible());
  scrollBy(1);
  EXPECT_FALSE(scroll->isPinned());
  EXPECT_TRUE(screen->jumpButton()->isVisible());
  scrollBy(300);

  // A long answer streams in below the rows the user reads: they stay where they are.
  const QString anchor = QStringLiteral("m52");
  stream("r1", QStringLiteral("first words"));
  clock.flush();
  ASSERT_TRUE(screen->list()->rowWidget(anchor));
  const int before = topOf(anchor);
  for (int i = 0; i < 30; ++i) {
    stream("r1", QStringLiteral(" and a good many more words that wrap onto new lines"));
    clock.flush();
    EXPECT_NEAR(topOf(anchor), before, 0.5);
  }
  EXPECT_FALSE(scroll->isPinned());

  // The user's own message brings the list back to the newest end.
  runTaskOnClock(container.read(threadProvider(QStringLiteral("c1")).notifier())->send(QStringLiteral("Thanks")));
  clock.advance(std::chrono::milliseconds(ThreadAutoscroll::kMoveMs));
  EXPECT_TRUE(scroll->isPinned());
  EXPECT_EQ(screen->list()->offset(), 0);
  EXPECT_FALSE(screen->jumpButton()->isVisible());
}

TEST_F(ThreadScreenTest, ALongNewAnswerShowsItsBeginningAtThirtyPercent) {
  scriptThread(conversationJson("working"), page(20));
  openScreen();
  QString longText;
  for (int i = 0; i < 80; ++i) longText += QStringLiteral("A long answer line that keeps going. ");
  Json created = messageJson(QStringLiteral("r9"), longText, 100);
  container.read(threadProvider(QStringLiteral("c1")).notifier())
      ->applyEvent(ThreadEvent{QStringLiteral("message.created"), QStringLiteral("c1"), created});
  clock.flush();
  clock.advance(std::chrono::milliseconds(ThreadAutoscroll::kMoveMs));
  const int viewport = screen->list()->viewport()->height();
  EXPECT_NEAR(topOf(QStringLiteral("r9")), 0.3 * viewport, 1.0);

  // A short one lands at the bottom.
  screen->autoscroll()->jumpToLatest();
  clock.advance(std::chrono::milliseconds(ThreadAutoscroll::kMoveMs));
  container.read(threadProvider(QStringLiteral("c1")).notifier())
      ->applyEvent(ThreadEvent{QStringLiteral("message.created"), QStringLiteral("c1"),
                               messageJson(QStringLiteral("r10"), QStringLiteral("Done."), 101)});
  clock.flush();
  clock.advance(std::chrono::milliseconds(ThreadAutoscroll::kMoveMs));
  EXPECT_EQ(screen->list()->offset(), 0);
}

// Whether the window, as its backing store holds it after the pending paint, shows anything but one colour
// in `area` of `widget`.
bool drawsInk(QWidget* widget, QRect area) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  QWidget* window = widget->window();
  const QImage shot = window->screen()->grabWindow(window->winId()).toImage().copy(
      area.translated(widget->mapTo(window, QPoint())));
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (shot.pixel(x, y) != shot.pixel(0, 0)) return true;
  return false;
}

// A first piece of megabytes is laid out over many turns: its start comes into view with the first move and
// stands at the new answer's place while the rest is laid out below it, drawn in the window all along.
TEST_F(ThreadScreenTest, AHugeFirstPieceShowsItsStartAtOnceAndTheRestAsItIsLaidOut) {
  scriptThread(conversationJson("working"), page(12));
  openScreen();
  QCoreApplication::processEvents();  // the window's first frame
  const QString huge = QStringLiteral("delta text ").repeated((5400 << 10) / 11);
  stream("r1", huge);
  clock.flush();
  QWidget* viewport = screen->list()->viewport();
  const int height = viewport->height();
  auto* markdown = row(QStringLiteral("r1"))->findChild<AssistantMarkdown*>();
  ASSERT_TRUE(markdown);
  const auto startTop = [&] { return markdown->labels().first()->mapTo(viewport, QPoint()).y(); };
  // The line it begins with, as the window drew it.
  const auto startDrawn = [&] {
    return drawsInk(viewport, QRect(0, std::max(0, startTop()), viewport->width(), 24));
  };
  EXPECT_GE(startTop(), -height);  // within a screen at once, not a few megabytes of text away
  qint64 moved = 0;
  qsizetype laidOut = 0;
  int still = 0;
  const bool whole = QTest::qWaitFor(
      [&] {
        clock.advance(16ms);
        moved += 16;
        EXPECT_TRUE(startDrawn());
        if (moved >= ThreadAutoscroll::kMoveMs) {
          EXPECT_NEAR(startTop(), ThreadAutoscroll::kNewestAt * height, 1.0);
        }
        qsizetype chars = 0;
        for (const SelectableText* label : markdown->labels()) chars += label->textLength();
        still = chars == laidOut ? still + 1 : 0;
        laidOut = chars;
        return markdown->shown().size() == huge.size() && moved >= ThreadAutoscroll::kMoveMs && still >= 3;
      },
      120000);
  ASSERT_TRUE(whole);
  EXPECT_GE(laidOut, huge.size() * 99 / 100);  // every block of it (a block leaves out the space it ends with)
  EXPECT_NEAR(startTop(), ThreadAutoscroll::kNewestAt * height, 1.0);
}

// Whether the window's pixels over `widget`, as painted frame by frame, read as the same area painted afresh.
bool paintedAsAWhole(QWidget* widget) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  QWidget* window = widget->window();
  const QRect area = widget->rect().translated(widget->mapTo(window, QPoint()));
  const auto shot = [&] { return window->screen()->grabWindow(window->winId()).toImage().copy(area); };
  const QImage painted = shot();
  widget->repaint();
  return painted == shot();
}

// Pinned a little above the end while an answer streams faster than the frames of the move: the list still
// reaches the end within one move and stays there, drawn as a full repaint would draw it.
TEST_F(ThreadScreenTest, APinnedListOffItsEndReachesItWhilePiecesComeFasterThanFrames) {
  scriptThread(conversationJson("working"), page(30));
  openScreen();
  QCoreApplication::processEvents();  // the window's first frame
  const QString words = QStringLiteral("More of the answer, word after word after word. ");
  stream("r1", words);
  clock.flush();
  clock.advance(std::chrono::milliseconds(ThreadAutoscroll::kMoveMs));
  ASSERT_EQ(screen->list()->offset(), 0);
  scrollBy(40);
  ASSERT_TRUE(screen->autoscroll()->isPinned());
  ASSERT_EQ(screen->list()->offset(), 40);
  QWidget* viewport = screen->list()->viewport();
  for (int ms = 0; ms < 2 * ThreadAutoscroll::kMoveMs; ms += 4) {
    stream("r1", words);
    clock.advance(4ms);
    if (ms >= ThreadAutoscroll::kMoveMs + 16) {
      EXPECT_EQ(screen->list()->offset(), 0) << ms;
    }
    if (ms % 64 == 0) {
      EXPECT_TRUE(paintedAsAWhole(viewport)) << ms;
    }
  }
  EXPECT_TRUE(screen->autoscroll()->isPinned());
  EXPECT_TRUE(paintedAsAWhole(viewport));
}

// A long answer still streaming while it moves to its place: its start only ever goes down towards the
// line (growing at the list's end never takes it up with the end between two steps of the move, to be
// brought back by the next), and the window shows each frame as a full repaint would.
TEST_F(ThreadScreenTest, ALongAnswerMovingIntoPlaceKeepsItsStartOnItsWayAsItGrows) {
  scriptThread(conversationJson("working"), page(12));
  openScreen();
  QCoreApplication::processEvents();  // the window's first frame
  const QString words = QStringLiteral("The answer goes on and on, paragraph after paragraph. ");
  stream("r1", words.repeated(12));
  clock.flush();
  QWidget* viewport = screen->list()->viewport();
  const int line = static_cast<int>(ThreadAutoscroll::kNewestAt * viewport->height());
  int top = topOf(QStringLiteral("r1"));
  // Taller than the room under the line, less than a screen: it moves down to the line from the end.
  ASSERT_LT(top, line);
  ASSERT_GT(top, line - viewport->height());
  ASSERT_EQ(screen->list()->offset(), 0);
  ASSERT_TRUE(screen->autoscroll()->isAnimating());
  for (int ms = 0; ms < ThreadAutoscroll::kMoveMs + 40; ms += 4) {
    stream("r1", words.repeated(3));
    clock.advance(4ms);
    const int now = topOf(QStringLiteral("r1"));
    EXPECT_GE(now, top) << ms;
    EXPECT_LE(now, line + 1) << ms;
    top = now;
    if (ms % 40 == 0) {
      EXPECT_TRUE(paintedAsAWhole(viewport)) << ms;
    }
  }
  EXPECT_TRUE(paintedAsAWhole(viewport));
}

// Each streamed paragraph is a label of its own: a frame that makes one is painted by one update request,
// the paragraphs above stay as painted, and the window shows the frame as a full repaint would.
TEST_F(ThreadScreenTest, ANewParagraphOfAStreamedAnswerIsPaintedInTheFrameOnceBelowTheOthers) {
  scriptThread(conversationJson("working"), page(12));
  openScreen();
  QCoreApplication::processEvents();  // the window's first frame
  stream("r1", QStringLiteral("The first paragraph of the answer."));
  clock.flush();
  clock.advance(std::chrono::milliseconds(ThreadAutoscroll::kMoveMs));
  auto* markdown = row(QStringLiteral("r1"))->findChild<AssistantMarkdown*>();
  ASSERT_TRUE(markdown);
  SelectableText* first = markdown->labels().value(0);
  ASSERT_TRUE(first);
  QWidget* viewport = screen->list()->viewport();
  ASSERT_TRUE(paintedAsAWhole(viewport));
  struct Counter : QObject {
    QWidget* window = nullptr;
    QWidget* watched = nullptr;
    int requests = 0, paints = 0;
    bool eventFilter(QObject* object, QEvent* event) override {
      if (object == window && event->type() == QEvent::UpdateRequest) ++requests;
      if (object == watched && event->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  counter.window = viewport->window();
  counter.watched = first;
  qApp->installEventFilter(&counter);
  for (int i = 0; i < 4; ++i) {
    const int labels = static_cast<int>(markdown->labels().size());
    counter.requests = counter.paints = 0;
    stream("r1", QStringLiteral("\n\nAnother paragraph."));
    clock.flush();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    ASSERT_EQ(markdown->labels().size(), labels + 1) << i;
    EXPECT_EQ(counter.requests, 1) << i;
    EXPECT_EQ(counter.paints, 0) << i;
    EXPECT_TRUE(paintedAsAWhole(viewport)) << i;
    clock.advance(std::chrono::milliseconds(ThreadAutoscroll::kMoveMs));  // the list settles at its end
  }
  qApp->removeEventFilter(&counter);
}

// A long paragraph streamed in labels is put back into one label when the next block begins: that label
// covers the place of the ones it was joined from and is painted once, in the frame of the join (not again
// the frame after, as the joined labels are let go); each frame reads as a full repaint would.
TEST_F(ThreadScreenTest, AStreamedParagraphJoinedIntoOneLabelIsPaintedOnceInItsFrame) {
  scriptThread(conversationJson("working"), page(12));
  openScreen();
  QCoreApplication::processEvents();  // the window's first frame
  const QString sentence = QStringLiteral("The answer goes on and on, paragraph after paragraph. ");
  stream("r1", sentence);
  clock.advance(std::chrono::milliseconds(ThreadAutoscroll::kMoveMs));
  auto* markdown = row(QStringLiteral("r1"))->findChild<AssistantMarkdown*>();
  ASSERT_TRUE(markdown);
  QWidget* viewport = screen->list()->viewport();
  struct Rows : QObject {
    QWidget* viewport = nullptr;
    qint64 painted = 0;  // pixel rows of the viewport painted
    bool eventFilter(QObject* object, QEvent* event) override {
      if (object == viewport && event->type() == QEvent::Paint)
        for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) painted += qint64(r.width()) * r.height();
      return false;
    }
  } rows;
  rows.viewport = viewport;
  qApp->installEventFilter(&rows);
  const auto guard = qScopeGuard([&] { qApp->removeEventFilter(&rows); });
  const qint64 whole = qint64(viewport->width()) * viewport->height();
  QList<qint64> frames;  // painted per frame
  QList<int> joins;      // the frames where the labels became fewer
  qsizetype labels = markdown->labels().size();
  // Two blocks' worth, and a frame after the last join.
  while (markdown->shown().size() < 2 * AssistantMarkdown::kMaxBlockChars ||
         (!joins.isEmpty() && joins.last() + 1 == frames.size())) {
    rows.painted = 0;
    stream("r1", sentence.repeated(2));
    clock.advance(16ms);
    frames.append(rows.painted);
    if (markdown->labels().size() < labels) {
      joins.append(static_cast<int>(frames.size()) - 1);
      EXPECT_TRUE(paintedAsAWhole(viewport)) << frames.size();
    }
    labels = markdown->labels().size();
  }
  ASSERT_FALSE(joins.isEmpty());
  for (const int at : joins) {
    // The join's frame and the next together: the viewport once, and what grew.
    EXPECT_LT(frames.at(at) + frames.at(at + 1), whole * 3 / 2) << at;
    EXPECT_LT(frames.at(at + 1), whole / 2) << at;
  }
  EXPECT_TRUE(paintedAsAWhole(viewport));
}

// The same piece onto a reply already streaming: its beginning shows in the turn it lands, not once the
// whole piece has been read, and the list follows the newest end as it is laid out, drawn all along.
TEST_F(ThreadScreenTest, AHugePieceOntoAStreamingReplyShowsItsBeginningInTheTurnItLands) {
  scriptThread(conversationJson("working"), page(12));
  openScreen();
  stream("r1", QStringLiteral("The answer starts "));
  clock.flush();
  QCoreApplication::processEvents();
  const QString piece = QStringLiteral("delta text ").repeated((5400 << 10) / 11);
  stream("r1", piece);
  clock.flush();
  auto* markdown = row(QStringLiteral("r1"))->findChild<AssistantMarkdown*>();
  ASSERT_TRUE(markdown);
  QString shown;
  for (const SelectableText* label : markdown->labels()) shown += label->plainText();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("The answer starts delta text delta text")))
      << shown.left(60).toStdString();
  QWidget* viewport = screen->list()->viewport();
  const QSize size = viewport->size();
  int still = 0;
  qsizetype laidOut = 0;
  const bool whole = QTest::qWaitFor(
      [&] {
        clock.advance(16ms);
        // The lowest lines of text, above the time.
        EXPECT_TRUE(drawsInk(viewport, QRect(0, size.height() - 80, size.width(), 50)));
        qsizetype chars = 0;
        for (const SelectableText* label : markdown->labels()) chars += label->textLength();
        still = chars == laidOut ? still + 1 : 0;
        laidOut = chars;
        return markdown->shown().size() > piece.size() && still >= 3;
      },
      120000);
  ASSERT_TRUE(whole);
  EXPECT_GE(laidOut, piece.size() * 99 / 100);
  EXPECT_EQ(screen->list()->offset(), 0);
}

TEST_F(ThreadScreenTest, AtStartOpensAtTheOldestMessageAndReportsPlacedOnce) {
  scriptThread(conversationJson(), page(60));
  openScreen(ThreadLayout::chat, true);
  EXPECT_TRUE(screen->autoscroll()->isPlaced());
  EXPECT_EQ(screen->list()->offset(), screen->list()->maxOffset());
  EXPECT_GT(screen->list()->maxOffset(), 0);
  EXPECT_FALSE(screen->list()->graphicsEffect());
  EXPECT_FALSE(screen->autoscroll()->isPinned());
}

TEST_F(ThreadScreenTest, ShortThreadAtStartRetriesThenShows) {
  scriptThread(conversationJson(), page(1));
  openScreen(ThreadLayout::chat, true);
  EXPECT_TRUE(screen->autoscroll()->isPlaced());
  EXPECT_FALSE(screen->list()->graphicsEffect());
}

TEST_F(ThreadScreenTest, GroupLayoutHidesActivityCountsPendingCardsAndShowsTheHandledTab) {
  scriptThread(conversationJson("waiting"),
               pageOf({messageJson("m0", "Book a table", 0, {}, "user"),
                       withRole(messageJson("a1", "Opened the site", 1), "activity"),
                       cardJson("k1", "question", "pending", 2), cardJson("k2", "approval", "approved", 3)}));
  openScreen(ThreadLayout::group);
  EXPECT_EQ(screen->keys(), (QStringList{"k2", "k1", "m0"}));  // no activity, no thinking row in groups
  EXPECT_EQ(screen->tabBar()->pending(), 1);
  EXPECT_TRUE(screen->workingRow()->isVisible());
  EXPECT_EQ(screen->workingRow()->text(), QStringLiteral("Waiting for you"));

  screen->selectTab(GroupTab::handled);
  EXPECT_FALSE(screen->showsList());
  EXPECT_FALSE(screen->jumpButton()->isVisible());
  EXPECT_TRUE(screen->beingHandled()->isVisible());
  EXPECT_TRUE(screen->beingHandled()->emptyText().isEmpty());
}

// The thinking row says what the assistant does, and waits still when the conversation waits on the user.
TEST_F(ThreadScreenTest, TheThinkingRowNarratesTheActivityAndWaitsForTheUser) {
  scriptThread(conversationJson("working"), page(2));
  openScreen();
  auto thinking = [&]() -> AssistantThinking* {
    auto* r = row(QStringLiteral("thinking"));
    return r ? r->findChild<AssistantThinking*>(QStringLiteral("assistant-thinking")) : nullptr;
  };
  ASSERT_TRUE(thinking());
  EXPECT_EQ(thinking()->text(), QStringLiteral("Vemba is thinking…"));
  EXPECT_TRUE(thinking()->loader()->isVisibleTo(thinking()));
  EXPECT_TRUE(thinking()->mascot()->isBobbing());
  EXPECT_EQ(thinking()->accessibleName(), QStringLiteral("Vemba: Vemba is thinking…"));

  struct Step {
    const char* status;
    const char* activity;
    QString text;
    bool waiting;
  } steps[] = {
      {"working", "searching_flights", narrateStatus(QStringLiteral("searching_flights")), false},
      {"waiting", "", QStringLiteral("Waiting for you"), true},
  };
  for (const Step& s : steps) {
    Json c = conversationJson(s.status);
    if (*s.activity) c["activity"] = s.activity;
    container.read(threadProvider(QStringLiteral("c1")).notifier())
        ->applyEvent(ThreadEvent{QStringLiteral("conversation.updated"), QStringLiteral("c1"), c});
    clock.flush();
    ASSERT_TRUE(thinking()) << s.status;
    EXPECT_EQ(thinking()->text(), s.text);
    EXPECT_EQ(thinking()->loader()->isVisibleTo(thinking()), !s.waiting);
    EXPECT_EQ(thinking()->mascot()->isBobbing(), !s.waiting);
  }
}

// A run of activity lines is one timeline: the newest three while the assistant works, one line once done.
TEST_F(ThreadScreenTest, ActivityLinesFormOneTimelineThatTheKeyboardOpensAndFolds) {
  std::vector<Json> items{messageJson("m0", "Order biryani", 0, {}, "user")};
  const char* lines[] = {"Browsing · https://www.swiggy.com", "Clicking · \"Biryani\"", "Typing · two",
                         "Looking at the page", "Reading a page · https://www.swiggy.com/menu"};
  int at = 1;
  for (const char* line : lines) {
    items.push_back(withRole(messageJson(QStringLiteral("a%1").arg(at), QString::fromUtf8(line), at), "activity"));
    ++at;
  }
  scriptThread(conversationJson("working"), pageOf(items));
  openScreen();
  EXPECT_EQ(screen->keys(), (QStringList{"thinking", "a1", "m0"}));
  auto timeline = [&] { return row(QStringLiteral("a1"))->findChild<TaskTimeline*>(QStringLiteral("task-timeline")); };
  auto toggleTexts = [&] {
    QStringList out;
    for (TimelineToggle* t : timeline()->toggles())
      out.append(t->action().isEmpty() ? t->text() : t->text() + QStringLiteral(" · ") + t->action());
    return out;
  };
  ASSERT_TRUE(timeline());
  EXPECT_EQ(toggleTexts(), QStringList{"2 earlier steps · Show"});
  EXPECT_EQ(timeline()->shownRows(), (QStringList{"Typing “two”", "Looking at the page", "Reading Swiggy"}));

  container.read(threadProvider(QStringLiteral("c1")).notifier())
      ->applyEvent(ThreadEvent{QStringLiteral("conversation.updated"), QStringLiteral("c1"), conversationJson("idle")});
  clock.flush();
  ASSERT_TRUE(timeline());
  EXPECT_EQ(toggleTexts(), QStringList{"5 steps on Swiggy · Show"});

  // Enter opens it, the focus stays on its toggle line, and Space folds it again.
  TimelineToggle* show = timeline()->toggles().first();
  EXPECT_EQ(show->focusPolicy(), Qt::StrongFocus);
  show->setFocus(Qt::TabFocusReason);
  QTest::keyClick(show, Qt::Key_Return);
  clock.flush();
  EXPECT_EQ(timeline()->shownRows().size(), 5);
  EXPECT_EQ(toggleTexts(), QStringList{"Fewer steps"});
  TimelineToggle* fewer = timeline()->toggles().first();
  EXPECT_EQ(screen->window()->focusWidget(), fewer);
  QTest::keyClick(fewer, Qt::Key_Space);
  clock.flush();
  EXPECT_EQ(toggleTexts(), QStringList{"5 steps on Swiggy · Show"});
  EXPECT_GT(screen->list()->rowRect(QStringLiteral("a1")).height(), 0);
}

// The browser task whose goal a line names adds its told steps after that line, as its events come.
TEST_F(ThreadScreenTest, ATimelineTellsTheStepsOfTheTaskItsLineNames) {
  http->on("GET", "/v1/tasks", Reply::status(404));
  scriptThread(conversationJson("idle"),
               pageOf({messageJson("m0", "Order biryani", 0, {}, "user"),
                       withRole(messageJson("a1", "Browsing · Order a chicken biryani for two", 1), "activity"),
                       withRole(messageJson("a2", "Looking at the page", 2), "activity")}));
  openScreen();
  auto timeline = [&] { return row(QStringLiteral("a1"))->findChild<TaskTimeline*>(QStringLiteral("task-timeline")); };
  ASSERT_TRUE(timeline());
  EXPECT_EQ(timeline()->shownRows(), (QStringList{"Order a chicken biryani for two", "Looking at the page"}));

  auto tasks = container.read(browserTaskProvider(QStringLiteral("c1")).notifier());
  const auto data = [](const Json& d) { return AppEvent::fromJson(Json{{"seq", 1}, {"type", "task.x"}, {"data", d}}).data; };
  tasks->applyUpdated(data(Json{{"taskId", "t1"},
                                {"task", {{"id", "t1"},
                                          {"goal", "Order a chicken biryani for two from Meghana's"},
                                          {"status", "running"},
                                          {"createdAt", "2025-06-11T08:00:00Z"}}}}));
  tasks->applyStep(data(Json{{"taskId", "t1"}, {"step", 1}, {"action", "click_e3"},
                             {"target", "button \"Add to cart\""}, {"url", "https://www.swiggy.com/menu"}}));
  tasks->applyStep(data(Json{{"taskId", "t1"}, {"step", 2}, {"action", "type"}, {"target", "input \"Search = biryani\""},
                             {"url", "https://www.swiggy.com/menu"}, {"error", "timed out"}}));
  clock.flush();
  ASSERT_TRUE(timeline());
  ASSERT_EQ(timeline()->toggles().size(), 1);
  EXPECT_EQ(timeline()->toggles().first()->text(), QStringLiteral("4 steps on Swiggy"));
  timeline()->toggles().first()->click();
  clock.flush();
  EXPECT_EQ(timeline()->shownRows(), (QStringList{"Order a chicken biryani for two", "Clicking “Add to cart”",
                                                  "Typing “biryani”", "Looking at the page"}));
}

// The handled tab draws its pending cards with their actions: an approval listed there can be approved.
TEST_F(ThreadScreenTest, TheHandledTabActsOnItsPendingCards) {
  Json approval = cardJson(QStringLiteral("k5"), "approval", "pending", 2);
  approval["card"]["title"] = "Book Chez Anna?";
  Json settled = approval;
  settled["card"]["status"] = "approved";
  scriptThread(conversationJson("waiting"), pageOf({messageJson("m0", "Book a table", 0, {}, "user"), approval}));
  http->on("POST", "/v1/cards/k5", Reply::json(Json{{"message", settled}}));
  openScreen(ThreadLayout::group);
  screen->selectTab(GroupTab::handled);
  clock.flush();
  QWidget* approve = nullptr;
  for (QWidget* w : screen->beingHandled()->findChildren<QWidget*>(QStringLiteral("card-approve")))
    if (w->isVisibleTo(screen->beingHandled())) approve = w;
  ASSERT_TRUE(approve);
  static_cast<QAbstractButton*>(approve)->click();
  clock.flush();
  ASSERT_EQ(http->requestsTo("POST", "/v1/cards/k5").size(), 1);
  EXPECT_EQ(bodyOf(http->requestsTo("POST", "/v1/cards/k5").first()).value("choice", std::string()), "approve");
  EXPECT_EQ(screen->tabBar()->pending(), 0);
}

// The keyboard was on the card's button: when the answered card comes back without it, the keyboard
// stays with the message instead of falling out of the window.
TEST_F(ThreadScreenTest, TheKeyboardStaysOnAMessageWhoseCardWasActedOn) {
  Json approval = cardJson(QStringLiteral("k5"), "approval", "pending", 2);
  Json settled = approval;
  settled["card"]["status"] = "approved";
  scriptThread(conversationJson("waiting"), pageOf({messageJson("m0", "Book a table", 0, {}, "user"), approval}));
  http->on("POST", "/v1/cards/k5", Reply::json(Json{{"message", settled}}));
  openScreen();
  QApplication::setActiveWindow(&root);
  auto* approve = screen->findChild<QAbstractButton*>(QStringLiteral("card-approve"));
  ASSERT_TRUE(approve);
  approve->setFocus(Qt::TabFocusReason);
  approve->click();
  clock.flush();
  QCoreApplication::processEvents();
  ASSERT_EQ(http->requestsTo("POST", "/v1/cards/k5").size(), 1);
  QWidget* now = QApplication::focusWidget();
  ASSERT_TRUE(now);
  EXPECT_TRUE(screen->isAncestorOf(now) && now->isVisible()) << now->metaObject()->className();
  // In the message or after it in reading order, not back at the top of the page.
  QWidget* message = screen->findChild<QWidget*>(QStringLiteral("message-k5"));
  ASSERT_TRUE(message);
  EXPECT_GE(now->mapTo(&root, QPoint()).y(), message->mapTo(&root, QPoint()).y()) << now->metaObject()->className();
}

// A task step asking for someone's number, in the thread as the service sends it: the card offers the
// address book, and the picked contact goes out as the card's answer.
class ThreadContactStepTest : public ConversationsFixture {
protected:
  ThreadContactStepTest()
      : ConversationsFixture({SettableAccountError::none(),
                              contactPickerProvider.overrideWithValue(
                                  ContactPicker([](QWidget*) -> QCoro::Task<std::optional<PickedContact>> {
                                    co_return std::optional<PickedContact>(
                                        PickedContact{QStringLiteral("Meena"), QStringLiteral("98765 43210")});
                                  }))}) {}
  QWidget root;
};

TEST_F(ThreadContactStepTest, APickedContactAnswersTheStep) {
  Json card = cardJson(QStringLiteral("k7"), "question", "pending", 2);
  card["card"]["title"] = "What is the cook's phone number?";
  card["card"]["step"] = "Calling the cook";
  scriptThread(conversationJson("waiting"), pageOf({std::move(card)}));
  http->on("POST", "/v1/cards/k7", Reply::status(500));
  container.attachTo(&root);
  auto* screen = new ThreadScreen(container, nullptr, QStringLiteral("c1"), ThreadLayout::chat, false, &root);
  root.resize(420, 700);
  screen->resize(420, 700);
  root.show();
  clock.flush();
  auto* pick = screen->findChild<QAbstractButton*>(QStringLiteral("contact-step-pick"));
  ASSERT_TRUE(pick);
  pick->click();
  clock.flush();
  ASSERT_EQ(http->requestsTo("POST", "/v1/cards/k7").size(), 1);
  const Json body = bodyOf(http->requestsTo("POST", "/v1/cards/k7").first());
  EXPECT_EQ(body.value("choice", std::string()), "answer");
  EXPECT_EQ(body.value("answer", std::string()), "Meena: 98765 43210");
}

TEST_F(ThreadScreenTest, EditingACardEndsTheThreadsCallMode) {
  scriptThread(conversationJson("waiting"), page(2));
  openScreen();
  const auto callMode = callModeProvider(std::optional<QString>(QStringLiteral("c1")));
  auto keep = container.listen(callMode, [](const bool&) {});
  container.read(callMode.notifier())->toggle();
  ASSERT_TRUE(container.read(callMode));
  screen->startEditing();
  EXPECT_TRUE(screen->isEditing());
  EXPECT_FALSE(container.read(callMode));
}

// A connect card whose "Not now" fails names the app; a network failure says its own words.
TEST_F(ThreadScreenTest, AFailedSkipOfAConnectCardNamesTheApp) {
  Json card = cardJson(QStringLiteral("k3"), "connect", "pending", 3);
  card["card"]["title"] = "Connect Gmail";
  card["card"]["toolkit"] = "gmail";
  scriptThread(conversationJson("waiting"), pageOf({std::move(card)}));
  http->on("POST", "/v1/cards/k3", Reply::status(400));
  OverlayLayer::install(&root);
  openScreen();
  QWidget* decline = screen->findChild<QWidget*>(QStringLiteral("card-decline"));
  ASSERT_TRUE(decline);
  QTest::mouseClick(decline, Qt::LeftButton, {}, decline->rect().center());
  clock.flush();
  ASSERT_TRUE(VembaToast::current());
  EXPECT_EQ(VembaToast::current()->accessibleName(),
            QStringLiteral("Couldn't skip connecting Gmail right now. Please try again in a bit."));

  const auto network = std::make_exception_ptr(NetworkException(QStringLiteral("Couldn't reach Vemba."), nullptr));
  EXPECT_EQ(skipConnectFailureText(network, QStringLiteral("Gmail")), QStringLiteral("Couldn't reach Vemba."));
  MessageCard untitled;
  untitled.title = QStringLiteral("Link your mail");
  EXPECT_EQ(connectCardAppName(untitled), std::nullopt);
  EXPECT_EQ(skipConnectFailureText(nullptr, connectCardAppName(untitled)),
            QStringLiteral("Couldn't skip connecting that app right now. Please try again in a bit."));
}

// A pending approval arriving live, in the shape the service sends it (blank text): the card shows in
// either layout and under either role, approving posts the choice, and the card settles in place.
struct LiveCardCase {
  ThreadLayout layout;
  const char* role;
};

class LiveApprovalTest : public ThreadScreenTest, public ::testing::WithParamInterface<LiveCardCase> {
protected:
  QWidget* shown(const char* name) {
    for (QWidget* w : screen->findChildren<QWidget*>(QLatin1String(name)))
      if (w->isVisible()) return w;
    return nullptr;
  }
  static Json approval(const char* role, const char* status) {
    Json m = withRole(messageJson(QStringLiteral("k9"), QString(), 5), role);
    m["card"] = Json{{"kind", "approval"},
                     {"status", status},
                     {"title", "Book Chez Anna for 4 at 7 pm?"},
                     {"detail", "Friday, table by the window"}};
    return m;
  }
};

TEST_P(LiveApprovalTest, ShowsAndSettlesWhenApproved) {
  const LiveCardCase c = GetParam();
  scriptThread(conversationJson("working"), page(2));
  http->on("POST", "/v1/cards/k9", Reply::json(Json{{"message", approval(c.role, "approved")}}));
  openScreen(c.layout);
  container.read(threadProvider(QStringLiteral("c1")).notifier())
      ->applyEvent(ThreadEvent{QStringLiteral("message.created"), QStringLiteral("c1"), approval(c.role, "pending")});
  clock.flush();
  QWidget* approve = shown("card-approve");
  ASSERT_TRUE(approve);
  EXPECT_GT(approve->height(), 0);
  EXPECT_TRUE(screen->list()->rowRect(QStringLiteral("k9")).intersects(screen->list()->viewport()->rect()));

  QTest::mouseClick(approve, Qt::LeftButton, {}, approve->rect().center());
  clock.flush();
  ASSERT_EQ(http->requestsTo("POST", "/v1/cards/k9").size(), 1);
  EXPECT_EQ(bodyOf(http->requestsTo("POST", "/v1/cards/k9").first()).value("choice", std::string()), "approve");
  EXPECT_FALSE(shown("card-approve"));
  auto* chip = qobject_cast<CardStatusChip*>(shown("card-status-chip"));
  ASSERT_TRUE(chip);
  EXPECT_EQ(chip->chip().label, QStringLiteral("Approved"));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LiveApprovalTest,
    ::testing::Values(LiveCardCase{ThreadLayout::chat, "card"}, LiveCardCase{ThreadLayout::chat, "assistant"},
                      LiveCardCase{ThreadLayout::group, "card"}, LiveCardCase{ThreadLayout::group, "assistant"}),
    [](const ::testing::TestParamInfo<LiveCardCase>& info) {
      return std::string(info.param.layout == ThreadLayout::group ? "group_" : "chat_") + info.param.role;
    });

TEST_F(ThreadScreenTest, ReconnectingShowsOnAStallUnlessTheOfflineBannerExplainsIt) {
  scriptThread(conversationJson("working"), page(2));
  openScreen();
  EXPECT_FALSE(screen->reconnectingHint()->isShown());
  // The watchdog's first nudge refreshes quietly; a silence that goes on shows the hint.
  clock.advance(std::chrono::seconds(20 + 100 + 1));
  EXPECT_TRUE(container.read(threadStallProvider(QStringLiteral("c1"))));
  EXPECT_TRUE(screen->reconnectingHint()->isShown());
  clock.advance(std::chrono::milliseconds(ReconnectingHint::kFadeMs));
  EXPECT_TRUE(screen->reconnectingHint()->isVisible());

  SettableAccountError::of(container).set(QStringLiteral("No connection"));
  clock.flush();
  EXPECT_FALSE(screen->reconnectingHint()->isShown());
  clock.advance(std::chrono::milliseconds(ReconnectingHint::kFadeMs));
  EXPECT_FALSE(screen->reconnectingHint()->isVisible());
}

TEST_F(ThreadScreenTest, EndShowsWhileActiveAndAFailedStopShowsTheErrorAndStays) {
  scriptThread(conversationJson("waiting"), page(2));
  OverlayLayer::install(&root);
  openScreen();
  EndButton* end = screen->header()->endButton();
  EXPECT_TRUE(end->isVisible());
  EXPECT_EQ(screen->header()->title(), QStringLiteral("Trip"));

  http->on("POST", "/v1/conversations/c1/stop", Reply::status(500));
  end->click();
  EXPECT_TRUE(end->isBusy());
  end->click();  // ignored while it runs
  runTaskOnClock(clock.sleep(std::chrono::seconds(1)));
  EXPECT_FALSE(end->isBusy());
  const auto stops = std::count_if(http->requests().begin(), http->requests().end(), [](const HttpRequest& r) {
    return r.method == "POST" && r.url.path() == QStringLiteral("/v1/conversations/c1/stop");
  });
  EXPECT_EQ(stops, 1);
  ASSERT_TRUE(VembaToast::current());

  container.read(threadProvider(QStringLiteral("c1")).notifier())
      ->applyEvent(ThreadEvent{QStringLiteral("conversation.updated"), QStringLiteral("c1"), conversationJson("idle")});
  clock.flush();
  EXPECT_FALSE(end->isVisible());
}

TEST_F(ThreadScreenTest, ADeletedConversationSaysSoOnce) {
  scriptThread(conversationJson(), page(2));
  OverlayLayer::install(&root);
  openScreen();
  auto notifier = container.read(threadProvider(QStringLiteral("c1")).notifier());
  notifier->applyEvent(ThreadEvent{QStringLiteral("conversation.deleted"), QStringLiteral("c1"), Json::object()});
  clock.flush();
  ASSERT_TRUE(VembaToast::current());
  EXPECT_EQ(VembaToast::current()->accessibleName(), QStringLiteral("That conversation was deleted."));
}

TEST_F(ThreadScreenTest, KeysScrollTheListAndEndFollowsTheNewestAgain) {
  scriptThread(conversationJson(), page(60));
  openScreen();
  VirtualList* list = screen->list();
  list->setFocus();
  QTest::keyClick(list, Qt::Key_PageUp);
  clock.advance(ThreadAutoscroll::kScrollSettle);
  EXPECT_GT(list->offset(), 0);
  EXPECT_FALSE(screen->autoscroll()->isPinned());
  QTest::keyClick(list, Qt::Key_Home);
  clock.advance(ThreadAutoscroll::kScrollSettle);
  EXPECT_EQ(list->offset(), list->maxOffset());
  QTest::keyClick(list, Qt::Key_End);
  clock.advance(ThreadAutoscroll::kScrollSettle);
  EXPECT_EQ(list->offset(), 0);
  EXPECT_TRUE(screen->autoscroll()->isPinned());

  // The jump button brings the list back after reading older messages.
  QTest::keyClick(list, Qt::Key_PageUp);
  clock.advance(ThreadAutoscroll::kScrollSettle);
  ASSERT_TRUE(screen->jumpButton()->isVisible());
  screen->jumpButton()->click();
  clock.advance(std::chrono::milliseconds(ThreadAutoscroll::kMoveMs));
  EXPECT_EQ(list->offset(), 0);
  EXPECT_TRUE(screen->autoscroll()->isPinned());
}

TEST(ThreadEntries, ThinkingRowAndLiveCardPlacement) {
  auto msg = [](const char* id, const char* role = "assistant") {
    return Message::fromJson(withRole(messageJson(id, "x", 0), role));
  };
  Message question = Message::fromJson(cardJson("q", "question", "pending", 1));
  auto conv = [](ConversationStatus status) {
    Conversation c;
    c.id = QStringLiteral("c1");
    c.status = status;
    return std::optional<Conversation>(c);
  };
  const MessageList plain{msg("m0", "user"), msg("m1")};
  const MessageList asking{msg("m0", "user"), question};
  struct Case {
    const char* name;
    ThreadLayout layout;
    std::optional<Conversation> conversation;
    MessageList messages;
    bool streaming;
    bool thinking;
  };
  const Case cases[] = {
      {"working", ThreadLayout::chat, conv(ConversationStatus::working), plain, false, true},
      {"working, streaming", ThreadLayout::chat, conv(ConversationStatus::working), plain, true, false},
      {"waiting on a question", ThreadLayout::chat, conv(ConversationStatus::waiting), asking, false, false},
      {"waiting, no question", ThreadLayout::chat, conv(ConversationStatus::waiting), plain, false, true},
      {"idle", ThreadLayout::chat, conv(ConversationStatus::idle), plain, false, false},
      {"no conversation", ThreadLayout::chat, std::nullopt, plain, false, false},
      {"group", ThreadLayout::group, conv(ConversationStatus::working), plain, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(thinkingFor(c.layout, c.conversation, c.messages, shownOf(c.messages, c.layout), c.streaming), c.thinking)
        << c.name;
  }

  const MessageList run{msg("m0", "user"), msg("m1"), msg("m2", "user"), msg("m3")};
  auto keys = [&](const MessageList& list, ThreadLayout layout, ThreadEntryFacts facts) {
    QStringList out;
    for (const ThreadEntry& e : threadEntries(list, shownOf(list, layout), layout, facts)) out.append(e.key);
    return out;
  };
  ThreadEntryFacts facts;
  facts.liveCard = true;
  facts.runRequest = 0;
  facts.thinking = true;
  EXPECT_EQ(keys(run, ThreadLayout::chat, facts), (QStringList{"m0", "live-task", "m1", "m2", "m3", "thinking"}));
  facts.runRequest = -1;  // the run's message is not loaded
  facts.hasMore = true;
  EXPECT_EQ(keys(run, ThreadLayout::chat, facts),
            (QStringList{"load-older", "m0", "m1", "m2", "m3", "live-task", "thinking"}));
  facts.runRequest = 0;
  facts.thinking = false;
  facts.hasMore = false;
  EXPECT_EQ(keys(run, ThreadLayout::group, facts), (QStringList{"m0", "m1", "m2", "m3"}));  // never in groups
}

TEST(ThreadEntries, PendingCheckAndComposerHints) {
  const MessageList older{Message::fromJson(cardJson("h1", "human_check", "pending", 0)),
                          Message::fromJson(cardJson("h2", "human_check", "answered", 1))};
  EXPECT_EQ(pendingCheck(older), std::nullopt);  // a newer settled check hides the older pending one
  const MessageList fresh{Message::fromJson(cardJson("h2", "human_check", "answered", 1)),
                          Message::fromJson(cardJson("h3", "human_check", "pending", 2))};
  EXPECT_EQ(pendingCheck(fresh), std::optional<QString>("h3"));

  Conversation named;
  named.title = QStringLiteral("Dinner");
  Conversation blank;
  EXPECT_EQ(composerHint(true, true, ThreadLayout::group, named), QStringLiteral("What should I change?"));
  EXPECT_EQ(composerHint(false, true, ThreadLayout::group, named), QStringLiteral("Suggest a change to the email"));
  EXPECT_EQ(composerHint(false, false, ThreadLayout::group, named), QStringLiteral("Talk inside Dinner…"));
  EXPECT_EQ(composerHint(false, false, ThreadLayout::group, blank), QStringLiteral("Talk inside New chat…"));
  EXPECT_EQ(composerHint(false, false, ThreadLayout::group, std::nullopt), QStringLiteral("Talk inside this intent…"));
  EXPECT_EQ(composerHint(false, false, ThreadLayout::chat, named), QStringLiteral("Continue this conversation…"));
}

}  // namespace
}  // namespace vemba::conversations_test
namespace vemba::conversations_test {
namespace {

// In its place in the thread: one line tall when empty, grows with its lines, then scrolls; the
// panel around it follows and the text area always holds whole lines.
TEST_F(ThreadScreenTest, TheComposerFieldFitsItsLines) {
  // Under the app's own style sheet, which pads every text edit.
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  const auto unstyled = qScopeGuard([] { qApp->setStyleSheet(QString()); });
  scriptThread(conversationJson(), page(3));
  openScreen();
  auto* field = screen->findChild<ComposerField*>(QStringLiteral("composer-field"));
  ASSERT_TRUE(field);
  QWidget* panel = screen->findChild<QWidget*>(QStringLiteral("composer-panel"));
  ASSERT_TRUE(panel);
  struct Case {
    QString text;
    int lines;
    bool scrolls;
  };
  const Case cases[] = {{QString(), 1, false},
                        {QStringLiteral("one\ntwo\nthree"), 3, false},
                        {QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8"), ComposerField::kMaxLines, true},
                        {QString(), 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    field->setPlainText(c.text);
    QCoreApplication::processEvents();
    // Read once the field is laid out in its own font: before, it measures the application's.
    const int line = field->lineHeight();
    ASSERT_GT(line, 10);
    EXPECT_EQ(field->height(), field->heightForLines(c.lines));
    EXPECT_GE(field->viewport()->height(), c.lines * line);  // no line cut off
    EXPECT_LT(field->viewport()->height(), (c.lines + 1) * line);
    EXPECT_LE(field->viewport()->y() + field->viewport()->height(), field->height());
    EXPECT_EQ(field->verticalScrollBar()->maximum() > 0, c.scrolls);
    // The panel hugs the field: no empty band above the text.
    EXPECT_LE(panel->height(), field->height() + 12);
  }
  EXPECT_EQ(field->heightForLines(1), 58);
}

// Assistive tools read a thread from its top: the bar above the messages, the messages, the composer.
TEST(ThreadFrameOrder, TheBarAboveIsReadBeforeTheMessages) {
  auto* top = new QWidget;
  auto* body = new QWidget;
  auto* bottom = new QWidget;
  ThreadFrame frame(top, body, bottom);
  QList<QWidget*> order;
  for (QObject* child : frame.children())
    if (auto* w = qobject_cast<QWidget*>(child); w && (w == top || w == body->parentWidget() || w == bottom))
      order.append(w);
  EXPECT_EQ(order, (QList<QWidget*>{top, body->parentWidget(), bottom}));
}

}  // namespace
}  // namespace vemba::conversations_test
