/*
 * Checks the two text rules that let a reply be rendered block by block: where markdown may be
 * cut, and which blocks hold nothing but link definitions. Both are tables of input and expected
 * result, with the case or block named on failure.
 */
#include <gtest/gtest.h>

#include "features/conversations/domain/markdown_blocks.h"

namespace vemba {
namespace {

TEST(MarkdownBlocks, CutsAtBlankLinesButKeepsListsFencesAndContinuationsWhole) {
  struct Case {
    const char* name;
    QString markdown;
    QStringList blocks;
  };
  // A blank line cuts only where the parts read the same alone. A list stays with the paragraph
  // before it and with its loose items, indented code stays with its text, and a fence keeps its
  // blank lines even while unclosed.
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
  // One line that is no definition spoils the block, as do four leading spaces or a missing
  // address; three spaces and a title are accepted.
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

}  // namespace
}  // namespace vemba
