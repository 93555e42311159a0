/*
 * Compares reading markdown from the state of an earlier reading with reading the same text from
 * the start. Each result carries a resume state that can be handed to the next call; using it may
 * save work but must not change what is read. One test grows answers through each prefix, the
 * other alters text that an earlier state had already covered.
 */
#include <gtest/gtest.h>

#include "features/markdown/domain/markdown_reading.h"

namespace vemba {
namespace {

// Small blocks, so the bound on a block's size cuts these answers too.
constexpr qsizetype kSmallBlocks = 40;

// The resume state is left out on purpose: only what a reader gets has to match.
void expectSame(const MarkdownRead& read, const MarkdownRead& whole, const std::string& where) {
  EXPECT_EQ(read.shown, whole.shown) << where;
  EXPECT_EQ(read.pieces, whole.pieces) << where;
  EXPECT_EQ(read.tail, whole.tail) << where;
  EXPECT_EQ(read.linked, whole.linked) << where;
}

// The list is static, so references to its entries stay valid after the call.
const QStringList& answers() {
  static const QStringList all = {
      QStringLiteral("# Plan\n\nHere is what I found:\n\n- first item\n- second item\n\n  continued item\n\n"
                     "1. one\n2. two\n\nAfter the list.\n\n```python\nprint(1)\n\nprint(2)\n```\n\n"
                     "> quoted line\n> more quote\n\n> another quote\n\nAfter the quote, [a link][x] and more "
                     "words in a paragraph that runs past the bound of one block.\n\n[x]: https://a.test\n\n"
                     "```\nopen fence\n\nstill code"),
      QStringLiteral("Drafted:\n```json\n{\"subject\": \"Hi\", \"to\": \"ann@x.test\"}\n```\nSend it?\n\n"
                     "- - - - - - - - - - - - - - - - - - deep\n\nSent msg_01ABCdef2345.\n\n\n\n"
                     "> a quote\nthat ends\n\n   \nThe end."),
      QStringLiteral("Look:\n\n![a](https://img.test/a.png)\n\n[![b](https://img.test/b.png)](https://t.test/b)\n\n"
                     "then ![b](https://img.test/b.png) again\n\nend"),
  };
  return all;
}

// A reply read again as it grows reads what follows its last cut only, and reads as the whole does:
// wherever the last reading stopped, and over every step of its growth.
TEST(MarkdownReading, TextThatGoesOnReadsAsTheWhole) {
  for (const QString& answer : answers()) {
    const MarkdownRead whole = readMarkdown(answer, kSmallBlocks);
    MarkdownResume growing;
    // Both ends count: k = 0 is the empty text and the last step is the whole answer, with stops
    // inside fences, links and list markers between them.
    for (qsizetype k = 0; k <= answer.size(); ++k) {
      const std::string where = std::to_string(k) + ": " + answer.toStdString();
      // This state jumps from the prefix straight to the full answer, while the one below is
      // carried along one character at a time.
      const MarkdownRead before = readMarkdown(answer.left(k), kSmallBlocks);
      expectSame(readMarkdown(answer, kSmallBlocks, before.resume), whole, "cut at " + where);
      MarkdownRead grown = readMarkdown(answer.left(k), kSmallBlocks, std::move(growing));
      expectSame(grown, readMarkdown(answer.left(k), kSmallBlocks), "grown to " + where);
      // The state was moved into the call above, so it must be refilled here before the next step.
      growing = std::move(grown.resume);
    }
  }
  // Text without pictures is cut: the next reading starts at the last block.
  const QString& first = answers().first();
  const MarkdownRead once = readMarkdown(first, kSmallBlocks);
  EXPECT_EQ(once.resume.cut, first.indexOf(QStringLiteral("```\nopen fence")));
}

TEST(MarkdownReading, TextChangedBeforeTheCutIsReadWhole) {
  const QString& answer = answers().first();
  const MarkdownRead read = readMarkdown(answer, kSmallBlocks);
  const MarkdownRead again = readMarkdown(answer + QStringLiteral(" more"), kSmallBlocks, read.resume);
  const qsizetype cut = again.resume.cut;
  // A cut at 0 would leave nothing to reuse, and the cases below would prove nothing.
  ASSERT_GT(cut, 0);
  struct Case {
    const char* name;
    QString text;
  };
  // The third case leaves the text before the cut as it was and changes only the line at it, so
  // comparing the earlier text alone cannot notice the change.
  const QList<Case> cases = {
      {"a word changed", QString(answer).replace(QStringLiteral("found"), QStringLiteral("saw"))},
      {"a fence opened above", QStringLiteral("```\n") + answer},
      {"the cut line became a list item", answer.left(cut) + QStringLiteral("- ") + answer.mid(cut)},
      {"shorter", answer.left(20)},
  };
  for (const Case& c : cases)
    expectSame(readMarkdown(c.text, kSmallBlocks, again.resume), readMarkdown(c.text, kSmallBlocks), c.name);
}

}  // namespace
}  // namespace vemba
