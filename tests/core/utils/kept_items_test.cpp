#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <functional>
#include <vector>

#include "core/utils/kept_items.h"

namespace vemba {
namespace {

TEST(KeptItemsTest, KeepsWhatTheTestHoldsInOrder) {
  const QList<int> list{1, 2, 3, 4, 5, 6};
  const auto even = [](int n) { return n % 2 == 0; };
  const std::vector<std::pair<const char*, std::function<bool(int)>>> cases = {
      {"every other", even},
      {"all but the first", [](int n) { return n != 1; }},
      {"all but the last", [](int n) { return n != 6; }},
      {"none", [](int) { return false; }},
  };
  for (const auto& [what, keep] : cases) {
    QList<int> expected;
    for (int n : list)
      if (keep(n)) expected.append(n);
    // As vectors: Qt's own == hands memcmp a null pointer for two empty lists of ints.
    const QList<int> kept = keptItems(list, keep);
    EXPECT_EQ(std::vector<int>(kept.begin(), kept.end()), std::vector<int>(expected.begin(), expected.end())) << what;
  }
  EXPECT_TRUE(keptItems(QList<int>(), even).isEmpty());
}

// Kept whole, the list comes back sharing its items: nothing is copied.
TEST(KeptItemsTest, AListKeptWholeSharesItsItems) {
  const QList<QString> list{QStringLiteral("a"), QStringLiteral("b")};
  const QList<QString> kept = keptItems(list, [](const QString&) { return true; });
  EXPECT_EQ(kept, list);
  EXPECT_EQ(kept.constData(), list.constData());
  EXPECT_NE(keptItems(list, [](const QString& s) { return s == QStringLiteral("a"); }).constData(), list.constData());
}

}  // namespace
}  // namespace vemba
