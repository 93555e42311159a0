#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "core/ui/tab_order.h"

namespace vemba {
namespace {

TEST(TabOrderTest, ReadsBoxesLineByLineAndLeftToRight) {
  struct Case {
    const char* name;
    QList<QRect> boxes;
    QList<int> order;
  };
  const Case cases[] = {
      {"column", {QRect(0, 100, 50, 20), QRect(0, 0, 50, 20), QRect(0, 50, 50, 20)}, {1, 2, 0}},
      {"row_right_to_left_made", {QRect(200, 0, 40, 40), QRect(100, 0, 40, 40), QRect(0, 0, 40, 40)}, {2, 1, 0}},
      // A short button beside a taller field is on the field's line even though its top is lower.
      {"short_beside_tall", {QRect(60, 0, 200, 48), QRect(0, 6, 36, 36), QRect(270, 6, 36, 36)}, {1, 0, 2}},
      // A box whose middle lies below the first box of the line starts the next line.
      {"next_line", {QRect(0, 0, 100, 30), QRect(0, 40, 100, 30), QRect(150, 20, 40, 30)}, {0, 2, 1}},
      {"none", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(TabOrder::readingOrder(c.boxes), c.order) << c.name;
}

class TabOrderWindow : public ::testing::Test {
protected:
  TabOrderWindow() {
    TabOrder::install(*qApp);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(400, 300);
    auto* column = new QVBoxLayout(&window);
    list = new QWidget(&window);
    listColumn = new QVBoxLayout(list);
    column->addWidget(list, 1);
    auto* bar = new QWidget(&window);
    auto* across = new QHBoxLayout(bar);
    // Made in another order than they read: the field first, the attach button left of it last.
    field = new QLineEdit(bar);
    send = new QPushButton(QStringLiteral("Send"), bar);
    attach = new QPushButton(QStringLiteral("Attach"), bar);
    across->addWidget(attach);
    across->addWidget(field, 1);
    across->addWidget(send);
    column->addWidget(bar);
  }

  // A row built after the bar, as a list fills in once its data arrive.
  QPushButton* addRow(const QString& text) {
    auto* row = new QPushButton(text, list);
    listColumn->addWidget(row);
    row->show();
    return row;
  }

  void show() {
    window.show();
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();
  }

  QStringList tabRound(QWidget* from, Qt::Key key = Qt::Key_Tab, int presses = 6) {
    from->setFocus(Qt::OtherFocusReason);
    QStringList names;
    for (int i = 0; i < presses; ++i) {
      QTest::keyClick(QApplication::focusWidget(), key);
      QWidget* now = QApplication::focusWidget();
      names << (now ? now->accessibleName() : QStringLiteral("none"));
    }
    return names;
  }

  QWidget window;
  QWidget* list;
  QVBoxLayout* listColumn;
  QLineEdit* field;
  QPushButton* send;
  QPushButton* attach;
};

TEST_F(TabOrderWindow, TabFollowsWhatIsShownNotTheOrderItWasMadeIn) {
  QPushButton* first = addRow(QStringLiteral("first"));
  QPushButton* second = addRow(QStringLiteral("second"));
  show();
  first->setAccessibleName(QStringLiteral("first"));
  second->setAccessibleName(QStringLiteral("second"));
  attach->setAccessibleName(QStringLiteral("attach"));
  field->setAccessibleName(QStringLiteral("field"));
  send->setAccessibleName(QStringLiteral("send"));
  EXPECT_EQ(tabRound(first), QStringList({"second", "attach", "field", "send", "first", "second"}));
  EXPECT_EQ(tabRound(first, Qt::Key_Backtab), QStringList({"send", "field", "attach", "second", "first", "send"}));
}

TEST_F(TabOrderWindow, AScopeKeepsTabInsideAndEditableTextKeepsItsTab) {
  auto* sheet = new QWidget(&window);
  sheet->setProperty("tabScope", true);
  sheet->setGeometry(0, 150, 400, 150);
  auto* ok = new QPushButton(QStringLiteral("OK"), sheet);
  ok->setAccessibleName(QStringLiteral("ok"));
  ok->setGeometry(10, 10, 80, 30);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), sheet);
  cancel->setAccessibleName(QStringLiteral("cancel"));
  cancel->setGeometry(100, 10, 80, 30);
  auto* notes = new QPlainTextEdit(sheet);
  notes->setAccessibleName(QStringLiteral("notes"));
  notes->setGeometry(10, 50, 300, 60);
  show();
  sheet->raise();
  EXPECT_EQ(tabRound(ok, Qt::Key_Tab, 2), QStringList({"cancel", "notes"}));
  // The text takes Tab as a character; with tabChangesFocus set it moves on, round inside the sheet.
  QTest::keyClick(notes, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), notes);
  EXPECT_EQ(notes->toPlainText(), QStringLiteral("\t"));
  notes->setTabChangesFocus(true);
  QTest::keyClick(notes, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), ok);
}

}  // namespace
}  // namespace vemba
