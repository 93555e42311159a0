/*
 * Drives confirm, promptText and bottom sheets as a user would and checks what each hands back. A
 * test starts the coroutine through storeResult, advances the fake clock past the opening, clicks
 * or types into the open route, advances again and then reads the stored answer. The order
 * matters: the route has to be open before there is anything to click, and until it closes the
 * answer stays empty.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "core/ui/modal_route.h"
#include "core/ui/overlay_layer.h"
#include "core/widgets/dialogs.h"
#include "support/fake_clock.h"
#include "support/overlay_window.h"
#include "support/screenshots.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

// Awaits the task and writes its result through out, which must still be alive then. The optional
// is empty until that moment, so has_value() tells an open dialog from an answered one. When T is
// itself an optional, as for promptText, the outer level means answered and the inner one means a
// value was given.
template <typename T>
QCoro::Task<> storeResult(QCoro::Task<T> task, std::optional<T>* out) {
  *out = co_await std::move(task);
}

class DialogsTest : public ::testing::Test {
protected:
  // Skips closed routes, since one may still be a child of the window while it goes away. Gives
  // null when no route is open.
  ModalRoute* route() const {
    for (auto* r : window.findChildren<ModalRoute*>())
      if (!r->isClosed()) return r;
    return nullptr;
  }
  // Null means either that no route is open or that the open one has no child of this type and
  // name.
  template <typename W>
  W* find(const char* key) const {
    return route() ? route()->findChild<W*>(QString::fromLatin1(key)) : nullptr;
  }

  FakeClock clock;
  test::OverlayWindow host{QSize(420, 760)};
  QWidget& window = host.window;
  QWidget* page = host.page;
};

TEST_F(DialogsTest, ConfirmAnswersTrueOnlyForTheAction) {
  struct Case {
    const char* how;
    bool expected;
  };
  for (const Case& c : {Case{"action", true}, Case{"cancel", false}, Case{"outside", false}, Case{"escape", false}}) {
    std::optional<bool> answer;
    auto task = storeResult(confirm(page, QStringLiteral("Delete"), QStringLiteral("Delete this chat?"),
                                    QStringLiteral("It can't be undone."), true),
                            &answer);
    clock.advance(300ms);
    ASSERT_NE(route(), nullptr) << c.how;
    const QString how = QString::fromLatin1(c.how);
    if (how == "action") {
      QPushButton* action = find<QPushButton>("dialog-action");
      ASSERT_NE(action, nullptr);
      EXPECT_EQ(action->text(), QStringLiteral("Delete"));
      EXPECT_TRUE(action->property("destructive").toBool());
      QTest::mouseClick(action, Qt::LeftButton);
    } else if (how == "cancel") {
      QTest::mouseClick(find<QPushButton>("dialog-cancel"), Qt::LeftButton);
    } else if (how == "outside") {
      QTest::mouseClick(route(), Qt::LeftButton, {}, QPoint(5, 5));
    } else {
      QTest::keyClick(route(), Qt::Key_Escape);
    }
    // Lets the route close before the next pass; otherwise route() could still find this one.
    clock.advance(300ms);
    ASSERT_TRUE(answer.has_value()) << c.how;
    EXPECT_EQ(*answer, c.expected) << c.how;
    EXPECT_EQ(route(), nullptr);
  }
}

TEST_F(DialogsTest, ClickInsideTheDialogDoesNotDismissIt) {
  std::optional<bool> answer;
  auto task = storeResult(confirm(page, QStringLiteral("Leave"), QStringLiteral("Leave the group?")), &answer);
  clock.advance(300ms);
  QWidget* card = route()->content();
  // The click goes to the route, not to the card, so the route has to tell inside from outside by
  // the position.
  QTest::mouseClick(route(), Qt::LeftButton, {}, card->geometry().topLeft() + QPoint(30, 10));
  clock.advance(300ms);
  EXPECT_FALSE(answer.has_value());
  EXPECT_FALSE(find<QPushButton>("dialog-action")->property("destructive").toBool());
  route()->dismiss();
  clock.advance(300ms);
  // An empty optional does not equal false, so this also checks that an answer came.
  EXPECT_EQ(answer, false);
}

TEST_F(DialogsTest, PromptTrimsAndABlankOrCancelledFieldGivesNothing) {
  struct Case {
    const char* edit;  // nullptr: leave the text as it is
    const char* finish;
    std::optional<QString> expected;
  };
  const Case cases[] = {
      {nullptr, "save", QStringLiteral("Groceries")},
      {"", "save", std::nullopt},
      {"  Weekend trip ", "enter", QStringLiteral("Weekend trip")},
      {nullptr, "cancel", std::nullopt},
      {nullptr, "outside", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<std::optional<QString>> answer;
    // The field shows the padding as given; only the answer is trimmed, so saving it untouched
    // gives "Groceries".
    auto task = storeResult(promptText(page, QStringLiteral("  Groceries  "), QStringLiteral("Rename chat")), &answer);
    clock.advance(300ms);
    auto* field = find<QLineEdit>("prompt-field");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(window.focusWidget(), field);
    EXPECT_EQ(field->text(), QStringLiteral("  Groceries  "));
    EXPECT_EQ(find<QPushButton>("dialog-action")->text(), QStringLiteral("Save"));
    // An empty string is not a null pointer, so the "" case clears the field while nullptr keeps
    // the start text.
    if (c.edit) field->setText(QString::fromUtf8(c.edit));
    const QString finish = QString::fromLatin1(c.finish);
    if (finish == "save")
      QTest::mouseClick(find<QPushButton>("dialog-action"), Qt::LeftButton);
    else if (finish == "enter")
      QTest::keyClick(field, Qt::Key_Return);
    else if (finish == "cancel")
      QTest::mouseClick(find<QPushButton>("dialog-cancel"), Qt::LeftButton);
    else
      QTest::mouseClick(route(), Qt::LeftButton, {}, QPoint(4, 4));
    clock.advance(300ms);
    ASSERT_TRUE(answer.has_value()) << c.finish;
    EXPECT_EQ(*answer, c.expected) << c.finish;
  }
}

TEST_F(DialogsTest, MultiLinePromptAndNoOverlay) {
  std::optional<std::optional<QString>> answer;
  auto task = storeResult(promptText(page, QStringLiteral("line"), QStringLiteral("Note"), 4), &answer);
  clock.advance(300ms);
  auto* field = find<QPlainTextEdit>("prompt-field");
  ASSERT_NE(field, nullptr);
  // Ctrl+End puts the cursor after "line". Shift+Return then breaks the line and plain Return
  // submits; the space after "two" is trimmed from the answer.
  QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(field, QStringLiteral("two "));
  QTest::keyClick(field, Qt::Key_Return);
  clock.advance(300ms);
  EXPECT_EQ(answer, std::optional<QString>(QStringLiteral("line\ntwo")));

  // This widget lies outside the host, so there is no overlay to show on; confirm answers false
  // instead of waiting for a click.
  QWidget loose;
  std::optional<bool> none;
  auto other = storeResult(confirm(&loose, QStringLiteral("OK"), QStringLiteral("Nowhere")), &none);
  clock.flush();
  EXPECT_EQ(none, false);
}

TEST_F(DialogsTest, RenameFieldIsAsWideAsTheWindowAllowsAndShowsTheStartOfItsText) {
  const QString title = QStringLiteral("Plan the Friday dinner by the river with Ana, Joe and the kids");
  for (int width : {360, 1200}) {
    window.resize(width, 760);
    page->setGeometry(window.rect());
    std::optional<std::optional<QString>> answer;
    auto task = storeResult(promptText(page, title, QStringLiteral("Rename chat")), &answer);
    clock.advance(300ms);
    auto* field = find<QLineEdit>("prompt-field");
    ASSERT_NE(field, nullptr);
    // The whole title is selected with the cursor at its start, so typing replaces the text while
    // its beginning stays in view.
    EXPECT_EQ(field->cursorPosition(), 0) << width;
    EXPECT_EQ(field->selectedText(), title) << width;
    // At 360 the bound below comes to 360 - 80 - 48 - 2 = 230.
    const int needed = field->fontMetrics().horizontalAdvance(title);
    // On a wide window the whole title fits; a narrow one gives the field all the dialog's room.
    if (width == 1200)
      EXPECT_GE(field->width(), needed) << width;
    else
      EXPECT_GE(field->width(), width - 2 * 40 - 48 - 2) << width;
    QTest::mouseClick(find<QPushButton>("dialog-cancel"), Qt::LeftButton);
    clock.advance(300ms);
  }
}

}  // namespace
}  // namespace vemba

namespace vemba {
namespace {

TEST_F(DialogsTest, SheetRisesFromTheBottomAndAnOutsideClickDismissesIt) {
  auto* content = new QWidget();
  content->setMinimumHeight(240);
  std::optional<std::optional<QVariant>> result;
  auto task = storeResult(ModalRoute::show(page, content, ModalRoute::Kind::sheet), &result);
  clock.advance(300ms);
  EXPECT_EQ(content->geometry().bottom(), window.rect().bottom());
  EXPECT_EQ(content->width(), window.width());
  QTest::mouseClick(route(), Qt::LeftButton, {}, QPoint(10, 10));
  clock.flush();
  ASSERT_TRUE(result.has_value());
  // A dismissed sheet does finish its task, but with no value inside.
  EXPECT_FALSE(result->has_value());

  auto* second = new QWidget();
  second->setMinimumHeight(100);
  std::optional<std::optional<QVariant>> closedWith;
  auto again = storeResult(ModalRoute::show(page, second, ModalRoute::Kind::sheet), &closedWith);
  clock.advance(300ms);
  // of() finds the route from the content it shows, and the value given to close() becomes the
  // task's result.
  ModalRoute::of(second)->close(QStringLiteral("picked"));
  clock.flush();
  ASSERT_TRUE(closedWith.has_value() && closedWith->has_value());
  EXPECT_EQ((*closedWith)->toString(), QStringLiteral("picked"));
}

}  // namespace
}  // namespace vemba
