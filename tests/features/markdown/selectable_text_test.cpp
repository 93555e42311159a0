#include <gtest/gtest.h>

#include <QAccessible>
#include <QTextDocument>
#include <QWidget>

#include "core/design/text_style.h"
#include "features/markdown/presentation/assistant_markdown.h"
#include "features/markdown/presentation/selectable_text.h"

namespace vemba {
namespace {

// What a screen reader moves through in a message: the text as painted, list numbers and emphasis
// included, and the user's selection in its terms.
TEST(SelectableTextReading, ATextReadsWithItsListNumbersEmphasisAndSelection) {
  QWidget window;
  window.resize(400, 300);
  window.setAttribute(Qt::WA_DontShowOnScreen);
  const TextStyle style;
  auto* text = new SelectableText(AssistantMarkdown::renderDocument(QStringLiteral("Two places:\n\n1. Lume\n2. **Ponte**"),
                                                                    style, &window),
                                  380, style, &window);
  text->setGeometry(0, 0, 380, 200);
  window.show();
  QAccessibleTextInterface* read = QAccessible::queryAccessibleInterface(text)->textInterface();
  ASSERT_TRUE(read);
  const QString all = read->text(0, -1);
  EXPECT_EQ(all, QStringLiteral("Two places:\n1. Lume\n2. Ponte"));
  EXPECT_EQ(read->characterCount(), all.size());

  const int ponte = int(all.indexOf(QStringLiteral("Ponte")));
  int start = 0, end = 0;
  EXPECT_TRUE(read->attributes(ponte + 1, &start, &end).contains(QStringLiteral("font-weight:bold")));
  EXPECT_EQ(start, ponte);
  EXPECT_EQ(end, ponte + 5);
  EXPECT_FALSE(read->attributes(int(all.indexOf(QStringLiteral("Lume"))), &start, &end).contains(QStringLiteral("bold")));

  // A selection made through the interface is the widget's, and reads back the same.
  const int lume = int(all.indexOf(QStringLiteral("Lume")));
  read->setSelection(0, lume, lume + 4);
  EXPECT_EQ(text->selectedText(), QStringLiteral("Lume"));
  read->selection(0, &start, &end);
  EXPECT_EQ(std::pair(start, end), std::pair(lume, lume + 4));
  EXPECT_EQ(read->selectionCount(), 1);
}

}  // namespace
}  // namespace vemba
