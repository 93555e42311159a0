/*
 * Runs tables of markdown samples through four functions: one splits text into blocks, one
 * recognises link definitions, one limits nesting and one cuts long blocks to a size. Each row
 * holds an input and the exact result expected, so an added or lost newline fails too. The checks
 * are EXPECT, so one failing row does not hide the rows after it.
 */
#include <gtest/gtest.h>

#include "features/markdown/domain/markdown_blocks.h"

namespace vemba {
namespace {

TEST(MarkdownBlocks, CutsAtBlankLinesButKeepsListsFencesAndContinuationsWhole) {
  struct Case {
    const char* name;
    QString markdown;
    QStringList blocks;
  };
  // Blank lines around a block belong to no block, and a run of them makes one cut. A list or
  // indented code stays with the paragraph before it, while a fence after a blank line starts its
  // own block. An unclosed fence runs to the end, and text directly under a closing fence stays in
  // its block.
  const QList<Case> cases = {
      {"empty", QString(), {}},
      {"paragraphs", QStringLiteral("\n\none\ntwo\n\n\nthree\n\n"), {"one\ntwo", "three"}},
      {"heading and rule", QStringLiteral("# Title\n\n---\n\ntext"), {"# Title", "---", "text"}},
      {"loose list",
       QStringLiteral("- a\n\n- b\n\n  more of b\n\n1. c\n\nafter"),
       {"- a\n\n- b\n\n  more of b\n\n1. c", "after"}},
      {"paragraph then list", QStringLiteral("intro\n\n* x\n* y"), {"intro\n\n* x\n* y"}},
      {"fence with blank lines",
       QStringLiteral("code:\n\n```\na\n\nb\n```\n\nend"),
       {"code:", "```\na\n\nb\n```", "end"}},
      {"open fence", QStringLiteral("```\na\n\nb"), {"```\na\n\nb"}},
      {"tilde fence", QStringLiteral("~~~\n\nx\n~~~\ny"), {"~~~\n\nx\n~~~\ny"}},
      {"indented code", QStringLiteral("text\n\n    code\n\nnext"), {"text\n\n    code", "next"}},
  };
  for (const Case& c : cases) EXPECT_EQ(markdownBlocks(c.markdown), c.blocks) << c.name;
}

TEST(MarkdownBlocks, LinkDefinitionBlocks) {
  struct Case {
    QString block;
    bool definitions;
  };
  // One line of plain words makes the whole block false. Three spaces before a definition are
  // accepted, four make it code, and a label with nothing after the colon does not count.
  const QList<Case> cases = {
      {QStringLiteral("[a]: https://a.test"), true},
      {QStringLiteral("[a]: https://a.test\n   [b c]: /b \"title\""), true},
      {QStringLiteral("[a]: https://a.test\nand words"), false},
      {QStringLiteral("[a] is not one"), false},
      {QStringLiteral("    [a]: indented is code"), false},
      {QStringLiteral("[a]:"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(isLinkDefinitions(c.block), c.definitions) << c.block.toStdString();
}

TEST(MarkdownBlocks, NestingIsCappedBeforeLayout) {
  const QString deep = QStringLiteral("- ").repeated(10000) + QStringLiteral("x");
  struct Case {
    const char* name;
    QString markdown;
    QString bounded;
  };
  // One backslash goes before the first marker past the cap, so the rest of the line reads as
  // text; in a number it stands before the dot, "12\. x". Indentation is cut only before a list
  // marker: 100 spaces shrink there, but 40 before plain words stay.
  const QList<Case> cases = {
      {"shallow text stays", QStringLiteral("- a\n  - b\n> quote\n1. one"),
       QStringLiteral("- a\n  - b\n> quote\n1. one")},
      {"bullets past the cap read as text", deep,
       QStringLiteral("- ").repeated(kMaxMarkdownNesting) + QStringLiteral("\\") +
           QStringLiteral("- ").repeated(10000 - kMaxMarkdownNesting) + QStringLiteral("x")},
      {"quotes and numbers", QStringLiteral("> ").repeated(kMaxMarkdownNesting) + QStringLiteral("12. x"),
       QStringLiteral("> ").repeated(kMaxMarkdownNesting) + QStringLiteral("12\\. x")},
      {"deep indentation", QString(100, u' ') + QStringLiteral("- x"),
       QString(kMaxMarkdownIndent, u' ') + QStringLiteral("- x")},
      {"indented text keeps its indentation", QString(40, u' ') + QStringLiteral("code"),
       QString(40, u' ') + QStringLiteral("code")},
      {"fences keep their lines", QStringLiteral("```\n") + deep + QStringLiteral("\n```"),
       QStringLiteral("```\n") + deep + QStringLiteral("\n```")},
  };
  for (const Case& c : cases) EXPECT_EQ(boundedNesting(c.markdown), c.bounded) << c.name;
}

TEST(MarkdownBlocks, LongBlocksArePiecesOfBoundedSize) {
  const QString words = QStringLiteral("word ").repeated(300).trimmed();  // 1,499 characters, one line
  const QString line = QString(2500, u'x');
  struct Case {
    const char* name;
    QStringList blocks;
    QStringList pieces;
  };
  // With a limit of 1000, the words are cut at the space with index 999, which leaves pieces of
  // 999 and 499 characters; the space or newline at a cut is in neither piece.
  const QList<Case> cases = {
      {"short blocks stay", {"a", "b\nc"}, {"a", "b\nc"}},
      {"cut at line ends", {QStringLiteral("%1\n%1").arg(QString(600, u'a'))}, {QString(600, u'a'), QString(600, u'a')}},
      {"a long line at its last space", {words},
       {QStringLiteral("word ").repeated(200).trimmed(), QStringLiteral("word ").repeated(100).trimmed()}},
      {"a line without spaces anywhere", {line}, {QString(1000, u'x'), QString(1000, u'x'), QString(500, u'x')}},
      {"fences are fenced again", {QStringLiteral("````js\n%1\n%1\n````").arg(QString(600, u'c'))},
       {QStringLiteral("````js\n%1\n````").arg(QString(600, u'c')), QStringLiteral("````js\n%1\n````").arg(QString(600, u'c'))}},
  };
  for (const Case& c : cases) EXPECT_EQ(boundedBlocks(c.blocks, 1000), c.pieces) << c.name;
  // A character is never cut between its halves.
  const QString faces = QString::fromUtf16(u"\U0001F600").repeated(700);
  // Each face takes two UTF-16 units, so the odd limit of 1001 falls after 500 faces and the first
  // half of the next.
  for (const QString& piece : boundedBlocks({faces}, 1001)) {
    EXPECT_LE(piece.size(), 1001);
    EXPECT_FALSE(piece.front().isLowSurrogate());
    EXPECT_FALSE(piece.back().isHighSurrogate());
  }
}

}  // namespace
}  // namespace vemba
