#include <gtest/gtest.h>

#include "core/text/readable_stream.h"
#include "core/text/readable_text.h"

namespace vemba {

namespace {

ReadableRow markdownRow(const char* label, const char* value) {
  return {QString::fromUtf8(label), QString::fromUtf8(value)};
}

QString md(const char* text) { return readableMarkdown(QString::fromUtf8(text)); }

TEST(ReadableMarkdown, OtherFencesStayAsWritten) {
  for (const char* text : {"Config:\n```yaml\nname: x\n  - \"a\": 1\n```\nend", "```\nnot json {\"a\": 1}\n```",
                           "~~~python\n{\"a\": 1}\n~~~"}) {
    EXPECT_EQ(md(text), QString::fromUtf8(text)) << text;
  }
  // An untouched block does not count as a change, but the rest of the reply still can.
  EXPECT_EQ(md("```yaml\na: 1\n```\nSent msg_01ABCdef2345"), QStringLiteral("```yaml\na: 1\n```\nSent"));
}

TEST(ReadableMarkdown, JsonFenceBecomesRows) {
  EXPECT_EQ(md("Drafted:\n```json\n{\"subject\": \"Hi\", \"to\": \"ann@x.test\"}\n```\nSend it?"),
            QStringLiteral("Drafted:\n\n- **To:** ann@x.test\n- **Subject:** Hi\n\nSend it?"));
  // Broken JSON in a marked fence is read line by line.
  EXPECT_EQ(md("```json\n{\n\"subject\": \"Hi\" oops,\n\"to\": \"a_b@x.test\"\n}}\n```"),
            QStringLiteral("- **Subject:** Hi\" oops\n- **To:** a\\_b@x.test"));
  // An unmarked fence of JSON that cannot be repaired stays.
  const char* broken = "```\n{\"a\": 1}}\n```";
  EXPECT_EQ(md(broken), QString::fromUtf8(broken));
  // Groups of an array are separated by a blank line.
  EXPECT_EQ(md("```json\n[{\"to\": \"a\"}, {\"to\": \"b\"}]\n```"), QStringLiteral("- **To:** a\n\n- **To:** b"));
}

TEST(ReadableMarkdown, UnclosedFenceRunsToTheEnd) {
  EXPECT_EQ(md("Result:\n```json\n{\"title\": \"Lunch\",\n\"where\": \"Cafe"),
            QStringLiteral("Result:\n\n- **Title:** Lunch\n- **Where:** Cafe\u2026"));
  // Everything after an unclosed yaml fence is part of it, so even the id stays.
  const char* yaml = "Note:\n```yaml\na: 1\nSent msg_01ABCdef2345";
  EXPECT_EQ(md(yaml), QString::fromUtf8(yaml));
}

TEST(ReadableMarkdown, FenceEdges) {
  const struct {
    const char* input;
    const char* expected;  // nullptr: unchanged
  } cases[] = {
      {"```\n```", nullptr},                                   // no body
      {"text\n```", nullptr},                                  // a fence on the last line
      {"```json", ""},                                         // a marked fence with nothing in it
      {"```json\n\n\n[1, 2]\n```\nafter", "1, 2\n\nafter"},    // blank lines before the JSON
      {"```\n\n{\"to\": \"a@b.c\"}\n```", "- **To:** a@b.c"},  // unmarked, found after blanks
      {"~~~\n{\"to\": \"a@b.c\"}\n~~~\n", "- **To:** a@b.c"},  // newline after the closing fence
      {"```json\n\"to\": \"a@b.c\",\n\"cc\": [\n\"x\",\n],\n```\nDone.", "- **To:** a@b.c\n- **Cc:** x\n\nDone."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(md(c.input), QString::fromUtf8(c.expected ? c.expected : c.input)) << c.input;
  }
}

TEST(ReadableMarkdown, JsonOutsideFences) {
  EXPECT_EQ(md("Found it:\n{\"title\": \"Lunch\", \"thread_id\": \"t1\"}\nDone."),
            QStringLiteral("Found it:\n\n- **Title:** Lunch\n\nDone."));
  // Undecodable JSON: keyed lines become rows, punctuation and openers go, a lone string stays.
  EXPECT_EQ(md("Partial:\n  \"name\": \"Ann\",\n  \"tags\": [\n  \"x\",\n  ],\n}\nok"),
            QStringLiteral("Partial:\n- **Name:** Ann\n  \"x\",\nok"));
}

TEST(ReadableMarkdown, EscapesLabelsAndValues) {
  EXPECT_EQ(md("\"note_text\": \"a*b <c> [d]\""), QStringLiteral("- **Note text:** a\\*b \\<c\\> \\[d\\]"));
}

TEST(ReadableMarkdown, UnchangedInputAsGiven) {
  const QString text = QStringLiteral("# Title\n\n- one\n- **two**\n\n");
  EXPECT_EQ(readableMarkdown(text), text);
  EXPECT_EQ(readableMarkdown(QString()), QString());
}

// A streamed reply is read again as it grows: picking up from where the last reading settled gives
// what reading it whole gives, wherever the last reading stopped, and an edited text is read whole.
TEST(ReadableMarkdown, TextThatGoesOnReadsAsTheWhole) {
  const QStringList answers = {
      QStringLiteral("Drafted:\n```json\n{\"subject\": \"Hi\", \"to\": \"ann@x.test\"}\n```\nSend it?\n\n"
                     "Found it:\n{\"title\": \"Lunch\", \"thread_id\": \"t1\"}\nDone.\n\n\n\n"
                     "Partial:\n  \"name\": \"Ann\",\n  \"tags\": [\n  \"x\",\n  ],\n}\nok"),
      QStringLiteral("# Plan\n\n- one\n- **two**\n\nSent msg_01ABCdef2345 to ann.\n```yaml\na: 1\n```\n  \n"
                     "\"note_text\": \"a*b <c> [d]\"\n\n~~~python\n{\"a\": 1}\n~~~\nend\n"
                     "```json\n{\"title\": \"Lunch\",\n\"where\": \"Cafe"),
      QStringLiteral("Result:\n{\n  \"title\": \"Lunch\",\n  \"where\": \"Cafe\"\n}\nDone.\n[\n\"x\",\n\"y\"\n]\nend"),
      QStringLiteral("  Plain words.\n\nMore words on a line\nand another.\n\n\n\nThe end.\n"),
  };
  for (const QString& answer : answers) {
    const QString whole = readableMarkdown(answer);
    ReadableProgress growing;
    for (qsizetype k = 0; k <= answer.size(); ++k) {
      ReadableProgress cut;
      readableMarkdown(answer.left(k), cut);
      EXPECT_EQ(readableMarkdown(answer, cut), whole) << "cut at " << k << ": " << answer.toStdString();
      EXPECT_EQ(readableMarkdown(answer.left(k), growing), readableMarkdown(answer.left(k)))
          << "grown to " << k << ": " << answer.toStdString();
    }
  }
  // Plain lines settle as they end: only the last line is read again.
  ReadableProgress progress;
  readableMarkdown(answers.last(), progress);
  EXPECT_EQ(progress.at, answers.last().size());
  // A text that changed before the settled lines is read whole.
  const QString edited = QStringLiteral("Sent msg_01ABCdef2345") + answers.last().mid(2);
  EXPECT_EQ(readableMarkdown(edited, progress), readableMarkdown(edited));
}

TEST(PlainMarkdown, StripsMarkup) {
  EXPECT_EQ(plainMarkdown(QStringLiteral("- Pay **now** via [the link](https://pay.test/x) `today`")),
            QStringLiteral("Pay now via the link today"));
  EXPECT_EQ(plainMarkdown(QStringLiteral("## Heading\n1. __first__ \\*not bold\\* *single*")),
            QStringLiteral("Heading\nfirst *not bold* *single*"));
  EXPECT_EQ(plainMarkdown(QStringLiteral("  * a\n3) b\n#nospace")), QStringLiteral("a\nb\n#nospace"));
}

// The start of a long text's plain form, read from its first lines only when the rest cannot change it.
TEST(PlainMarkdown, StartReadsAsTheWhole) {
  const QString words = QStringLiteral("Some **bold** words, [a link](https://a.test) and `code`.\n").repeated(200);
  const struct {
    const char* name;
    QString text;
  } cases[] = {
      {"lines of markup", words},
      {"a link that closes far on", QStringLiteral("See [the ") + words + QStringLiteral("](https://a.test) end")},
      {"a code span that closes far on", QStringLiteral("Run `") + words + QStringLiteral("` now")},
      {"one long line", QStringLiteral("- a *b* c ").repeated(2000)},
      {"one long line of words", QStringLiteral("delta text ").repeated(20000)},
      {"a long line whose bold span closes far on", QStringLiteral("**") + QStringLiteral("many words ").repeated(2000) +
                                                        QStringLiteral("** end")},
      {"a long line whose link closes far on",
       QStringLiteral("See [") + QStringLiteral("many words ").repeated(2000) + QStringLiteral("](https://a.test)")},
      {"a long line whose code span closes far on",
       QStringLiteral("Run `") + QStringLiteral("many words ").repeated(2000) + QStringLiteral("` now")},
      {"lines, then a long one", words + QStringLiteral("many words ").repeated(20000)},
      {"short", QStringLiteral("# Title\n\n- one")},
  };
  for (const auto& c : cases)
    for (const qsizetype chars : {0, 10, 2001})
      EXPECT_EQ(plainMarkdownStart(c.text, chars), plainMarkdown(c.text).simplified().left(chars)) << c.name;
}

// A kept start, asked again as a text goes on (and once the text changes before where it had settled),
// reads as the start read afresh.
TEST(PlainMarkdown, KeptStartReadsAsTheStartAfresh) {
  const QString words = QStringLiteral("Some **bold** words, [a link](https://a.test) and `code`.\n").repeated(200);
  const struct {
    const char* name;
    QString text;
  } cases[] = {
      {"lines of markup", words},
      {"a link that closes far on", QStringLiteral("See [the ") + words + QStringLiteral("](https://a.test) end")},
      {"one long line of words", QStringLiteral("delta text ").repeated(4000)},
      {"paragraphs", (QStringLiteral("The answer goes on and on. ").repeated(8) + QStringLiteral("\n\n")).repeated(60)},
  };
  for (const auto& c : cases) {
    PlainStart reading;
    for (qsizetype n = 0; n <= c.text.size(); n += 733) {
      const QString text = c.text.left(n);
      EXPECT_EQ(plainMarkdownStart(text, 2001, reading), plainMarkdownStart(text, 2001)) << c.name << " at " << n;
    }
    const QString changed = QStringLiteral("Changed: ") + c.text;
    EXPECT_EQ(plainMarkdownStart(changed, 2001, reading), plainMarkdownStart(changed, 2001)) << c.name;
    EXPECT_EQ(plainMarkdownStart(changed, 10, reading), plainMarkdownStart(changed, 10)) << c.name;
  }
}

TEST(WithPlainLinks, ReplacesEveryLink) {
  EXPECT_EQ(withPlainLinks(QStringLiteral("[a](x) and [b c](https://y.test/(1)) [no](with space) [](e)")),
            QStringLiteral("a and b c) [no](with space) [](e)"));
  EXPECT_EQ(withPlainLinks(QStringLiteral("[[a](x)")), QStringLiteral("[a"));
  const auto m = markdownLink().match(QStringLiteral("see [docs](https://d.test)"));
  ASSERT_TRUE(m.hasMatch());
  EXPECT_EQ(m.captured(1), QStringLiteral("docs"));
  EXPECT_EQ(m.captured(2), QStringLiteral("https://d.test"));
}

TEST(WithPlainLinks, MatchesThePattern) {
  // The scan and the shared pattern agree on assorted inputs.
  for (const char* text : {"[a](b)", "[a]( b)", "[a](b c)", "[a]()", "[a](b))", "[[x]](y)", "[a\nb](c)", "x [y] (z)",
                           "[a](b)[c](d)", "[a](\u3000)", "[a](b\u3000c)"}) {
    const QString s = QString::fromUtf8(text);
    QString viaPattern = s;
    viaPattern.replace(markdownLink(), QStringLiteral("\\1"));
    EXPECT_EQ(withPlainLinks(s), viaPattern) << text;
  }
}

TEST(ReadableDetail, RowsAndLines) {
  EXPECT_EQ(readableDetail(QStringLiteral("Status: done\norder_id: A1B2")).rows,
            (QList<ReadableRow>{markdownRow("Status", "done"), markdownRow("Order ID", "A1B2")}));
  const QString longLabel = QString(33, u'a') + QStringLiteral(": value");
  const auto detail = readableDetail(longLabel);
  EXPECT_TRUE(detail.rows.isEmpty());
  EXPECT_EQ(detail.lines, QStringList{longLabel});
  EXPECT_EQ(readableDetail(std::nullopt), ReadableDetail{});
}

TEST(ReadableDetail, LabelRules) {
  const auto detail = readableDetail(QStringLiteral(
      "status: done\n\u201cDelivery Note\u201d: \"Leave at door\",\nthread_id: t1\nBooking ref: 1a2b3c4d5e6f7a8b9c0d\n"
      "Sent via c_0123456789ab\n{\"error\": \"Quota exceeded\"}"));
  EXPECT_EQ(
      detail.rows,
      (QList<ReadableRow>{markdownRow("Status", "done"), markdownRow("Delivery note", "Leave at door"),
                          markdownRow("Booking ref", "1a2b3c4d5e6f7a8b9c0d"), markdownRow("Error", "Quota exceeded")}));
  EXPECT_EQ(detail.lines, QStringList{QStringLiteral("Sent via")});
}

TEST(ReadableDetail, OneRowPerLabelForm) {
  const struct {
    const char* line;
    ReadableRow expected;
  } cases[] = {
      {"\u201ca\u201d: b", markdownRow("A", "b")},         // curly quotes: the key is humanized
      {"\"n\": 12,", markdownRow("N", "12")},              // a keyed number, read by the parser
      {"fooBar: 1", markdownRow("Foo bar", "1")},          // a code-like label
      {"Name: c_012345678a x", markdownRow("Name", "x")},  // a plain label's value is cleaned
      {"Order id: 8f3e2a9b7c6d5e4f1a2b", markdownRow("Order id", "8f3e2a9b7c6d5e4f1a2b")},  // a reference stays
  };
  for (const auto& c : cases) {
    const ReadableDetail detail = readableDetail(QString::fromUtf8(c.line));
    EXPECT_EQ(detail.rows, QList<ReadableRow>{c.expected}) << c.line;
    EXPECT_TRUE(detail.lines.isEmpty()) << c.line;
  }
}

}  // namespace

}  // namespace vemba
