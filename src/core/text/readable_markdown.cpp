#include <vector>

#include "core/text/readable_internal.h"
#include "core/text/readable_text.h"

namespace vemba {

namespace readable {

namespace {

const QRegularExpression& fencePattern() {
  static const QRegularExpression re = esRegex(u"^\\s*+(`{3,}+|~{3,}+)\\s*+([\\w+\\-]*+)\\s*+$");
  return re;
}

const QRegularExpression& listMarker() {
  static const QRegularExpression re = esRegex(u"^\\s*+(?:[-*+]|\\d++[.)])\\s++");
  return re;
}

const QRegularExpression& headingMarker() {
  static const QRegularExpression re = esRegex(u"^\\s*+#{1,6}\\s++");
  return re;
}

const QRegularExpression& boldSpan() {
  static const QRegularExpression re = esRegex(u"(\\*\\*|__)(.+?)\\1");
  return re;
}

const QRegularExpression& codeSpan() {
  static const QRegularExpression re = esRegex(u"`([^`]+)`");
  return re;
}

const QRegularExpression& markdownEscape() {
  static const QRegularExpression re = esRegex(u"\\\\([*_\\[\\]`\\\\])");
  return re;
}

bool isJsonFenceLanguage(const QString& lang) {
  return lang == u"json" || lang == u"jsonc" || lang == u"json5";
}

QString escape(const QString& s) {
  QString out;
  out.reserve(s.size() + 8);
  for (const QChar c : s) {
    if (QStringView(u"\\`*_[]<>").contains(c)) out += u'\\';
    out += c;
  }
  return out;
}

QString bulletRow(const ReadableRow& row) {
  return QStringLiteral("- **") + escape(row.label) + QStringLiteral(":** ") + escape(collapseSpaces(row.value));
}

QString markdownGroups(const QList<ReadableDetail>& groups) {
  QStringList blocks;
  for (const ReadableDetail& group : groups) {
    QStringList lines;
    for (const QString& line : group.lines) lines += escape(collapseSpaces(line));
    for (const ReadableRow& row : group.rows) lines += bulletRow(row);
    const QString block = lines.join(u'\n');
    if (!block.isEmpty()) blocks += block;
  }
  return blocks.join(QStringLiteral("\n\n"));
}

// _labelLine, ^\s*([^:\n]{1,32}):\s+(.+?)\s*$, on a trimmed line: the label runs to the first
// colon, then at least one blank, then a value without line terminators. Written out because the
// lazy value followed by \s*$ backtracks over every blank run.
std::optional<std::pair<QString, QString>> labelLine(const QString& line) {
  const qsizetype colon = line.indexOf(u':');
  if (colon < 1 || colon > 32 || QStringView(line).left(colon).contains(u'\n')) return std::nullopt;
  qsizetype j = colon + 1;
  while (j < line.size() && isSpace(line.at(j))) ++j;
  if (j == colon + 1 || j >= line.size()) return std::nullopt;
  const QString value = trimRight(line.mid(j));
  for (const QChar c : value) {
    if (c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029') return std::nullopt;
  }
  return std::make_pair(line.left(colon), value);
}

bool isCodeLike(const QString& label) {
  static const QRegularExpression identifier = esRegex(u"^[A-Za-z][A-Za-z0-9_]*+$");
  static const QRegularExpression camel = esRegex(u"[a-z][A-Z]");
  if (!identifier.match(label).hasMatch()) return false;
  return label.contains(u'_') || label == label.toLower() || camel.match(label).hasMatch();
}

std::optional<ReadableRow> labelRow(const QString& label, const QString& value) {
  qsizetype start = 0;
  qsizetype end = label.size();
  while (start < end && (label.at(start) == u'"' || label.at(start) == u'\u201c')) ++start;
  while (end > start && (label.at(end - 1) == u'"' || label.at(end - 1) == u'\u201d')) --end;
  const QString k = trim(label.mid(start, end - start));
  if (k.isEmpty() || isPlumbingKey(k)) return std::nullopt;
  const bool quoted = k != label;
  QString v;
  if (!quoted) {
    v = readableLine(value, isReferenceKey(k));
  } else {
    QString raw = trim(value);
    if (raw.endsWith(u',')) raw.chop(1);
    v = valueText(decodeScalar(raw), k);
  }
  if (v.isEmpty()) return std::nullopt;
  return ReadableRow{(!quoted && !isCodeLike(k)) ? k : humanizeKey(k), v};
}

void append(ReadableDetail& into, const ReadableDetail& from) {
  into.lines += from.lines;
  into.rows += from.rows;
}

bool isContainer(const std::optional<Json>& value) { return value && (value->is_object() || value->is_array()); }

}  // namespace

}  // namespace readable

using namespace readable;

const QRegularExpression& markdownLink() {
  static const QRegularExpression re = esRegex(u"\\[([^\\]]+)\\]\\((\\S+?)\\)");
  return re;
}

ReadableDetail readableDetail(const std::optional<QString>& text) {
  ReadableDetail detail;
  for (const Segment& segment : segments(text.value_or(QString()))) {
    if (const auto* block = std::get_if<JsonBlock>(&segment)) {
      append(detail, jsonDetail(block->value));
    } else if (const auto* broken = std::get_if<Broken>(&segment)) {
      append(detail, lenientDetail(broken->lines));
    } else {
      const QString t = trim(std::get<Prose>(segment).line);
      if (t.isEmpty()) continue;
      if (const auto f = fragment(t)) {
        if (f->row) detail.rows += *f->row;
        if (f->value) detail.lines += *f->value;
      } else if (const auto labelled = labelLine(t)) {
        if (const auto row = labelRow(trim(labelled->first), trim(labelled->second))) detail.rows += *row;
      } else {
        const QString cleaned = readableLine(t);
        if (!cleaned.isEmpty()) detail.lines += cleaned;
      }
    }
  }
  return detail;
}

QString readableMarkdown(const QString& text) {
  if (text.isEmpty()) return text;
  const QStringList lines = text.split(u'\n');
  const int n = int(lines.size());
  QStringList out;
  bool changed = false;
  ScanBudget budget(text.size());
  auto emitBlock = [&](const QString& md) {
    if (md.isEmpty()) return;
    out += QString();
    out += md;
    out += QString();
  };
  int a = 0;
  while (a < n) {
    const QString& line = lines.at(a);
    if (const auto fence = fencePattern().match(line); fence.hasMatch()) {
      const QString mark = fence.captured(1);
      const QString lang = fence.captured(2).toLower();
      int close = a + 1;
      while (close < n && !trim(lines.at(close)).startsWith(mark)) ++close;
      const int after = close < n ? close + 1 : n;
      const QStringList body = lines.mid(a + 1, close - a - 1);
      QString first;
      for (const QString& b : body) {
        if (!isBlank(b)) {
          first = b;
          break;
        }
      }
      auto copyBlock = [&] {
        out += lines.mid(a, after - a);
        a = after;
      };
      if (!isJsonFenceLanguage(lang) && (!lang.isEmpty() || !opensJson(first))) {
        copyBlock();
        continue;
      }
      const std::optional<Json> value = decodeLenient(body.join(u'\n'));
      std::optional<QString> md;
      if (isContainer(value)) {
        md = markdownGroups(jsonGroups(*value));
      } else if (!lang.isEmpty()) {
        md = markdownGroups({lenientDetail(body)});
      }
      if (!md) {
        copyBlock();
        continue;
      }
      emitBlock(*md);
      a = after;
      changed = true;
      continue;
    }
    if (!budget.exhausted() && opensJson(line)) {
      qint64 scanned = 0;
      const BlockEnd block = blockEnd(lines, a, &scanned);
      if (block.found) {
        const QString joined = lines.mid(a, block.end - a).join(u'\n');
        const std::optional<Json> value = decodeLenient(joined);
        if (isContainer(value)) {
          emitBlock(markdownGroups(jsonGroups(*value)));
          a = block.end;
          changed = true;
          continue;
        }
        scanned += 6 * joined.size();
      }
      budget.spend(scanned);
    }
    const QString t = trim(line);
    if (t.startsWith(u'"') && keyedFragmentPattern().match(t).hasMatch()) {
      const auto f = fragment(t);
      if (f && f->row) out += bulletRow(*f->row);
      changed = true;
      ++a;
      continue;
    }
    if (!t.isEmpty() && isGarbage(t)) {
      changed = true;
      ++a;
      continue;
    }
    const QString cleaned = readableLine(line);
    if (cleaned != line) changed = true;
    out += cleaned;
    ++a;
  }
  if (!changed) return text;
  return trim(collapseNewlines(out.join(u'\n')));
}

QString withPlainLinks(const QString& text) {
  // markdownLink as a scan: the next "]" and the target after it are looked up once per "]",
  // so a text full of "[" stays linear.
  if (!text.contains(u'[')) return text;
  const qsizetype n = text.size();
  std::vector<qsizetype> nextClose(size_t(n) + 1, -1);
  for (qsizetype i = n - 1; i >= 0; --i) nextClose[size_t(i)] = text.at(i) == u']' ? i : nextClose[size_t(i) + 1];
  qsizetype memoClose = -1;
  qsizetype memoEnd = -1;
  auto targetEnd = [&](qsizetype close) -> qsizetype {  // \((\S+?)\) right after the "]"
    if (close == memoClose) return memoEnd;
    qsizetype end = -1;
    if (close + 2 < n && text.at(close + 1) == u'(' && !isSpace(text.at(close + 2))) {
      for (qsizetype r = close + 3; r < n && !isSpace(text.at(r)); ++r) {
        if (text.at(r) == u')') {
          end = r;
          break;
        }
      }
    }
    memoClose = close;
    memoEnd = end;
    return end;
  };
  QString out;
  out.reserve(n);
  qsizetype i = 0;
  while (i < n) {
    if (text.at(i) == u'[') {
      const qsizetype close = nextClose[size_t(i) + 1];
      if (close > i + 1) {
        const qsizetype end = targetEnd(close);
        if (end >= 0) {
          out += QStringView(text).mid(i + 1, close - i - 1);
          i = end + 1;
          continue;
        }
      }
    }
    out += text.at(i++);
  }
  return out;
}

QString plainMarkdown(const QString& text) {
  QStringList lines = withPlainLinks(text).split(u'\n');
  for (QString& line : lines) {
    qsizetype i = 0;
    while (i < line.size() && isSpace(line.at(i))) ++i;
    if (i == line.size()) continue;  // neither marker can match a blank line
    line.remove(listMarker());
    line.remove(headingMarker());
  }
  QString s = lines.join(u'\n');
  s.replace(boldSpan(), QStringLiteral("\\2"));
  s.replace(codeSpan(), QStringLiteral("\\1"));
  s.replace(markdownEscape(), QStringLiteral("\\1"));
  return s;
}

}  // namespace vemba
