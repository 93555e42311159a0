// Readable text over a realistic tool reply and over 1 MB inputs of awkward shapes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include <QString>
#include <QStringList>

#include "core/text/readable_text.h"

namespace {

// About 20 KB: narration with ids and slugs, a raw JSON list of mails, a fenced JSON event and a
// cut-off JSON tail, as tool replies arrive.
QString toolReply() {
  QStringList lines;
  lines << QStringLiteral("I checked your inbox (using GMAIL_FETCH_EMAILS) and found these threads:");
  lines << QStringLiteral("[");
  for (int i = 0; i < 40; ++i) {
    // The first arg() fills every %1 in the row, so for i = 0 the id becomes 18c1000a2b3c4d5e6f
    // and the subject names invoice 1000. No digit may directly follow a marker, since Qt would
    // read it as a two-digit one. The minutes run from 10 to 49, and the last row gets no comma,
    // which keeps the list valid JSON.
    lines << QStringLiteral(
                 "  {\"id\": \"18c%1a2b3c4d5e6f\", \"threadId\": \"18c%1f6e5d4c3b2a\", \"from\": \"Ann %1 "
                 "<ann%1@example.com>\", \"subject\": \"Invoice %1 for March\", \"snippet\": \"Hi, please find "
                 "attached the invoice for March. Order ID: 8f3e2a9b7c6d5e4f%1 is paid.\", \"labelIds\": "
                 "[\"INBOX\", \"UNREAD\"], \"date\": \"2025-03-04T09:%2:00Z\"}%3")
                 .arg(1000 + i)
                 .arg(10 + i % 50)
                 .arg(i < 39 ? QStringLiteral(",") : QString());
  }
  lines << QStringLiteral("]");
  lines << QStringLiteral("I also created the event c_0123456789abcdef for you:");
  lines << QStringLiteral("```json");
  lines << QStringLiteral(
      "{\"summary\": \"Lunch with Sam\", \"start\": {\"dateTime\": \"2025-03-04T12:30:00+01:00\", "
      "\"timeZone\": \"Europe/Berlin\"}, \"attendees\": [{\"email\": \"sam@example.com\"}], "
      "\"htmlLink\": \"https://calendar.example.com/event?eid=1a2b3c4d5e6f7a8b9c0d\"}");
  lines << QStringLiteral("```");
  for (int i = 0; i < 30; ++i) {
    lines << QStringLiteral(
                 "- Step %1: ran GOOGLECALENDAR_FIND_EVENT tool, thread id: msg_0123456789ab%1, "
                 "booking ref PNR%1XYZ kept.")
                 .arg(i);
  }
  // The text stops inside a string value, with the object and its array still open. This has to
  // stay the last line, or the reply no longer ends in a cut-off tail.
  lines << QStringLiteral(
      "{\"status\": \"partial\", \"items\": [{\"name\": \"Flight\", \"pnr\": \"AB12CD\"}, "
      "{\"name\": \"Hotel\", \"note\": \"Check-in after 3 pm, the desk is on the ");
  // join() puts newlines only between lines, so a caller that repeats the reply has to add its
  // own, as shape 0 does.
  return lines.join(u'\n');
}

// Appends whole units until the text holds at least `size` characters, so a unit is never cut and
// the result can run over by up to one character less than the unit. An 11-character unit at
// 1,048,576 gives 95,326 copies, 10 characters over; the reserve covers that. `unit` must not be
// empty, or the loop would not end for a positive size.
QString repeated(const QString& unit, qsizetype size) {
  QString s;
  s.reserve(size + unit.size());
  while (s.size() < size) s += unit;
  return s;
}

// Counted in UTF-16 code units, the unit of QString::size(), so a text of this length takes 2 MiB
// of memory.
constexpr qsizetype kMegabyte = 1 << 20;

// Builds the input for one index of kShapeNames. The two are matched by position alone, so a new
// case needs its name at the same index.
QString shape(int which) {
  switch (which) {
    case 0: return repeated(toolReply() + u'\n', kMegabyte);    // realistic, 1 MB
    case 1: return repeated(QStringLiteral("\n"), kMegabyte);   // blank lines
    case 2: return repeated(QStringLiteral("{"), kMegabyte);    // braces, one line
    case 3: return repeated(QStringLiteral("{\n"), kMegabyte);  // a brace a line
    case 4: return repeated(QStringLiteral("\""), kMegabyte);   // quotes
    // Balanced: 524,288 openers, then as many closers, all on one line.
    case 5: return repeated(QStringLiteral("["), kMegabyte / 2) + repeated(QStringLiteral("]"), kMegabyte / 2);
    case 6: return repeated(QStringLiteral("a1"), kMegabyte);  // one long token
    case 7:
      // The doubled backslashes put a literal backslash and n into the text, so the whole value
      // stays on one line as valid JSON and holds line breaks only once its escapes are decoded.
      return QStringLiteral("{\"body\": \"") + repeated(QStringLiteral("x\\n\\n \\n"), kMegabyte) +
             QStringLiteral("\"}");                                  // blank runs in a value
    case 8: return repeated(QStringLiteral("[\"a\"\n"), kMegabyte);  // lines that open JSON
    case 9:
      // The brackets balance across two lines, but the x after the last closer means the text as a
      // whole is not JSON.
      return repeated(QStringLiteral("["), kMegabyte / 2) + QStringLiteral("\n") +
             repeated(QStringLiteral("]"), kMegabyte / 2) + QStringLiteral(" x");
    case 10:
      return QStringLiteral("Sent ") + repeated(QStringLiteral(" \u00b7 \u3000"), kMegabyte) +
             QStringLiteral("x");  // dots and Unicode blanks
    // Each unit opens two arrays and an object and closes none, so the depth grows by three every
    // 11 characters.
    case 11: return QStringLiteral("x ") + repeated(QStringLiteral("[{\"a\": [1, "), kMegabyte) + u'x';
    case 12:
      // The opener unit is two characters long, so half a megabyte holds 262,144 brackets, the
      // same number as the quarter megabyte of closers.
      return repeated(QStringLiteral("[\n"), kMegabyte / 2) + repeated(QStringLiteral("]"), kMegabyte / 4) +
             QStringLiteral(" x");
    case 13: return QStringLiteral("Status: done ") + repeated(QStringLiteral(" "), kMegabyte) + u'x';
    case 14: return repeated(QStringLiteral("\"a\": b\n"), kMegabyte);                    // short keyed lines
    case 15: return repeated(QStringLiteral("\u201ca\u201d: b\n"), kMegabyte);            // curly-quoted labels
    case 16: return repeated(QStringLiteral("\"a\":\"b\"\n"), kMegabyte);                 // keyed strings
    case 17: return repeated(QStringLiteral("[\"a\" x]\n"), kMegabyte);                   // openers that fail
    // The brackets close on each line, but the bare x after the string makes the content invalid
    // JSON.
    case 18: return repeated(QStringLiteral("x\n"), kMegabyte);                           // one-character lines
    case 19: return repeated(QStringLiteral("Hello there, see you at 5.\n"), kMegabyte);  // plain prose
    case 20: return repeated(QStringLiteral("- **Bold** and `code` with [a link](https://x.io)\n"), kMegabyte);
    case 21: return repeated(QStringLiteral("Order id: 8f3e2a9b7c6d5e4f1 sent via GMAIL_SEND_EMAIL\n"), kMegabyte);
    case 22:
      // A paragraph is the 132-character sentence twelve times over, 1,584 characters on one line,
      // and the two newlines leave a blank line before the next.
      return repeated(QStringLiteral("The meeting moved to Thursday afternoon, so I updated the invite, told the "
                                     "team and asked Sam to book the larger room for everyone. ")
                              .repeated(12) +
                          u'\n' + u'\n',
                      kMegabyte);  // long prose paragraphs
    case 23:
      return repeated(QStringLiteral("```cpp\nint main() { return f(a[0], {1, 2}); }\n```\nDone.\n"),
                      kMegabyte);  // code fences
    case 24:
      return repeated(QStringLiteral("1. First step\n   - nested item with *stars*\n+ plus item\n# Heading\n"),
                      kMegabyte);                                                        // markdown lists
    case 25: return repeated(QStringLiteral("\"n\": 12,\n"), kMegabyte);                 // keyed numbers
    case 26: return repeated(QStringLiteral("Status: done\n"), kMegabyte);               // plain labels
    case 27: return repeated(QStringLiteral("see file_name in the list\n"), kMegabyte);  // underscores, no slug
    case 28: return repeated(QStringLiteral("Paid 12345678 in total\n"), kMegabyte);     // digit runs, no id
    case 29: return repeated(QStringLiteral("Saved {\"a\": 1} ok\n"), kMegabyte);        // inline JSON a line
    default:
      // Index 30 lands here, as would any name added without a case. The first 600 characters of
      // the reply end inside its JSON list, so each unit leaves that list open before the item,
      // the fence and the keyed line.
      return repeated(toolReply().left(600) + QStringLiteral("\n- item one\n```\ncode\n```\n\"to\": \"a@b.c\"\n"),
                      kMegabyte);  // mixed
  }
}

// In the order of the cases in shape(); the compiler does not check this, and a swapped pair would
// only mislabel results.
const char* const kShapeNames[] = {"realistic",
                                   "blank_lines",
                                   "braces",
                                   "brace_lines",
                                   "quotes",
                                   "nested",
                                   "long_token",
                                   "blank_runs_in_value",
                                   "json_lines",
                                   "unclosed_then_closed",
                                   "dots_and_spaces",
                                   "inline_openers",
                                   "bracket_lines_then_text",
                                   "label_with_spaces",
                                   "keyed_lines",
                                   "curly_labels",
                                   "keyed_strings",
                                   "failed_openers",
                                   "one_char_lines",
                                   "prose_lines",
                                   "markdown_lines",
                                   "ids_and_slugs",
                                   "prose_paragraphs",
                                   "code_fences",
                                   "markdown_lists",
                                   "keyed_numbers",
                                   "label_lines",
                                   "underscore_lines",
                                   "digit_run_lines",
                                   "inline_json_lines",
                                   "mixed"};
// 31 names, so the indexes run from 0 to 30.
constexpr int kShapes = int(std::size(kShapeNames));

// One pass a round over a megabyte, five rounds: the minimum and the median stand beside the mean.
void megabyteRuns(benchmark::internal::Benchmark* b) {
  // DenseRange includes both ends, hence the - 1: index 31 would read past the names. The fixed
  // single iteration stops the library from choosing a count of its own, and the repetitions
  // supply the samples the statistics are taken from.
  b->DenseRange(0, kShapes - 1)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(5)
      ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
      ->ReportAggregatesOnly(true);
}

void BM_ReadableTextToolReply(benchmark::State& state) {
  const QString reply = toolReply();
  for (auto _ : state) benchmark::DoNotOptimize(vemba::readableText(reply));
  // size() counts UTF-16 code units of two bytes each, so the throughput is in bytes of QString
  // memory, not of UTF-8. The library expects the total over all iterations and divides by the
  // time itself.
  state.SetBytesProcessed(state.iterations() * reply.size() * 2);
}
BENCHMARK(BM_ReadableTextToolReply)->Unit(benchmark::kMicrosecond);

// The same reply as the plain text run, so the two times can be set side by side.
void BM_ReadableMarkdownToolReply(benchmark::State& state) {
  const QString reply = toolReply();
  for (auto _ : state) benchmark::DoNotOptimize(vemba::readableMarkdown(reply));
  state.SetBytesProcessed(state.iterations() * reply.size() * 2);
}
BENCHMARK(BM_ReadableMarkdownToolReply)->Unit(benchmark::kMicrosecond);

void BM_ReadableTextMegabyte(benchmark::State& state) {
  // Built before the loop, so the cost of making the megabyte stays out of the measured time.
  const QString text = shape(int(state.range(0)));
  state.SetLabel(kShapeNames[state.range(0)]);
  // DoNotOptimize keeps the otherwise unused result, so the call cannot be dropped as dead code.
  for (auto _ : state) benchmark::DoNotOptimize(vemba::readableText(text));
}
BENCHMARK(BM_ReadableTextMegabyte)->Apply(megabyteRuns);

void BM_ReadableMarkdownMegabyte(benchmark::State& state) {
  const QString text = shape(int(state.range(0)));
  // The argument shows up in the results only as a number; the label ties it to the shape's name.
  state.SetLabel(kShapeNames[state.range(0)]);
  for (auto _ : state) benchmark::DoNotOptimize(vemba::readableMarkdown(text));
}
BENCHMARK(BM_ReadableMarkdownMegabyte)->Apply(megabyteRuns);

// Takes the same indexes as the other megabyte runs, so one shape can be compared across the four
// functions.
void BM_ReadableDetailMegabyte(benchmark::State& state) {
  const QString text = shape(int(state.range(0)));
  state.SetLabel(kShapeNames[state.range(0)]);
  for (auto _ : state) benchmark::DoNotOptimize(vemba::readableDetail(text));
}
BENCHMARK(BM_ReadableDetailMegabyte)->Apply(megabyteRuns);

void BM_PlainMarkdownMegabyte(benchmark::State& state) {
  const QString text = shape(int(state.range(0)));
  state.SetLabel(kShapeNames[state.range(0)]);
  for (auto _ : state) benchmark::DoNotOptimize(vemba::plainMarkdown(text));
}
// Registration happens during static initialisation, before main() runs, so a benchmark needs no
// other call to be included.
BENCHMARK(BM_PlainMarkdownMegabyte)->Apply(megabyteRuns);

}  // namespace

// Expands to main(), which has to be at global scope, so it stays outside the unnamed namespace.
BENCHMARK_MAIN();
