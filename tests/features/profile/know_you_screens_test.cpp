/*
 * Opens the inputs page and the world area page in a routed window and checks what they show, send
 * and reload. The fixture puts two fake back-ends on one HTTP client, one for the memories and one
 * for the profile and the world. Tests go to a location, act on widgets by name, and let fake time
 * pass so that dialogs and replies settle. Faults are set before the act that is to meet them.
 * Requests are mostly counted against a number taken beforehand, so earlier loads don't matter.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "core/ui/modal_route.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/segmented_pills.h"
#include "core/widgets/vault_components.h"
#include "core/widgets/vemba_toast.h"
#include "features/profile/presentation/know_you_section.h"
#include "features/profile/presentation/profile_providers.h"
#include "features/profile/presentation/world_area_screen.h"
#include "features/profile/presentation/world_parts.h"
#include "support/fake_clock.h"
#include "support/know_you_backend.h"
#include "support/routed_window.h"
#include "support/settings_backend.h"
#include "support/widget_texts.h"
#include "support/window_acts.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using List = SettingsBackend::List;
using test::RoutedWindow;
using test::Who;

// The inputs page and the world area page through the router, over the settings and know-you back-ends;
// every act is a real mouse or key event.
struct KnowYouScreenTest : ::testing::Test {
  KnowYouScreenTest() : w(Who::signedIn, QSize(480, 1400)) {
    w.services.http->on("GET", "/v1/apps", FakeHttpClient::Reply::json(Json{{"items", Json::array()}}));
    settings.serveOn(*w.services.http);
    backend.serveOn(*w.services.http);
    backend.seedUsual();
    // This memory has a time and the next has none, which gives the two forms of the "Learned"
    // line.
    settings.seed(List::memories, Json{{"id", "m1"}, {"text", "Likes tea"}, {"createdAt", "2025-06-11T06:00:00Z"}});
    settings.seed(List::memories, Json{{"id", "m2"}, {"text", "Flies aisle"}});
  }
  void go(const QString& location) {
    w.router->go(location);
    // Time for the page to open and its first requests to be answered. The window is activated
    // afterwards so that it can hold the keyboard focus.
    clock.advance(1s);
    QApplication::setActiveWindow(&w.window.window);
  }
  template <class T = QWidget>
  T* find(const QString& name) {
    return test::visibleChild<T>(&w.window.window, name);
  }
  void click(const QString& name) {
    ASSERT_TRUE(test::clickMiddle(&w.window.window, name)) << name.toStdString();
    clock.advance(400ms);
  }
  void key(const QString& name, Qt::Key k) {
    QWidget* target = find(name);
    ASSERT_TRUE(target) << name.toStdString();
    target->setFocus(Qt::TabFocusReason);
    QTest::keyClick(target, k);
    clock.advance(400ms);
  }
  ModalRoute* dialog() {
    // A closed route can still be among the window's children, so the first one that isn't closed
    // is taken.
    for (auto* r : w.window.window.findChildren<ModalRoute*>())
      if (!r->isClosed()) return r;
    return nullptr;
  }
  // Types over the dialog's text and presses its button.
  void answer(const char* button, std::optional<QString> text) {
    // Needs an open dialog. Passing no text leaves the prompt as it was filled in.
    ModalRoute* route = dialog();
    ASSERT_TRUE(route);
    // The text is set in one go and replaces what the prompt held, spaces included.
    if (text) route->findChild<QPlainTextEdit*>(QStringLiteral("prompt-field"))->setPlainText(*text);
    QTest::mouseClick(route->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    clock.advance(400ms);
  }
  // Gives "(none)" when the widget isn't visible, so a missing line can't pass for an empty one.
  QString text(const QString& name) {
    auto* t = find<PaletteText>(name);
    return t ? t->text() : QStringLiteral("(none)");
  }
  QString buttonText(const QString& name) {
    auto* b = find<QAbstractButton>(name);
    return b ? b->text() : QStringLiteral("(none)");
  }
  QString toast() const { return VembaToast::current() ? VembaToast::current()->accessibleName() : QString(); }
  int gets(const char* path) { return int(w.services.http->requestsTo("GET", QString::fromLatin1(path)).size()); }
  // Only requests for m1 count here; the failure test works on m2 and doesn't use this.
  QList<HttpRequest> writes(const QByteArray& method) { return w.services.http->requestsTo(method, QStringLiteral("/v1/memories/m1")); }

  FakeClock clock;
  RoutedWindow w;
  SettingsBackend settings;
  KnowYouBackend backend;
};

TEST_F(KnowYouScreenTest, ThePictureAndTheLearnedFactsShowUnderTheirLabel) {
  go(QStringLiteral("/inputs"));
  ASSERT_TRUE(find("know-you-section"));
  EXPECT_TRUE(test::showsText(&w.window.window, "WHAT VEMBA KNOWS"));
  EXPECT_EQ(find<UnderstandingMeter>("know-you-meter")->shownValue(), 62);
  EXPECT_EQ(text("know-you-summary"), "You eat vegetarian, fly aisle and like your coffee strong.");
  EXPECT_EQ(text("you-when-m2"), "Learned recently");
  // 06:00 UTC shows as 08:00, so the time is given in a zone two hours ahead and not as it was
  // sent.
  EXPECT_EQ(text("you-when-m1"), "Learned 08:00");
  EXPECT_EQ(buttonText(LearnedRow::confirmKey("m1")), "\u2713 That's right");

  // An empty summary reads as the still-getting-to-know-you sentence; no understanding is 0 %.
  backend.setProfile(Json{{"summary", "  "}});
  // F5 is pressed on a button inside a row, so the refresh has to work while the focus is on a
  // child of the page.
  QWidget* focus = find(LearnedRow::editKey("m1"));
  focus->setFocus();
  QTest::keyClick(focus, Qt::Key_F5);
  clock.advance(400ms);
  EXPECT_EQ(find<UnderstandingMeter>("know-you-meter")->shownValue(), 0);
  EXPECT_TRUE(text("know-you-summary").startsWith("I'm still getting to know you."));
  EXPECT_EQ(gets("/v1/me/world"), 0) << "the world is asked for once its tab shows";
  // One from opening the page and one from F5.
  EXPECT_EQ(gets("/v1/memories"), 2) << "F5 refreshes the memories too";
}

TEST_F(KnowYouScreenTest, ConfirmingEditingAndForgettingAFact) {
  go(QStringLiteral("/inputs"));
  click(LearnedRow::confirmKey("m1"));
  EXPECT_EQ(buttonText(LearnedRow::confirmKey("m1")), "\u2713 Thanks");
  // A fact can be confirmed once; the button then stays off.
  EXPECT_FALSE(find(LearnedRow::confirmKey("m1"))->isEnabled());
  EXPECT_TRUE(writes("PATCH").isEmpty() && writes("POST").isEmpty()) << "confirming sends nothing";

  // Saved unchanged, or with only spaces changed: nothing is sent.
  click(LearnedRow::editKey("m1"));
  // With the outer spaces removed and the inner ones reduced to one, this is "Likes tea" again,
  // the text already stored.
  answer("dialog-action", QStringLiteral("  Likes   tea "));
  EXPECT_TRUE(writes("PATCH").isEmpty());
  // Taken after the unchanged save, so the edit and the forget below each have to add exactly one
  // profile request.
  const int profiles = gets("/v1/me/profile");
  click(LearnedRow::editKey("m1"));
  answer("dialog-action", QStringLiteral("Likes green tea"));
  ASSERT_EQ(writes("PATCH").size(), 1);
  EXPECT_EQ(Json::parse(writes("PATCH").last().body.toStdString()), (Json{{"text", "Likes green tea"}}));
  EXPECT_EQ(text("you-text-m1"), "Likes green tea");
  EXPECT_EQ(gets("/v1/me/profile"), profiles + 1) << "then the profile reloads";
  EXPECT_EQ(buttonText(LearnedRow::confirmKey("m1")), "\u2713 Thanks") << "still confirmed";

  // Forget asks nothing; the row goes once the server deleted it, then the profile reloads.
  settings.fault("DELETE", QStringLiteral("/v1/memories/m1"), SettingsBackend::Fault::delay(1s), 1);
  // The click itself uses up 400 ms of the one-second delay, so the row is looked at while the
  // answer is still 600 ms away. The advance further down goes past it.
  click(LearnedRow::forgetKey("m1"));
  EXPECT_FALSE(dialog());
  EXPECT_TRUE(find(LearnedRow::forgetKey("m1"))) << "the row stays until the server answers";
  clock.advance(1s);
  EXPECT_FALSE(find(LearnedRow::forgetKey("m1")));
  EXPECT_TRUE(find(LearnedRow::forgetKey("m2")));
  // One reload for the edit and one for the delete.
  EXPECT_EQ(gets("/v1/me/profile"), profiles + 2);
}

TEST_F(KnowYouScreenTest, AFailedForgetOrEditIsAToastAndTheListStays) {
  go(QStringLiteral("/inputs"));
  // The fault holds for a single request, and the toast must show the server's own message.
  settings.fault("DELETE", QStringLiteral("/v1/memories/m2"), SettingsBackend::Fault::status(500, "Could not forget"), 1);
  const int profiles = gets("/v1/me/profile");
  click(LearnedRow::forgetKey("m2"));
  EXPECT_EQ(toast(), "Could not forget");
  EXPECT_TRUE(find(LearnedRow::forgetKey("m2")));
  settings.fault("PATCH", QStringLiteral("/v1/memories/m2"), SettingsBackend::Fault::status(400, "Too long"), 1);
  click(LearnedRow::editKey("m2"));
  answer("dialog-action", QStringLiteral("Flies window"));
  EXPECT_EQ(toast(), "Too long");
  // The new text isn't shown in advance: after the refused PATCH the row still has the old one.
  EXPECT_EQ(text("you-text-m2"), "Flies aisle");
  EXPECT_EQ(gets("/v1/me/profile"), profiles) << "no refresh after a failure";
}

TEST_F(KnowYouScreenTest, TheWorldTabOpensAnAreaWhoseUnitsExpandByMouseAndKey) {
  go(QStringLiteral("/inputs"));
  key("know-you-section", Qt::Key_Tab);  // the keyboard reaches the tabs, a click chooses
  auto* tabs = find<SegmentedPills>("know-you-tabs");
  ASSERT_TRUE(tabs);
  // The tabs are one widget that draws its segments, so the click has to be aimed at the middle of
  // segment 1, the second.
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->segmentRect(1).center().toPoint());
  clock.advance(400ms);
  auto* grid = find("world-grid");
  ASSERT_TRUE(grid);
  QStringList order;
  for (auto* card : grid->findChildren<WorldAreaCard*>()) order.append(card->objectName());
  EXPECT_EQ(order, (QStringList{"world-card-food", "world-card-travel", "world-card-health", "world-card-money"}));
  EXPECT_EQ(find("world-card-food")->y(), find("world-card-travel")->y()) << "two to a row";
  EXPECT_EQ(find("world-card-food")->height(), find("world-card-travel")->height()) << "as tall as the taller";
  // Both positions are mapped to the grid, because y() alone is relative to a widget's own parent
  // and the cards may have different ones.
  EXPECT_GT(find("world-card-health")->mapTo(grid, QPoint()).y(), find("world-card-food")->mapTo(grid, QPoint()).y());
  EXPECT_TRUE(test::showsText(find("world-card-health"), "Nothing yet. Tell me what you like here."));
  click("world-card-health");
  EXPECT_TRUE(find("know-you-section")) << "an area nobody knows takes no clicks";

  // Opened with Return, as a click would do; the click on the empty health card before this must
  // have left the page where it was.
  key("world-card-food", Qt::Key_Return);
  auto* screen = find<WorldAreaScreen>("world-area-screen");
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->areaKey(), "food");
  EXPECT_EQ(text("world-unit-count"), "3");
  EXPECT_EQ(find<AffinityStack>("affinity-stack")->marks(), 4);
  // Highest confidence first; a unit with no evidence has no arrow and does not open.
  auto* first = find<WorldUnitCard>("world-unit-0");
  EXPECT_FALSE(first->expandable());
  // The block with the reason shows without expanding the card, so a unit that can't open still
  // has it.
  EXPECT_TRUE(first->findChild<QWidget*>("world-unit-because"));
  click("world-unit-0");
  EXPECT_FALSE(first->expanded());
  auto* coffee = find<WorldUnitCard>("world-unit-1");
  EXPECT_TRUE(test::showsText(coffee, "13% confidence"));
  EXPECT_FALSE(coffee->findChild<QWidget*>("world-unit-because")) << "no action, no block";
  click("world-unit-1");
  EXPECT_TRUE(coffee->expanded());
  QStringList lines;
  // Two pieces of evidence but only one time below: the undated one gets no time line at all, not
  // an empty one.
  for (auto* line : coffee->findChildren<PaletteText*>("world-evidence-line")) lines.append(line->text());
  EXPECT_EQ(lines, (QStringList{"Ordered oat flat whites", "Said no to beef"}));
  QStringList times;
  for (auto* when : coffee->findChildren<PaletteText*>("world-evidence-time")) times.append(when->text());
  EXPECT_EQ(times, QStringList{"Yesterday"}) << "no time for an undated one";
  // The card was opened by mouse and is closed by key, so both act on the same state.
  key("world-unit-1", Qt::Key_Space);
  EXPECT_FALSE(coffee->expanded());

  click("world-area-back");
  EXPECT_TRUE(find("know-you-section"));
}

TEST_F(KnowYouScreenTest, AFailedWorldIsAQuietNoteAndAnUnknownAreaIsEmpty) {
  backend.fault(QStringLiteral("/v1/me/world"), {500, 0ms, std::nullopt});
  go(QStringLiteral("/inputs"));
  // Chooses the tab directly, since clicking the pills is covered in the test before.
  find<KnowYouSection>("know-you-section")->selectTab(1);
  clock.advance(400ms);
  EXPECT_EQ(text("know-you-world-error"), "The service could not say.");
  EXPECT_FALSE(find("error-retry"));

  // The area page offers the retry the tab does not.
  backend.clearFault(QStringLiteral("/v1/me/world"));
  // The fault is gone by now, yet the page still offers a retry: the failure from the tab is kept,
  // and opening the area doesn't ask again by itself. Only the retry gets the answer.
  go(QStringLiteral("/inputs/world/health"));
  click("error-retry");
  EXPECT_TRUE(find("world-area-empty")) << "an area without units";
  // A key that matches no area still opens the page and gives the empty text instead of an error.
  go(QStringLiteral("/inputs/world/nowhere"));
  EXPECT_TRUE(test::showsText(&w.window.window, "I don't know anything here yet."));
}

}  // namespace
}  // namespace vemba
