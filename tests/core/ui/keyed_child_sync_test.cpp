/*
 * Tests KeyedChildSync, which makes a layout's widgets match a list of rows by key. Each sync()
 * call gives the whole wanted list; the helper reuses a widget whose key is still there, creates
 * those missing, removes the rest and puts them in list order. The fixture counts creations and
 * reads the label texts back from the layout. Its layout starts with a header that the helper must
 * not touch.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "core/ui/keyed_child_sync.h"

namespace vemba {
namespace {

struct Row {
  QString id;
  QString title;
};

class KeyedChildSyncTest : public ::testing::Test {
protected:
  KeyedChildSyncTest() : layout(new QVBoxLayout(&parent)) { layout->addWidget(new QLabel(QStringLiteral("header"))); }

  // Starts at 1 to leave out the header.
  QStringList shown() const {
    QStringList texts;
    for (int i = 1; i < layout->count(); ++i)
      if (auto* label = qobject_cast<QLabel*>(layout->itemAt(i)->widget())) texts.append(label->text());
    return texts;
  }

  QWidget parent;
  QVBoxLayout* layout;
  int created = 0;
  // The callbacks give a row's key, make its widget and update an existing one; the final 1 is the
  // first layout index the helper manages.
  KeyedChildSync<Row> sync{layout, [](const Row& r) { return r.id; },
                           [this](const Row& r) {
                             ++created;
                             return new QLabel(r.title);
                           },
                           [](QWidget* w, const Row& r) { static_cast<QLabel*>(w)->setText(r.title); }, 1};
};

TEST_F(KeyedChildSyncTest, ReusesWidgetsPerKeyAndFollowsTheOrder) {
  sync.sync({{"a", "A"}, {"b", "B"}, {"c", "C"}});
  EXPECT_EQ(shown(), (QStringList{"A", "B", "C"}));
  QPointer<QWidget> b = sync.widgetFor("b");

  sync.sync({{"c", "C2"}, {"b", "B2"}, {"d", "D"}});
  // Three from the first call plus one: "b" and "c" were updated in place, which is why their new
  // titles show.
  EXPECT_EQ(created, 4);  // only "d" is new
  EXPECT_EQ(sync.widgetFor("b"), b.data());
  EXPECT_EQ(shown(), (QStringList{"C2", "B2", "D"}));
  EXPECT_EQ(sync.keys(), (QList<QString>{"c", "b", "d"}));
  EXPECT_EQ(sync.widgetFor("a"), nullptr);
  // The header before the first index is left alone.
  EXPECT_EQ(static_cast<QLabel*>(layout->itemAt(0)->widget())->text(), QStringLiteral("header"));
}

TEST_F(KeyedChildSyncTest, RemovedWidgetsAreDeletedAndRepeatedKeysShownOnce) {
  sync.sync({{"a", "A"}, {"b", "B"}});
  QPointer<QWidget> a = sync.widgetFor("a");
  // The first row with a key wins, so "again" is dropped.
  sync.sync({{"b", "B"}, {"b", "again"}});
  EXPECT_EQ(shown(), (QStringList{"B"}));
  // Removed widgets are deleted through deleteLater, and that event has to be sent by hand because
  // no event loop runs here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(a.isNull());
  sync.sync({});
  EXPECT_EQ(shown(), QStringList{});
  EXPECT_EQ(sync.count(), 0);
}

}  // namespace
}  // namespace vemba
