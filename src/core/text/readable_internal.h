#pragma once

// Steps shared by the readable-text files; not for use outside src/core/text and its tests.

#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "core/text/readable_detail.h"
#include "core/utils/json.h"

namespace vemba::readable {

// ---- ECMAScript text rules on QString ----------------------------------------------------------

// White space as ECMAScript's \s and String.trim see it (wider than PCRE2's \s and QString::trimmed).
bool isSpace(QChar c);
QString trim(const QString& s);
// trim on a string of one's own: cut in place, without a copy.
QString trimOwned(QString s);
QStringView trimView(QStringView s);
QString trimRight(const QString& s);
bool isBlank(QStringView s);
// True when `c` is one of `chars`: a character test written out, for the few-character sets
// the scans look for.
constexpr bool oneOf(QChar c, std::u16string_view chars) {
  for (const char16_t x : chars) {
    if (c.unicode() == x) return true;
  }
  return false;
}
// Every run of white space becomes one space.
QString collapseSpaces(const QString& s);
// Runs of three or more newlines become two.
QString collapseNewlines(const QString& s);

// Translates an ECMAScript pattern to PCRE2: \s and \S use ECMAScript's white space, "." leaves out
// the line terminators, "$" is the end of the text. \w, \d and \b stay ASCII (no Unicode properties).
QString esPattern(QStringView pattern);
QRegularExpression esRegex(QStringView pattern,
                           QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption);

// ---- segmentation and decoding -----------------------------------------------------------------

struct Prose {
  QString line;
};
struct JsonBlock {
  Json value;
};
struct Broken {
  QStringList lines;
};
using Segment = std::variant<Prose, JsonBlock, Broken>;

// A block of lines [start of its first line, end): `end` is the '\n' after its last line or the
// end of the text; `lines` how many lines it holds.
struct BlockEnd {
  qsizetype end = 0;
  int lines = 0;
  bool found = false;
};

// Limits the look-ahead spent on lines that open JSON but turn out not to be a block, so that
// a pathological text (thousands of lines of brackets) stays linear. Ordinary replies never
// come near it: the allowance is four times the text plus 64 KB.
class ScanBudget {
public:
  explicit ScanBudget(qint64 textSize) : left_(4 * textSize + 65536) {}
  void spend(qint64 amount) { left_ -= amount; }
  bool exhausted() const { return left_ < 0; }

private:
  qint64 left_;
};

std::vector<Segment> segments(const QString& text);
bool opensJson(QStringView line);
// Where the line starting at `start` ends: its '\n' or the end of `text`.
inline qsizetype lineEnd(QStringView text, qsizetype start) {
  const qsizetype end = text.indexOf(u'\n', start);
  return end < 0 ? text.size() : end;
}
// The lines of `text` split at '\n'.
QStringList lineList(QStringView text);
// The block of JSON lines that starts with the line at `start`. `scanned` (optional) receives the
// number of characters looked at.
BlockEnd blockEnd(QStringView text, qsizetype start, qint64* scanned = nullptr);
std::optional<Json> decodeLenient(QStringView text);
std::optional<Json> tryDecode(QStringView text);
std::optional<QString> errorMessage(const Json& object);

// "[\w\- ]{1,48}"\s*+: found at or after `from`.
bool hasQuotedKey(QStringView text, qsizetype from = 0);
// A line that starts with a quoted key: ^"key" then ": value" (afterColon) or blanks and a JSON
// value start. Views into the line.
struct KeyedLine {
  QStringView key;
  QStringView value;
  bool afterColon = false;
};
std::optional<KeyedLine> keyedLine(QStringView trimmedLine);
bool isGarbage(QStringView text);
// True when readableLine gives the line back unchanged without looking further: every one of its
// steps needs a bracket, an underscore or a run of eight hexadecimal digits.
bool isPlainLine(QStringView line);
// readableLine without a copy of the line: nothing when it comes back unchanged.
std::optional<QString> cleanedLine(QStringView line, bool reference = false);

// What segments() gives, without a list: prose lines and broken blocks go to onProse and onBroken
// as views into `text`.
template <class OnProse, class OnBlock, class OnBroken>
void forEachSegment(const QString& text, OnProse&& onProse, OnBlock&& onBlock, OnBroken&& onBroken) {
  const qsizetype n = text.size();
  ScanBudget budget(n);
  // Lines are read in place; a text of n newlines has n + 1 lines, the last one after the last '\n'.
  for (qsizetype start = 0; start <= n;) {
    const qsizetype end = lineEnd(text, start);
    const QStringView line = QStringView(text).sliced(start, end - start);
    if (!budget.exhausted() && opensJson(line)) {
      qint64 scanned = 0;
      const BlockEnd block = blockEnd(text, start, &scanned);
      if (block.found) {
        const QStringView joined = QStringView(text).sliced(start, block.end - start);
        std::optional<Json> value = decodeLenient(joined);
        if (value && (value->is_object() || value->is_array())) {
          onBlock(std::move(*value));
          start = block.end + 1;
          continue;
        }
        if (block.lines > 3 || hasQuotedKey(line)) {
          onBroken(joined);
          start = block.end + 1;
          continue;
        }
        scanned += 6 * joined.size();
      }
      budget.spend(scanned);
    }
    onProse(line);
    start = end + 1;
  }
}

// ---- JSON values, keys and labels --------------------------------------------------------------

struct Fragment {
  std::optional<ReadableRow> row;
  std::optional<QString> value;
};

QString snake(const QString& key);
QString valueText(const Json& value, const std::optional<QStringView>& key = std::nullopt);
QString summary(const Json& object);
QString stringText(const QString& text, const std::optional<QStringView>& key);
QString whenLabel(const QDateTime& moment, bool dateOnly);
Json decodeScalar(QStringView text);
std::optional<Fragment> fragment(QStringView trimmedLine);
// The same with the line's keyedLine already read.
std::optional<Fragment> fragment(QStringView trimmedLine, const std::optional<KeyedLine>& keyed);
// valueText(decodeScalar(text), key).
QString scalarText(QStringView text, const std::optional<QStringView>& key);
// humanizeKey, isPlumbingKey and isReferenceKey on a view: no string is made for a key asked about
// just before.
QString keyLabel(QStringView key);
bool plumbingKey(QStringView key);
bool referenceKey(QStringView key);
QList<ReadableDetail> jsonGroups(const Json& value);
ReadableDetail jsonDetail(const Json& value);
QList<ReadableRow> mapRows(const Json& object);
QString inlineDetail(const ReadableDetail& detail);
QString inlineValue(const Json& value);
ReadableDetail lenientDetail(const QStringList& lines);
// The same over the lines of `text`.
ReadableDetail lenientDetail(QStringView text);
// inlineDetail(lenientDetail(text)), written straight onto the end of `into` (a broken reply of a
// megabyte is written once, not copied after).
void appendLenientInline(QStringView text, QString& into);

// Number text as the app shows it: whole numbers below 10^15 without a fraction, otherwise the
// shortest text that reads back to the same double (".0" on whole numbers, exponent from 10^21).
QString numberText(double value);

}  // namespace vemba::readable
