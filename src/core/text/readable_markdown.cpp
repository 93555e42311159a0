#include <algorithm>
#include <vector>

#include "core/text/readable_internal.h"
#include "core/text/readable_stream.h"
#include "core/text/readable_text.h"

namespace vemba {

namespace readable {

namespace {

const QRegularExpression& fencePattern() {
  static const QRegularExpression re = esRegex(u"^\\s*+(`{3,}+|~{3,}+)\\s*+([\\w+\\-]*+)\\s*+$");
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

bool isJsonFenceLanguage(const QString& lang) { return lang == u"json" || lang == u"jsonc" || lang == u"json5"; }

QString escape(const QString& s) {
  const auto special = [](QChar c) { return oneOf(c, u"\\`*_[]<>"); };
  if (std::none_of(s.cbegin(), s.cend(), special)) return s;
  QString out;
  out.reserve(s.size() + 8);
  for (const QChar c : s) {
    if (special(c)) out += u'\\';
    out += c;
  }
  return out;
}

void appendBulletRow(QString& out, const ReadableRow& row) {
  out += QStringLiteral("- **");
  out += escape(row.label);
  out += QStringLiteral(":** ");
  out += escape(collapseSpaces(row.value));
}

QString bulletRow(const ReadableRow& row) {
  QString line;
  appendBulletRow(line, row);
  return line;
}

QString markdownGroups(const QList<ReadableDetail>& groups) {
  QStringList blocks;
  for (const ReadableDetail& group : groups) {
    QStringList lines;
    for (QStringView line : group.lines) lines += escape(collapseSpaces(line.toString()));
    for (const ReadableRow& row : group.rows) lines += bulletRow(row);
    const QString block = lines.join(u'\n');
    if (!block.isEmpty()) blocks += block;
  }
  return blocks.join(QStringLiteral("\n\n"));
}

// _labelLine, ^\s*([^:\n]{1,32}):\s+(.+?)\s*$, on a trimmed line: the label runs to the first
// colon, then at least one blank, then a value without line terminators. Written out because the
// lazy value followed by \s*$ backtracks over every blank run.
std::optional<std::pair<QStringView, QStringView>> labelLine(QStringView line) {
  const qsizetype colon = line.indexOf(u':');
  if (colon < 1 || colon > 32 || line.left(colon).contains(u'\n')) return std::nullopt;
  qsizetype j = colon + 1;
  while (j < line.size() && isSpace(line.at(j))) ++j;
  if (j == colon + 1 || j >= line.size()) return std::nullopt;
  qsizetype end = line.size();
  while (end > j && isSpace(line.at(end - 1))) --end;
  const QStringView value = line.sliced(j, end - j);
  for (const QChar c : value) {
    if (c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029') return std::nullopt;
  }
  return std::make_pair(line.left(colon), value);
}

bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// ^[A-Za-z][A-Za-z0-9_]*$ and then snake_case, lower case or camelCase ([a-z][A-Z]).
bool isCodeLike(QStringView label) {
  if (label.isEmpty() || !isAsciiLetter(label.front())) return false;
  bool upper = false;
  for (const QChar c : label) {
    if (!isAsciiLetter(c) && !(c >= u'0' && c <= u'9') && c != u'_') return false;
    upper = upper || (c >= u'A' && c <= u'Z');
  }
  if (label.contains(u'_') || !upper) return true;
  for (qsizetype i = 0; i + 1 < label.size(); ++i) {
    if (label.at(i) >= u'a' && label.at(i) <= u'z' && label.at(i + 1) >= u'A' && label.at(i + 1) <= u'Z') return true;
  }
  return false;
}

// The first character that is not white space, or a null character.
QChar firstVisible(QStringView line) {
  for (const QChar c : line) {
    if (!isSpace(c)) return c;
  }
  return QChar();
}

std::optional<ReadableRow> labelRow(QStringView label, QStringView value) {
  qsizetype start = 0;
  qsizetype end = label.size();
  while (start < end && (label.at(start) == u'"' || label.at(start) == u'\u201c')) ++start;
  while (end > start && (label.at(end - 1) == u'"' || label.at(end - 1) == u'\u201d')) --end;
  const QStringView k = trimView(label.sliced(start, end - start));
  if (k.isEmpty() || plumbingKey(k)) return std::nullopt;
  const bool quoted = k != label;
  QString v;
  if (!quoted) {
    std::optional<QString> cleaned = cleanedLine(value, referenceKey(k));
    v = cleaned ? std::move(*cleaned) : value.toString();
  } else {
    QStringView raw = trimView(value);
    if (raw.endsWith(u',')) raw.chop(1);
    v = scalarText(raw, k);
  }
  if (v.isEmpty()) return std::nullopt;
  return ReadableRow{(!quoted && !isCodeLike(k)) ? k.toString() : keyLabel(k), std::move(v)};
}

void append(ReadableDetail& into, ReadableDetail&& from) {
  into.lines += std::move(from.lines);
  if (into.rows.isEmpty())
    into.rows = std::move(from.rows);
  else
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
  const QString& all = text ? *text : QString();
  // At most a line a line: one buffer of each, not one per growth step.
  detail.lines.reserve(all.count(u'\n') + 1, all.size());
  forEachSegment(
      all,
      [&](QStringView line) {
        const QStringView view = trimView(line);
        if (view.isEmpty()) return;
        // fragment() reads only garbage or a line that starts with a quote, labelLine() only a
        // line with a colon.
        if (view.front() != u'"' && !view.contains(u':') && !isGarbage(view) && isPlainLine(view)) {
          detail.lines += view;
          return;
        }
        if (auto f = fragment(view)) {
          if (f->row) detail.rows += std::move(*f->row);
          if (f->value) detail.lines += *f->value;
        } else if (const auto labelled = labelLine(view)) {
          if (auto row = labelRow(trimView(labelled->first), trimView(labelled->second))) {
            detail.rows += std::move(*row);
          }
        } else if (auto cleaned = cleanedLine(view)) {
          if (!cleaned->isEmpty()) detail.lines += *cleaned;
        } else {
          detail.lines += view;
        }
      },
      [&](Json&& value) { append(detail, jsonDetail(value)); },
      [&](QStringView lines) { append(detail, lenientDetail(lines)); });
  detail.lines.squeeze();
  return detail;
}

QString readableMarkdown(const QString& text) {
  ReadableProgress once;
  return readableMarkdown(text, once);
}

QString readableMarkdown(const QString& text, ReadableProgress& reading) {
  const QStringView all(text);
  const qsizetype n = text.size();
  // A text that goes on from the one read last starts where that reading had settled.
  const bool goesOn = reading.at > 0 && reading.at <= n && reading.at <= reading.text.size() &&
                      all.left(reading.at) == QStringView(reading.text).left(reading.at);
  if (!goesOn) reading = ReadableProgress{};
  reading.text = text;
  if (text.isEmpty()) return text;
  // The output lines joined by '\n', built as they come.
  QString out = std::move(reading.out);
  if (out.capacity() < text.size()) out.reserve(text.size());
  bool first = reading.first;
  auto put = [&](QStringView line) {
    if (!first) out += u'\n';
    out += line;
    first = false;
  };
  bool changed = reading.changed;
  ScanBudget budget(text.size());
  qint64 spent = reading.spent;
  budget.spend(spent);
  auto spend = [&](qint64 amount) {
    budget.spend(amount);
    spent += amount;
  };
  // The furthest character looked at so far: the lines before a line start past it read the same
  // whatever follows, unless the scan budget (which grows with the text) ran out.
  qsizetype reach = reading.at - 1;
  ReadableProgress settled = reading;
  qsizetype settledOut = out.size();
  auto emitBlock = [&](const QString& md) {
    if (md.isEmpty()) return;
    put({});
    put(md);
    put({});
  };
  // Lines are read in place, as in forEachSegment.
  for (qsizetype start = reading.at; start <= n;) {
    if (start > settled.at && reach < start && !budget.exhausted()) {
      settled.at = start;
      settled.first = first;
      settled.changed = changed;
      settled.spent = spent;
      settledOut = out.size();
    }
    const qsizetype end = lineEnd(all, start);
    reach = std::max(reach, end);
    const QStringView line = all.sliced(start, end - start);
    const QChar lead = firstVisible(line);
    // A match object costs an allocation even when empty: made only for a line that may fence.
    std::optional<QRegularExpressionMatch> fence;
    if (lead == u'`' || lead == u'~') fence = fencePattern().match(line);
    if (fence && fence->hasMatch()) {
      const QString mark = fence->captured(1);
      const QString lang = fence->captured(2).toLower();
      // The body runs to the line that starts with the mark, else to the end of the text.
      const qsizetype bodyStart = end + 1;
      qsizetype bodyEnd = n;  // where the body's last line ends
      qsizetype after = n;    // where the block's last line ends
      for (qsizetype s = bodyStart; s <= n;) {
        const qsizetype e = lineEnd(all, s);
        if (trimView(all.sliced(s, e - s)).startsWith(mark)) {
          bodyEnd = s - 1;
          after = e;
          break;
        }
        s = e + 1;
      }
      reach = std::max(reach, after);
      const QStringView bodyText = bodyEnd >= bodyStart ? all.sliced(bodyStart, bodyEnd - bodyStart) : QStringView();
      QStringView first;  // the body's first line that is not blank
      for (qsizetype s = bodyStart; s <= bodyEnd;) {
        const qsizetype e = lineEnd(bodyText, s - bodyStart) + bodyStart;
        if (!isBlank(all.sliced(s, e - s))) {
          first = all.sliced(s, e - s);
          break;
        }
        s = e + 1;
      }
      auto copyBlock = [&] {
        put(all.sliced(start, after - start));
        start = after + 1;
      };
      if (!isJsonFenceLanguage(lang) && (!lang.isEmpty() || !opensJson(first))) {
        copyBlock();
        continue;
      }
      const std::optional<Json> value = decodeLenient(bodyText);
      std::optional<QString> md;
      if (isContainer(value)) {
        md = markdownGroups(jsonGroups(*value));
      } else if (!lang.isEmpty()) {
        md = markdownGroups({lenientDetail(bodyText)});
      }
      if (!md) {
        copyBlock();
        continue;
      }
      emitBlock(*md);
      start = after + 1;
      changed = true;
      continue;
    }
    if (!budget.exhausted() && opensJson(line)) {
      qint64 scanned = 0;
      const BlockEnd block = blockEnd(all, start, &scanned);
      reach = std::max(reach, std::min(n, start + static_cast<qsizetype>(scanned) - 1));
      if (block.found) {
        const QStringView joined = all.sliced(start, block.end - start);
        const std::optional<Json> value = decodeLenient(joined);
        if (isContainer(value)) {
          emitBlock(markdownGroups(jsonGroups(*value)));
          start = block.end + 1;
          changed = true;
          continue;
        }
        scanned += 6 * joined.size();
      }
      spend(scanned);
    }
    const QStringView t = trimView(line);
    if (t.startsWith(u'"')) {
      const auto keyed = keyedLine(t);
      if (keyed) {
        const auto f = fragment(t, keyed);
        if (f && f->row) {
          if (!first) out += u'\n';
          first = false;
          appendBulletRow(out, *f->row);
        }
        changed = true;
        start = end + 1;
        continue;
      }
    }
    if (!t.isEmpty() && isGarbage(t)) {
      changed = true;
      start = end + 1;
      continue;
    }
    if (const auto cleaned = cleanedLine(line)) {
      if (*cleaned != line) changed = true;
      put(*cleaned);
    } else {
      put(line);
    }
    start = end + 1;
  }
  // What the next reading starts from: the settled lines' output, without what came after them.
  reading.at = settled.at;
  reading.first = settled.first;
  reading.changed = settled.changed;
  reading.spent = settled.spent;
  reading.out = QStringView(out).left(settledOut).toString();
  if (!changed) return text;
  out = collapseNewlines(out);
  return trimOwned(std::move(out));
}

QString withPlainLinks(const QString& text) {
  // markdownLink as a scan: the next "]" and the target after it are looked up once per "]",
  // so a text full of "[" stays linear. Positions only grow, so the next "]" is a moving cursor.
  if (!text.contains(u'[')) return text;
  const qsizetype n = text.size();
  qsizetype nextClose = -2;  // the first "]" at or after the position asked for last; -1: none
  auto closeAfter = [&](qsizetype from) -> qsizetype {
    if (nextClose == -1 || (nextClose >= from)) return nextClose;
    nextClose = text.indexOf(u']', from);
    return nextClose;
  };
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
  qsizetype copied = 0;  // text before this is in `out`
  qsizetype i = text.indexOf(u'[');
  while (i >= 0) {
    const qsizetype close = closeAfter(i + 1);
    if (close < 0) break;
    qsizetype next = i + 1;
    if (close > i + 1) {
      const qsizetype end = targetEnd(close);
      if (end >= 0) {
        if (out.isNull()) out.reserve(n);
        out += QStringView(text).mid(copied, i - copied);
        out += QStringView(text).mid(i + 1, close - i - 1);
        copied = end + 1;
        next = end + 1;
      }
    }
    i = next < n ? text.indexOf(u'[', next) : -1;
  }
  if (copied == 0) return text;
  out += QStringView(text).mid(copied);
  return out;
}

namespace {

// listMarker, ^\s*+(?:[-*+]|\d++[.)])\s++: the length of the marker at the start of `line`, or 0.
qsizetype listMarkerLength(QStringView line) {
  const qsizetype n = line.size();
  qsizetype i = 0;
  while (i < n && isSpace(line.at(i))) ++i;
  if (i >= n) return 0;
  const QChar c = line.at(i);
  if (c == u'-' || c == u'*' || c == u'+') {
    ++i;
  } else if (c >= u'0' && c <= u'9') {
    while (i < n && line.at(i) >= u'0' && line.at(i) <= u'9') ++i;
    if (i >= n || (line.at(i) != u'.' && line.at(i) != u')')) return 0;
    ++i;
  } else {
    return 0;
  }
  const qsizetype blanks = i;
  while (i < n && isSpace(line.at(i))) ++i;
  return i == blanks ? 0 : i;
}

// headingMarker, ^\s*+#{1,6}\s++: the length of the marker at the start of `line`, or 0.
qsizetype headingMarkerLength(QStringView line) {
  const qsizetype n = line.size();
  qsizetype i = 0;
  while (i < n && isSpace(line.at(i))) ++i;
  const qsizetype hashes = i;
  while (i < n && line.at(i) == u'#') ++i;
  if (i == hashes || i - hashes > 6) return 0;
  const qsizetype blanks = i;
  while (i < n && isSpace(line.at(i))) ++i;
  return i == blanks ? 0 : i;
}

}  // namespace

QString plainMarkdown(const QString& text) {
  const QString linked = withPlainLinks(text);
  // Only lines that lose a list or heading marker are written anew; the rest is copied in runs.
  QString s;
  qsizetype copied = 0;  // `linked` before this is in `s`
  const qsizetype n = linked.size();
  qsizetype start = 0;
  for (;;) {
    qsizetype end = linked.indexOf(u'\n', start);
    if (end < 0) end = n;
    const QStringView line = QStringView(linked).mid(start, end - start);
    // A list marker starts with one of -*+ or a digit, a heading marker with '#', after blanks.
    const QChar lead = firstVisible(line);
    const bool list = lead == u'-' || lead == u'*' || lead == u'+' || (lead >= u'0' && lead <= u'9');
    if (list || lead == u'#') {
      QStringView edited = line;
      if (list) edited = edited.mid(listMarkerLength(edited));
      if (firstVisible(edited) == u'#') edited = edited.mid(headingMarkerLength(edited));
      if (edited.size() != line.size()) {
        if (s.isNull()) s.reserve(n);
        s += QStringView(linked).mid(copied, start - copied);
        s += edited;
        copied = end;
      }
    }
    if (end >= n) break;
    start = end + 1;
  }
  if (copied == 0) {
    s = linked;
  } else {
    s += QStringView(linked).mid(copied);
  }
  if (s.contains(QStringLiteral("**")) || s.contains(QStringLiteral("__")))
    s.replace(boldSpan(), QStringLiteral("\\2"));
  if (s.contains(u'`')) s.replace(codeSpan(), QStringLiteral("\\1"));
  if (s.contains(u'\\')) s.replace(markdownEscape(), QStringLiteral("\\1"));
  return s;
}

namespace {

// As plainMarkdownStart; `settled` is how much of the text the start was read from, 0 when all of it was.
QString readPlainStart(const QString& text, qsizetype chars, qsizetype& settled) {
  settled = 0;
  // Whole lines from the start, a few times what is wanted (markup and blanks go): what follows them
  // changes nothing in them unless a link or a code span begun there ends further on.
  for (qsizetype want = std::max<qsizetype>(4 * chars, 256); want < text.size(); want *= 4) {
    qsizetype cut = text.indexOf(u'\n', want);
    if (cut < 0 || cut > 2 * want) {
      // A long line is cut at a space instead, when nothing on it before the cut could close after it
      // (a link, a bold span; a code span is checked below).
      const qsizetype space = text.indexOf(u' ', want);
      if (space >= 0 && (cut < 0 || space < cut)) {
        const qsizetype from = text.lastIndexOf(u'\n', want) + 1;
        const QStringView line = QStringView(text).mid(from, space - from);
        if (!line.contains(u'[') && !line.contains(u"**") && !line.contains(u"__")) cut = space;
      }
    }
    if (cut < 0) break;
    const QString head = text.left(cut);
    const qsizetype open = head.lastIndexOf(u'[');
    if (open >= 0 && head.indexOf(u']', open + 1) < 0) continue;
    QString plain = plainMarkdown(head).simplified();
    if (plain.size() > chars && !plain.contains(u'`')) {
      settled = cut;
      return plain.left(chars);
    }
  }
  return plainMarkdown(text).simplified().left(chars);
}

}  // namespace

QString plainMarkdownStart(const QString& text, qsizetype chars) {
  qsizetype settled = 0;
  return readPlainStart(text, chars, settled);
}

QString plainMarkdownStart(const QString& text, qsizetype chars, PlainStart& reading) {
  const qsizetype settled = reading.settled;
  const bool same = settled > 0 ? reading.chars == chars && settled <= text.size() &&
                                      QStringView(text).left(settled) == QStringView(reading.text).left(settled)
                                : reading.chars == chars && text == reading.text;
  if (!same) {
    reading.start = readPlainStart(text, chars, reading.settled);
    reading.chars = chars;
  }
  reading.text = text;
  return reading.start;
}

}  // namespace vemba
