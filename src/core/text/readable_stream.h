#pragma once

// Readable text of a reply that grows as it streams in: read again from where the last reading
// settled, or only as far as is shown.

#include <QString>

namespace vemba {

// Where reading a text that grows at its end picks up again: the lines before `at` read the same
// whatever follows them. Kept by the caller between readings; a text that does not start with the
// settled part of the last one is read whole.
struct ReadableProgress {
  QString text;      // the text read last
  qsizetype at = 0;  // the start of the first line not settled
  QString out;       // what the settled lines read as, before blank lines are collapsed
  bool first = true;
  bool changed = false;
  qint64 spent = 0;  // scan budget the settled lines spent
};
// The same as readableMarkdown(text), reading only from where `reading` had settled.
QString readableMarkdown(const QString& text, ReadableProgress& reading);

// The first `chars` characters of plainMarkdown(text).simplified(), reading no more of a long text
// than they need.
QString plainMarkdownStart(const QString& text, qsizetype chars);

// A start read before, kept by the caller: a text that still begins with the part that start was read
// from reads the same, and is not read again.
struct PlainStart {
  QString text;           // the text read last
  qsizetype settled = 0;  // the characters of it the start was read from (0: it takes all of the text)
  qsizetype chars = -1;
  QString start;
};
// The same as plainMarkdownStart(text, chars), reading only when `reading` does not hold it.
QString plainMarkdownStart(const QString& text, qsizetype chars, PlainStart& reading);

}  // namespace vemba
