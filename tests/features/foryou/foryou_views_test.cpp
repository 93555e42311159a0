/*
 * Exercises the deck's widgets in a test window, from the geometry of the home stack and its
 * turning up to whole cards and the "/feed" screen behind a router. Cards are parsed from JSON,
 * placed at fixed sizes and inspected through object names, visible texts and state getters.
 * Turning, fading and loading run on the fixture's clock, so a test advances it to an exact moment
 * and reads the state there. The window carries the provider container, which widgets placed on
 * its page rely on.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "core/navigation/page_refresh.h"
#include "core/navigation/router.h"
#include "core/ui/focus_ring.h"
#include "core/ui/tab_order.h"
#include "core/widgets/pill_button.h"
#include "core/widgets/vemba_toast.h"
#include "features/foryou/presentation/cards/foryou_card_view.h"
#include "features/foryou/presentation/cards/foryou_channel_card.h"
#include "features/foryou/presentation/fit/fit_layouts.h"
#include "features/foryou/presentation/cards/home_foryou_card.h"
#include "features/foryou/presentation/foryou_screen.h"
#include "features/foryou/presentation/home/home_foryou_stack.h"
#include "features/foryou/presentation/widgets/foryou_action_buttons.h"
#include "features/foryou/presentation/widgets/foryou_card_parts.h"
#include "features/foryou/presentation/widgets/foryou_icon_view.h"
#include "foryou_fixture.h"
#include "support/image_bytes.h"
#include "support/overlay_window.h"
#include "support/widget_texts.h"

namespace vemba::foryou_test {
namespace {

// Goes through the real parser. The extra fields must leave a valid card, since the result is
// dereferenced unchecked.
ForYouCard parsedCard(const QString& id, Json extra = Json::object()) { return *ForYouCard::tryParse(cardJson(id, std::move(extra))); }

// With d as a card's index minus the page, a waiting card has scale 1 - 0.045d and sits 9d pixels
// down, both stopping at d = 2. From d = 2 to 3 it fades out. At page 0.5 card 2 has d = 1.5, so
// 0.9325 and 13.5 pixels, and card 3 has d = 2.5, so half opacity. A card already passed keeps its
// full size and moves up by d times the height: -0.5 of 400 is -200.
TEST(HomeStackGeometryTest, CardsPeekBelowTheFrontAndFollowThePosition) {
  struct Case {
    const char* what;
    qreal page;
    // index, scale, dy (in pixels for a height of 400), opacity, front; deepest first
    QList<HomeStackPlacement> placed;
  };
  const Case cases[] = {
      {"at rest on the first card", 0,
       {{3, 0.91, 18, 0, false}, {2, 0.91, 18, 1, false}, {1, 0.955, 9, 1, false}, {0, 1, 0, 1, true}}},
      {"half way: the next card is the front", 0.5,
       {{3, 0.91, 18, 0.5, false}, {2, 0.9325, 13.5, 1, false}, {1, 0.9775, 4.5, 1, true}, {0, 1, -200, 1, false}}},
      {"on the second card: the first has gone up", 1,
       {{4, 0.91, 18, 0, false}, {3, 0.91, 18, 1, false}, {2, 0.955, 9, 1, false}, {1, 1, 0, 1, true}, {0, 1, -400, 1, false}}},
      {"pulled down past the first card: the whole stack follows", -0.1,
       {{3, 0.91, 58, 0, false}, {2, 0.91, 58, 1, false}, {1, 0.955, 49, 1, false}, {0, 1, 40, 1, true}}},
      {"on the last card (where a wrap starts)", 4, {{4, 1, 0, 1, true}, {3, 1, -400, 1, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QList<HomeStackPlacement> placed = placeHomeStack(c.page, 5, 400);
    // Must hold before the loop, which indexes both lists with the same counter.
    ASSERT_EQ(placed.size(), c.placed.size());
    for (int i = 0; i < int(placed.size()); ++i) {
      EXPECT_EQ(placed[i].index, c.placed[i].index);
      EXPECT_NEAR(placed[i].scale, c.placed[i].scale, 1e-9);
      EXPECT_NEAR(placed[i].dy, c.placed[i].dy, 1e-9);
      EXPECT_NEAR(placed[i].opacity, c.placed[i].opacity, 1e-9);
      EXPECT_EQ(placed[i].front, c.placed[i].front);
    }
  }
  EXPECT_TRUE(placeHomeStack(0, 0, 400).isEmpty());
  // Half the given size up to a limit: 700 gives 350, while 1200 gives 440 and not 600.
  EXPECT_EQ(homeCardIdeal(700), 350);
  EXPECT_EQ(homeCardIdeal(1200), 440);
}

class ForYouViewsTest : public ForYouFixture {
protected:
  // The container is attached before a widget is put on the page, so that the widgets can find it
  // through their window.
  ForYouViewsTest() : window(QSize(430, 860)) {
    container.attachTo(&window.window);
    window.page->show();
  }
  // The current toast is reached through static functions and would carry over into the next test.
  // This body runs before the members are destroyed, so the window still exists.
  ~ForYouViewsTest() override { VembaToast::hide(); }

  // A stack of bare cards named card0, card1 and so on. It belongs to the window's page, so a test
  // need not delete it.
  HomeForYouStack* stackOf(int cards) {
    auto* stack = new HomeForYouStack(window.page);
    stack->setGeometry(0, 0, 400, 462);
    stack->setCards(cards, [](int i, QWidget* parent) {
      auto* card = new QWidget(parent);
      card->setObjectName(QStringLiteral("card%1").arg(i));
      return card;
    });
    stack->show();
    return stack;
  }

  // A member of the derived class, so it is destroyed before the fixture's container that its
  // widgets use.
  test::OverlayWindow window;
};

TEST_F(ForYouViewsTest, TheStackTurnsByItselfWrapsWithAFadeAndStopsForGoodWhenTouched) {
  HomeForYouStack* stack = stackOf(3);
  ASSERT_TRUE(stack->turning());
  // Five seconds of rest and then the turn itself, which is over within the 600 ms that follow.
  clock.advance(5000ms);
  clock.advance(600ms);
  EXPECT_EQ(stack->currentIndex(), 1);
  clock.advance(5600ms);
  EXPECT_EQ(stack->currentIndex(), 2);
  // 5 s after the last card settled (at 11.1 s): fade out, jump to the first, fade in.
  clock.advance(4900ms);
  // The clock stands at 16.1 s when the fade begins. 80 ms later the stack is partly faded and
  // still on the last card, because the jump waits until the card has faded out.
  clock.advance(80ms);
  EXPECT_LT(stack->fade(), 1);
  EXPECT_EQ(stack->currentIndex(), 2);
  clock.advance(400ms);
  EXPECT_EQ(stack->currentIndex(), 0);
  EXPECT_EQ(stack->fade(), 1);

  QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  // Sent to the card and not to the stack: a press anywhere on a card has to reach the stack's own
  // bookkeeping.
  QApplication::sendEvent(stack->frontCard(), &press);
  EXPECT_TRUE(stack->touched());
  // Time for three more turns, had the press merely paused the stack.
  clock.advance(20000ms);
  EXPECT_EQ(stack->currentIndex(), 0);
  EXPECT_FALSE(stack->turning());
}

TEST_F(ForYouViewsTest, TheStackWaitsWhilePointedAtOrWithOneCardAndKeysTurnIt) {
  HomeForYouStack* one = stackOf(1);
  // A single card has nothing to turn to.
  EXPECT_FALSE(one->turning());
  delete one;

  HomeForYouStack* stack = stackOf(3);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(stack, &enter);
  EXPECT_FALSE(stack->turning());
  // More than two turns long, so a stack that went on turning under the pointer would have moved.
  clock.advance(12000ms);
  EXPECT_EQ(stack->currentIndex(), 0);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(stack, &leave);
  // Pointing at the stack only pauses it. Unlike a press, it does not count as touching, so the
  // turning resumes.
  EXPECT_TRUE(stack->turning());

  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(stack, &down);
  // A turn by key is finished within 400 ms; the next key is sent after that so the two turns do
  // not overlap.
  clock.advance(400ms);
  EXPECT_EQ(stack->currentIndex(), 1);
  QKeyEvent pageUp(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
  QApplication::sendEvent(stack, &pageUp);
  clock.advance(400ms);
  EXPECT_EQ(stack->currentIndex(), 0);
  EXPECT_TRUE(stack->touched()) << "keys are the user's hand too";
}

TEST_F(ForYouViewsTest, TheKeyboardOnTheFrontCardHoldsTheStackEnterPressesItsButtonAndTabSkipsTheCardBehind) {
  auto* stack = new HomeForYouStack(window.page);
  stack->setGeometry(0, 0, 400, 462);
  int opened = 0;
  QList<int> pressed;
  stack->setCards(3, [&](int i, QWidget* parent) {
    // Both the card and the button inside it react to Enter. If the inner button let the key
    // through, the card would open as well, and the opened counter would show it.
    auto* card = new QPushButton(parent);  // a card opens on Enter too
    card->setAutoDefault(true);
    QObject::connect(card, &QPushButton::clicked, [&opened] { ++opened; });
    auto* action = new QPushButton(QStringLiteral("No thanks"), card);
    action->setObjectName(QStringLiteral("action%1").arg(i));
    QObject::connect(action, &QPushButton::clicked, [&pressed, i] { pressed << i; });
    return card;
  });
  stack->show();
  FocusRing::install(*qApp);
  TabOrder::install(*qApp);
  // Keyboard focus in Qt belongs to the active window, and a test window does not become active by
  // itself.
  QApplication::setActiveWindow(&window.window);
  auto* action = stack->findChild<QPushButton*>(QStringLiteral("action0"));
  ASSERT_TRUE(action);
  action->setFocus(Qt::TabFocusReason);
  // Focus inside the front card holds the stack as the pointer does, so the card cannot slide away
  // from under the keyboard.
  EXPECT_FALSE(stack->turning());
  clock.advance(12000ms);
  EXPECT_EQ(stack->currentIndex(), 0);
  QTest::keyClick(action, Qt::Key_Return);
  EXPECT_EQ(pressed, QList<int>{0});
  EXPECT_EQ(opened, 0) << "Enter stops at the focused button";

  // Focus away: it turns again; the card it turned from slides behind and takes no focus.
  action->clearFocus();
  // Losing focus releases the stack. Enter on the button was not counted as a touch that stops it
  // for good.
  EXPECT_TRUE(stack->turning());
  clock.advance(5600ms);
  ASSERT_EQ(stack->currentIndex(), 1);
  auto* behind = stack->findChild<QPushButton*>(QStringLiteral("action0"));
  // The card behind is still visible, so being hidden does not explain why Tab skips it. The stack
  // has to keep it out of the chain itself.
  ASSERT_TRUE(behind && behind->isVisible());
  const QList<QWidget*> stops = TabOrder::chain(&window.window);
  EXPECT_FALSE(stops.contains(behind));
  EXPECT_TRUE(stops.contains(stack->findChild<QPushButton*>(QStringLiteral("action1"))));

  // The focused card goes (dismissed): the keyboard lands on the card in front, not nowhere.
  stack->findChild<QPushButton*>(QStringLiteral("action1"))->setFocus(Qt::TabFocusReason);
  stack->setCards(2, [](int, QWidget* parent) {
    auto* card = new QWidget(parent);
    new QPushButton(QStringLiteral("Deny"), card);
    return card;
  });
  QWidget* now = QApplication::focusWidget();
  ASSERT_TRUE(now);
  // A focus widget alone is not enough: it must lie inside the front card, since focus on the card
  // behind would be out of the user's sight.
  EXPECT_TRUE(stack->frontCard() && stack->frontCard()->isAncestorOf(now));
}

// A small valid PNG, used both as a proper bitmap and as wrong content behind an .svg path.
QByteArray pngBytes() {
  QImage image(8, 8, QImage::Format_ARGB32);
  image.fill(Qt::red);
  return test::imageBytes(image, "PNG");
}

TEST_F(ForYouViewsTest, ServedArtworkIsDrawnAsSvgOnlyWhenItIsSvg) {
  const QByteArray svg = R"(<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8"/></svg>)";
  struct Case {
    const char* path;
    QByteArray bytes;
    int status;
    ForYouIconView::Shown shown;
  };
  // Being drawn as SVG takes both a path ending in .svg, in any case of letters, and content that
  // looks like SVG. A PNG or an HTML page behind an .svg path falls back and is not tried as a
  // bitmap. A 404 falls back too.
  const Case cases[] = {
      {"/v1/pill-art/a.svg", svg, 200, ForYouIconView::Shown::svg},
      {"/v1/pill-art/B.SVG", svg, 200, ForYouIconView::Shown::svg},
      {"/v1/pill-art/c.svg", pngBytes(), 200, ForYouIconView::Shown::fallback},
      {"/v1/pill-art/d.svg", "<html><body>not found</body></html>", 200, ForYouIconView::Shown::fallback},
      {"/v1/pill-art/e.png", pngBytes(), 200, ForYouIconView::Shown::bitmap},
      {"/v1/pill-art/f.png", "", 404, ForYouIconView::Shown::fallback},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The content type is the same for all rows and says nothing about the format, so the outcome
    // depends on path, bytes and status.
    http->on("GET", c.path, Reply::text(c.status, c.bytes, "application/octet-stream"));
    auto* view = new ForYouIconView(ForYouIcon{ForYouIcon::Form::url, QString::fromLatin1(c.path), false}, 18,
                                    new QWidget, std::nullopt, window.page);
    bool loaded = false;
    QObject::connect(view, &ForYouIconView::loaded, [&] { loaded = true; });
    view->show();
    // Moves on in steps of 10 ms until the view reports that it is done, for at most 200 ms. The
    // signal comes for a fallback as well, so a failed load does not run into the limit.
    for (int i = 0; i < 20 && !loaded; ++i) clock.advance(10ms);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(view->shown(), c.shown);
  }
  // Leading spaces and a byte order mark are skipped before the tag is looked for.
  EXPECT_TRUE(looksLikeSvg("  \xef\xbb\xbf<svg/>"));
  EXPECT_FALSE(looksLikeSvg(QByteArray(600, ' ') + "<svg/>")) << "only the first 512 bytes count";
}

TEST_F(ForYouViewsTest, ActionPillsLeaveOutFillAndToggleAndMarkTheMainOne) {
  // Five actions in server order. "a" (fill) and "d" (toggle) get no pill, which leaves b, c and
  // e.
  const ForYouCard card = parsedCard("k", {{"actions", Json::array({
                                                           {{"id", "a"}, {"label", "Reply"}, {"style", "fill"}},
                                                           {{"id", "b"}, {"label", "Later"}, {"style", "snooze"}},
                                                           {{"id", "c"}, {"label", "Book"}, {"style", "primary"}},
                                                           {{"id", "d"}, {"label", "On"}, {"style", "toggle"}},
                                                           {{"id", "e"}, {"label", "More"}, {"style", "secondary"}},
                                                       })}});
  struct Case {
    const char* what;
    bool firstIsPrimary;
    bool noPrimary;
    std::optional<int> limit;
    QStringList shown;
    QStringList ink;  // the filled pills
  };
  // The limit counts pills after the leaving out: 2 gives b and c, where counting the raw actions
  // would give b alone. Likewise "first" means the first pill shown, so b is filled and c,
  // although styled primary, is not.
  const Case cases[] = {
      {"styled", false, false, std::nullopt, {"b", "c", "e"}, {"c"}},
      {"limit 2", false, false, 2, {"b", "c"}, {"c"}},
      {"first is primary whatever its style", true, false, std::nullopt, {"b", "c", "e"}, {"b"}},
      {"no primary", false, true, std::nullopt, {"b", "c", "e"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ForYouActionButtons::Options options;
    options.keyPrefix = QStringLiteral("k-");
    options.firstIsPrimary = c.firstIsPrimary;
    options.noPrimary = c.noPrimary;
    options.limit = c.limit;
    ForYouActionButtons buttons(card, options);
    QStringList shown;
    QStringList ink;
    for (QAbstractButton* button : buttons.buttons()) {
      // Cuts off the two characters of the "k-" prefix, leaving the action's id.
      const QString id = button->objectName().mid(2);
      shown.append(id);
      // A filled pill is recognised by its class name, so renaming that class empties this list
      // and fails the test.
      if (QString::fromLatin1(button->metaObject()->className()).contains(QStringLiteral("InkPill"))) ink.append(id);
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(ink, c.ink);
  }
  ForYouActionButtons::Options busy;
  busy.keyPrefix = QStringLiteral("k-");
  // The action in progress is disabled and gets a spinner; the other pills stay usable.
  busy.busyId = QStringLiteral("c");
  ForYouActionButtons running(card, busy);
  for (QAbstractButton* button : running.buttons())
    EXPECT_EQ(button->isEnabled(), button->objectName() != QStringLiteral("k-c")) << button->objectName().toStdString();
  EXPECT_NE(running.findChild<ForYouSpinner*>(), nullptr);
}

TEST_F(ForYouViewsTest, AHomeCardPicksItsBodyByKindAndTightensUnder300) {
  const Json tracker{{"steps", Json::array({{{"id", "s1"}, {"title", "Booked"}}})}, {"homeSteps", 1}};
  const Json rows = Json::array({{{"title", "Invoice"}, {"icon", "bill"}}});
  struct Case {
    const char* what;
    Json extra;
    HomeForYouCard::Body body;
  };
  // The order of choice: a reply draft shows text whatever else it carries, then a tracker, then
  // rows, and text when none of these apply.
  const Case cases[] = {
      {"a tracker wins over rows", {{"tracker", tracker}, {"rows", rows}}, HomeForYouCard::Body::tracker},
      {"rows", {{"rows", rows}}, HomeForYouCard::Body::rows},
      {"a reply draft shows its text even with a tracker", {{"kind", "reply_drafts"}, {"tracker", tracker}}, HomeForYouCard::Body::text},
      {"plain text", {{"body", "A long body"}}, HomeForYouCard::Body::text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(HomeForYouCard::bodyFor(parsedCard("h", c.extra)), c.body);
  }
  auto* card = new HomeForYouCard(parsedCard("h", {{"body", "Text"}, {"actions", Json::array({{{"id", "a"}, {"label", "Go"}},
                                                                                             {{"id", "b"}, {"label", "Two"}},
                                                                                             {{"id", "c"}, {"label", "Three"}}})}}),
                                  std::nullopt, std::nullopt, false, window.page);
  // One pixel under the limit. The card is then resized to exactly 300, which is no longer
  // compact, so the layout must follow a resize and not just the first size.
  card->setGeometry(0, 0, 380, 299);
  card->show();
  EXPECT_TRUE(card->compact());
  card->resize(380, 300);
  EXPECT_FALSE(card->compact());
  EXPECT_NE(card->findChild<QWidget*>(HomeForYouCard::actionKey("h", "b")), nullptr);
  EXPECT_EQ(card->findChild<QWidget*>(HomeForYouCard::actionKey("h", "c")), nullptr) << "at most two buttons";
}

// A source is low below 50. The line names the first three and counts the rest, so four sources
// give more = 1.
TEST(ForYouSourcesTest, UnverifiedOnlyForALowSourceAmongTheShownThree) {
  auto source = [](const char* name, int credibility) {
    ForYouSource s;
    s.publisher = QString::fromLatin1(name);
    s.credibility = credibility;
    return s;
  };
  struct Case {
    const char* what;
    QList<ForYouSource> sources;
    int more;
    bool unverified;
  };
  const Case cases[] = {
      {"low among the first three", {source("a", 90), source("b", 40), source("c", 80), source("d", 90)}, 1, true},
      {"low only as the fourth", {source("a", 90), source("b", 60), source("c", 80), source("d", 10)}, 1, false},
      {"exactly 50 is not low", {source("a", 50)}, 0, false},
      {"none", {}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SourcesLine line = sourcesLineOf(c.sources);
    // The cast type matches Qt's size type, as std::min needs both arguments to be of one type.
    EXPECT_EQ(line.shown.size(), std::min<qsizetype>(3, c.sources.size()));
    EXPECT_EQ(line.more, c.more);
    EXPECT_EQ(line.unverified, c.unverified);
  }
}

TEST_F(ForYouViewsTest, TheFullCardShowsItsChipsFactsActionsAndSources) {
  const ForYouCard card = parsedCard(
      "f", {{"status", "needs_you"}, {"tier", "ask"}, {"category", "inbox"}, {"body", "Pay the bill"},
            {"facts", Json::array({{{"label", "Due"}, {"value", "Friday"}}})},
            {"actions", Json::array({{{"id", "pay"}, {"label", "Pay now"}, {"style", "primary"}}})},
            {"sources", Json::array({{{"publisher", "Bank"}, {"url", "https://bank.example"}, {"credibility", 30}}})}});
  // The view is never shown, so its parts have to exist without a show event.
  ForYouCardView view(card, std::nullopt, std::nullopt);
  view.resize(400, 700);
  EXPECT_NE(view.findChild<QWidget*>(ForYouCardView::statusKey("f")), nullptr);
  EXPECT_NE(view.findChild<QWidget*>(ForYouCardView::tierKey("f")), nullptr);
  EXPECT_NE(view.findChild<QWidget*>(ForYouCardView::factsKey("f")), nullptr) << "inbox facts sit in the panel";
  EXPECT_NE(view.findChild<QWidget*>(ForYouCardView::sourcesKey("f")), nullptr);
  // Comes from the source's credibility of 30, which is under 50.
  EXPECT_TRUE(test::showsText(&view, QStringLiteral("unverified")));
  EXPECT_TRUE(test::showsText(&view, QStringLiteral("• Needs you")));

  // The last argument is the id of the action in progress; its button is there but cannot be
  // pressed again.
  ForYouCardView busy(card, std::nullopt, QStringLiteral("pay"));
  auto* pay = busy.findChild<QAbstractButton*>(ForYouCardView::actionKey("f", "pay"));
  ASSERT_NE(pay, nullptr);
  EXPECT_FALSE(pay->isEnabled());
}

// A card following the send one of its actions scheduled shows the countdown instead of its buttons.
TEST_F(ForYouViewsTest, TheFullCardFollowingASendShowsItsCountdownInPlaceOfItsButtons) {
  const ForYouCard card = parsedCard(
      "m", {{"actions", Json::array({{{"id", "text"}, {"label", "Text her"}, {"style", "primary"}}})}});
  const std::optional<PendingSend> send = PendingSend::parse(
      Json{{"id", "s1"}, {"at", "2030-01-01T08:00:00Z"}, {"seconds", 30}, {"to", "Mum"}, {"state", "waiting"}});
  // The send is dereferenced by the view when it builds the countdown, so a failed parse has to
  // end the test here.
  ASSERT_TRUE(send);
  ForYouCardView view(card, std::nullopt, std::nullopt, send);
  // The button is gone and not just hidden, so the same action cannot be started twice while its
  // send is pending.
  EXPECT_EQ(view.findChild<QAbstractButton*>(ForYouCardView::actionKey("m", "text")), nullptr);
  EXPECT_NE(view.findChild<QWidget*>(QStringLiteral("send-countdown")), nullptr);
  EXPECT_NE(view.findChild<QWidget*>(QStringLiteral("send-stop")), nullptr);
}

TEST_F(ForYouViewsTest, AFittedConnectCardTooTallHidesItsSectionsAndKeepsItsActions) {
  const ForYouCard card = parsedCard(
      "wa", {{"kind", "whatsapp_connect"}, {"body", "I read along so you don't have to."},
             {"chips", Json::array({"Read only", "Off any time"})},
             {"rows", Json::array({{{"icon", "chat"}, {"title", "Anna"}, {"detail", "Dinner at 8"}}})},
             {"actions", Json::array({{{"id", "connect"}, {"label", "Connect"}, {"style", "primary"}}})}});
  // The order holds when the card names no sections itself. "about" closes the list, after the
  // actions.
  EXPECT_EQ(ForYouChannelCard(card, false, true).sections(),
            (QList<ForYouSection>{ForYouSection::example, ForYouSection::points, ForYouSection::actions, ForYouSection::about}))
      << "with rows and no sections of its own: example, points, actions";
  struct Case {
    int height;
    bool hidden;
  };
  // The same card at a height where everything fits and at one where it does not. When space is
  // short, the parts that may hide give way to the actions.
  for (const Case& c : {Case{900, false}, Case{300, true}}) {
    SCOPED_TRACE(c.height);
    auto* view = new ForYouChannelCard(card, false, true, window.page);
    view->setGeometry(0, 0, 380, c.height);
    view->show();
    const QList<ForYouHideWhenShort*> parts = view->findChildren<ForYouHideWhenShort*>();
    // Without this the loop below would pass on a card with no such parts.
    ASSERT_FALSE(parts.isEmpty());
    for (ForYouHideWhenShort* part : parts) EXPECT_EQ(part->hiddenWhenShort(), c.hidden);
    auto* connect = view->findChild<QAbstractButton*>(ForYouCardView::actionKey("wa", "connect"));
    ASSERT_NE(connect, nullptr);
    // Asks about visibility relative to the card, so the state of the window around it does not
    // matter.
    EXPECT_TRUE(connect->isVisibleTo(view)) << "the actions always stay";
    delete view;
  }
}

// The "/feed" screen in a router of its own.
class ForYouScreenTest : public ForYouViewsTest {
protected:
  // Hides the fixture's open() without arguments, so these tests subscribe to the deck themselves
  // before calling it. Both routes are needed only as far as the tests go: "/" is an empty page,
  // "/feed" the screen under test. The short advance at the end lets the first build and its
  // queued work finish.
  void open(const QString& location) {
    RouterConfig config;
    config.container = &container;
    Route home;
    home.pattern = QStringLiteral("/");
    home.screen = [](const ScreenContext&) -> QWidget* { return new QWidget(); };
    Route feed;
    feed.pattern = QStringLiteral("/feed");
    feed.screen = [](const ScreenContext& c) -> QWidget* { return new ForYouScreen(c); };
    config.routes = {home, feed};
    router = std::make_unique<Router>(config);
    router->view()->setParent(window.page);
    router->view()->setGeometry(window.page->rect());
    router->view()->show();
    router->go(location);
    clock.advance(50ms);
  }
  // Searched anew on each call, because navigation may replace the screen. It is null when no such
  // screen is in the window.
  ForYouScreen* screen() { return window.window.findChild<ForYouScreen*>(); }
  // The toast's text is read from its accessible name; with no toast it is an empty string.
  QString toast() { return VembaToast::current() ? VembaToast::current()->accessibleName() : QString(); }

  // Destroyed before the window and the container, which are members of the base classes, so both
  // outlast the routes that use them.
  std::unique_ptr<Router> router;
};

TEST_F(ForYouScreenTest, ACardInTheQueryIsFocusedAndAMissingOneIsLookedForOnce) {
  http->on("GET", "/v1/foryou", Reply::json(deckJson({"a", "b", "c"})));
  subscriptions.push_back(container.listen(forYouProvider, [](const AsyncValue<ForYouDeck>&) {}, ListenOptions{.fireImmediately = true}));
  // The deck is loaded before the screen opens, so the card in the query can be found at once.
  clock.advance(50ms);
  open(QStringLiteral("/feed?card=b"));
  ASSERT_NE(screen(), nullptr);
  EXPECT_EQ(screen()->index(), 1);
  // The index starts at 0 and the counter at 1, so index 1 of three cards reads "2 of 3".
  EXPECT_EQ(screen()->counterText(), QStringLiteral("2 of 3"));
  auto* prev = screen()->findChild<QAbstractButton*>(QStringLiteral("foryou-prev"));
  auto* next = screen()->findChild<QAbstractButton*>(QStringLiteral("foryou-next"));
  ASSERT_TRUE(prev && next);
  EXPECT_TRUE(prev->isEnabled());
  next->click();
  clock.advance(400ms);
  EXPECT_EQ(screen()->index(), 2);
  // On the last card there is nothing further to go to; the button stays in place but is disabled.
  EXPECT_FALSE(next->isEnabled());

  // The same card again with a fresh stamp: focused again although the user moved on.
  router->go(QStringLiteral("/feed?card=b&at=1"));
  clock.advance(50ms);
  EXPECT_EQ(screen()->index(), 1);

  // A card that is not in the deck might be newer than the loaded copy, so the deck is fetched
  // once more. If it is still missing, the toast says so and the fetching stops.
  const int fetches = int(http->requestsTo("GET", "/v1/foryou").size());
  router->go(QStringLiteral("/feed?card=zzz&at=2"));
  clock.advance(200ms);
  EXPECT_EQ(int(http->requestsTo("GET", "/v1/foryou").size()), fetches + 1);
  EXPECT_EQ(toast(), QStringLiteral("That's already been handled."));
  EXPECT_EQ(screen()->index(), 1) << "the page stays where it was";
}

TEST_F(ForYouScreenTest, OneCardHasNoArrowsAndAnEmptyDeckOffersToLookAgain) {
  http->on("GET", "/v1/foryou", Reply::json(deckJson({"only"})));
  subscriptions.push_back(container.listen(forYouProvider, [](const AsyncValue<ForYouDeck>&) {}, ListenOptions{.fireImmediately = true}));
  clock.advance(50ms);
  open(QStringLiteral("/feed"));
  ASSERT_NE(screen(), nullptr);
  EXPECT_EQ(screen()->counterText(), QStringLiteral("1 of 1"));
  // With a single card the arrow is hidden, not merely disabled as it is at the end of a longer
  // deck.
  EXPECT_TRUE(screen()->findChild<QAbstractButton*>(QStringLiteral("foryou-next"))->isHidden());

  // Replaces the deck under the open screen, which has to switch from the card to the empty text
  // by itself.
  http->on("GET", "/v1/foryou", Reply::json(deckJson({})));
  runTaskOnClock(notifier()->refresh());
  clock.advance(50ms);
  EXPECT_TRUE(test::showsText(screen(), QStringLiteral("Nothing needs you right now.")));
  http->on("POST", "/v1/foryou/refresh", Reply::json(Json::object()));
  // The desktop's pull to refresh.
  ASSERT_TRUE(PageRefresh::run(screen(), screen()));
  clock.advance(100ms);
  EXPECT_EQ(http->requestsTo("POST", "/v1/foryou/refresh").size(), 1);
}

}  // namespace
}  // namespace vemba::foryou_test
