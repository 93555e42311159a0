#pragma once

// Steps shared by the readable-text files; not for use outside src/core/text and its tests.

#include <optional>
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
QStringView trimView(QStringView s);
QString trimRight(const QString& s);
bool isBlank(QStringView s);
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

struct BlockEnd {
  int end = 0;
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
// The lines of `text` split at '\n', as views into it.
std::vector<QStringView> splitLines(QStringView text);
// Lines [first, end) joined by '\n': they lie back to back in the text they were split from.
inline QStringView lineSpan(const std::vector<QStringView>& lines, size_t first, size_t end) {
  if (first >= end) return {};
  return QStringView(lines[first].data(), lines[end - 1].data() + lines[end - 1].size());
}
QStringList lineList(const std::vector<QStringView>& lines, size_t first, size_t end);
// `scanned` (optional) receives the number of characters looked at.
BlockEnd blockEnd(const std::vector<QStringView>& lines, int first, qint64* scanned = nullptr);
std::optional<Json> decodeLenient(const QString& text);
std::optional<Json> tryDecode(const QString& text);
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

// What segments() gives, without a list: prose lines go to onProse as views into `text`.
template <class OnProse, class OnBlock, class OnBroken>
void forEachSegment(const QString& text, OnProse&& onProse, OnBlock&& onBlock, OnBroken&& onBroken) {
  const std::vector<QStringView> lines = splitLines(text);
  ScanBudget budget(text.size());
  size_t a = 0;
  while (a < lines.size()) {
    const QStringView line = lines[a];
    if (!budget.exhausted() && opensJson(line)) {
      qint64 scanned = 0;
      const BlockEnd block = blockEnd(lines, int(a), &scanned);
      if (block.found) {
        const QString joined = lineSpan(lines, a, size_t(block.end)).toString();
        std::optional<Json> value = decodeLenient(joined);
        if (value && (value->is_object() || value->is_array())) {
          onBlock(std::move(*value));
          a = size_t(block.end);
          continue;
        }
        if (size_t(block.end) - a > 3 || hasQuotedKey(line)) {
          onBroken(lineList(lines, a, size_t(block.end)));
          a = size_t(block.end);
          continue;
        }
        scanned += 6 * joined.size();
      }
      budget.spend(scanned);
    }
    onProse(line);
    ++a;
  }
}

// ---- JSON values, keys and labels --------------------------------------------------------------

struct Fragment {
  std::optional<ReadableRow> row;
  std::optional<QString> value;
};

QString snake(const QString& key);
QString valueText(const Json& value, const std::optional<QString>& key = std::nullopt);
QString summary(const Json& object);
QString stringText(const QString& text, const std::optional<QString>& key);
QString whenLabel(const QDateTime& moment, bool dateOnly);
Json decodeScalar(const QString& text);
std::optional<Fragment> fragment(const QString& trimmedLine);
// The same with the line's keyedLine already read.
std::optional<Fragment> fragment(const QString& trimmedLine, const std::optional<KeyedLine>& keyed);
// valueText(decodeScalar(text), key).
QString scalarText(const QString& text, const std::optional<QString>& key);
QList<ReadableDetail> jsonGroups(const Json& value);
ReadableDetail jsonDetail(const Json& value);
QList<ReadableRow> mapRows(const Json& object);
QString inlineDetail(const ReadableDetail& detail);
QString inlineValue(const Json& value);
ReadableDetail lenientDetail(const QStringList& lines);

// Number text as the app shows it: whole numbers below 10^15 without a fraction, otherwise the
// shortest text that reads back to the same double (".0" on whole numbers, exponent from 10^21).
QString numberText(double value);

}  // namespace vemba::readable
