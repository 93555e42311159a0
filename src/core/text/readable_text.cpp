#include "core/text/readable_text.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QVarLengthArray>

#include "core/text/readable_internal.h"

namespace vemba {

namespace readable {

namespace {

const QString& slugPattern() {
  static const QString slug = QStringLiteral(
      "`?(?>(?:GMAIL|GOOGLECALENDAR|GOOGLEDRIVE|GOOGLEDOCS|GOOGLESHEETS|GOOGLESLIDES|GOOGLETASKS|"
      "GOOGLEMEET|GOOGLEMAPS|GOOGLE_MAPS|GOOGLE|LINKEDIN|SLACK|NOTION|GITHUB|OUTLOOK|TWITTER|"
      "DISCORD|TRELLO|ASANA|JIRA|LINEAR|HUBSPOT|DROPBOX|ZOOM|CALENDLY|YOUTUBE|SPOTIFY|WHATSAPP|"
      "TELEGRAM|INSTAGRAM|FACEBOOK|REDDIT|COMPOSIO|ONEDRIVE|AIRTABLE|TODOIST|CLICKUP)"
      "(?:_[A-Z0-9]+)+|[A-Z][A-Z0-9]*(?:_[A-Z0-9]+){2,})`?");
  return slug;
}

// Possessive quantifiers below are used only where the next item can never match what the
// quantifier gave back, so they match exactly what the plain pattern matches, without backtracking.

// _jsonLineStart, ^["{}\[\]\-\d,tfn], on a trimmed line.
bool startsJsonLine(QStringView t) { return !t.isEmpty() && oneOf(t.at(0), u"\"{}[]-,tfn0123456789"); }

const QRegularExpression& internalId() {
  static const QRegularExpression re = esRegex(
      u"(?<![\\w/=?&#.\\-@])(?:c|m|f|r|j|bt|rt|sk|pw|st|pl|ev|mem|ca|ac|msg|call|toolu)_"
      u"(?=[A-Za-z0-9]*\\d)(?=[A-Za-z0-9]*[A-Za-z])[A-Za-z0-9]{10,}+(?![\\w\\-@]|\\.\\w)");
  return re;
}

const QRegularExpression& uuidId() {
  static const QRegularExpression re = esRegex(
      u"(?<![\\w/=?&#.\\-@])[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-"
      u"[0-9a-fA-F]{12}(?![\\w\\-@]|\\.\\w)");
  return re;
}

const QRegularExpression& hexId() {
  static const QRegularExpression re =
      esRegex(u"(?<![\\w/=?&#.\\-@])(?=[0-9a-f]*[a-f])(?=[0-9a-f]*\\d)[0-9a-f]{16,}+(?![\\w\\-@]|\\.\\w)");
  return re;
}

const QRegularExpression& labelledReference() {
  static const QRegularExpression re = esRegex(
      u"\\b(?:payment|order|booking|transaction|txn|reference|ref|pnr|utr|invoice|ticket|"
      u"confirmation|tracking|receipt|awb)\\b(?:\\.?\\s*+(?:id|no\\.?|number|num|#))?\\s*+[:#=]?"
      u"\\s*+[A-Za-z0-9][A-Za-z0-9_\\-/]*+",
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

const QRegularExpression& danglingId() {
  static const QRegularExpression re = esRegex(u"\\b(?:[A-Za-z]+[ _])?[Ii][Dd]s?\\s*+[:=]\\s*+(?=[,;\u00b7)]|$)");
  return re;
}

const QRegularExpression& slugInParens() {
  static const QRegularExpression re = esRegex(QStringLiteral("\\(\\s*+(?:[Uu]sing|[Vv]ia|[Ww]ith|[Cc]alling)?\\s*+") +
                                               slugPattern() + QStringLiteral("\\s*+\\)"));
  return re;
}

const QRegularExpression& slugWithLead() {
  static const QRegularExpression re =
      esRegex(QStringLiteral("(?:\\b(?:[Uu]sing|[Vv]ia|[Ww]ith|[Rr]unning|[Rr]an|[Ee]xecuting|[Tt]he)\\s++)?"
                             "(?<![\\w/=?&#.\\-@])") +
              slugPattern() + QStringLiteral("(?![\\w\\-@]|\\.\\w)(?:\\s++(?:tool|action))?"));
  return re;
}

// False only when `text` is surely no JSON text: a misplaced or missing structural character, a
// bad literal or an unterminated string. Numbers and string contents are left to the parser, so
// everything that parses passes. A failed parse builds an error report; this is far cheaper.
// A text in two parts read as one (a cut reply and its closing brackets), without joining them.
struct JoinedText {
  QStringView head;
  QStringView tail;
  qsizetype size() const { return head.size() + tail.size(); }
  QChar operator[](qsizetype i) const { return i < head.size() ? head[i] : tail[i - head.size()]; }
  bool contains(QChar c) const { return head.contains(c) || tail.contains(c); }
};

bool startsAt(QStringView text, qsizetype i, QStringView word) { return text.mid(i).startsWith(word); }

bool startsAt(const JoinedText& text, qsizetype i, QStringView word) {
  if (i + word.size() > text.size()) return false;
  for (qsizetype k = 0; k < word.size(); ++k) {
    if (text[i + k] != word[k]) return false;
  }
  return true;
}

template <class Text>
bool mayBeJson(const Text& text) {
  // The parser reads a NUL character outside a string as the end of the text.
  if (text.contains(QChar(u'\0'))) return true;
  const qsizetype n = text.size();
  qsizetype i = 0;
  auto skipBlanks = [&] {
    while (i < n && oneOf(text[i], u" \t\n\r")) ++i;
  };
  // Containers open: true for an object (its next value follows a key), false for an array.
  QVarLengthArray<bool, 64> open;
  enum class Want { Value, KeyOrClose, Key, ValueOrClose, CommaOrClose, Colon };
  Want want = Want::Value;
  for (;;) {
    skipBlanks();
    if (i >= n) return false;  // ends inside a value or a container (a finished top level returns below)
    const QChar c = text[i];
    switch (want) {
      case Want::Colon:
        if (c != u':') return false;
        ++i;
        want = Want::Value;
        continue;
      case Want::CommaOrClose:
        if (c == u',') {
          ++i;
          want = open.back() ? Want::Key : Want::Value;
          continue;
        }
        if (c != (open.back() ? u'}' : u']')) return false;
        ++i;
        open.pop_back();
        break;  // a value ended
      case Want::KeyOrClose:
      case Want::Key:
        if (want == Want::KeyOrClose && c == u'}') {
          ++i;
          open.pop_back();
          break;
        }
        if (c != u'"') return false;
        [[fallthrough]];
      case Want::Value:
      case Want::ValueOrClose:
        if (want == Want::ValueOrClose && c == u']') {
          ++i;
          open.pop_back();
          break;
        }
        if (c == u'{' || c == u'[') {
          open.push_back(c == u'{');
          ++i;
          want = c == u'{' ? Want::KeyOrClose : Want::ValueOrClose;
          continue;
        }
        if (c == u'"') {
          ++i;
          while (i < n && text[i] != u'"') i += text[i] == u'\\' ? 2 : 1;
          if (i >= n) return false;
          ++i;
          if (want == Want::Key || want == Want::KeyOrClose) {
            want = Want::Colon;
            continue;
          }
        } else if (c == u't' || c == u'f' || c == u'n') {
          const QStringView word = c == u't'   ? QStringView(u"true")
                                   : c == u'f' ? QStringView(u"false")
                                               : QStringView(u"null");
          if (!startsAt(text, i, word)) return false;
          i += word.size();
        } else if (c == u'-' || (c >= u'0' && c <= u'9')) {
          while (i < n && oneOf(text[i], u"0123456789+-.eE")) ++i;
        } else {
          return false;
        }
        break;  // a value ended
    }
    // After a value: the top level must end here, a container wants a comma or its closer.
    if (open.empty()) {
      skipBlanks();
      return i == n;
    }
    want = Want::CommaOrClose;
  }
}

bool isJsonContainer(const std::optional<Json>& value) { return value && (value->is_object() || value->is_array()); }

// ---- _replaceInlineJson ----

bool isInlineOpener(QStringView line, qsizetype p) {
  const QChar c = line.at(p);
  if (c != u'{' && c != u'[') return false;
  qsizetype q = p + 1;
  while (q < line.size() && (line.at(q) == u' ' || line.at(q) == u'\t')) ++q;
  if (q >= line.size()) return false;
  const QChar n = line.at(q);
  if (c == u'{') return n == u'"' || n == u'}';
  return n == u'"' || n == u'{' || n == u']';
}

// For every position and scan state, where a closer meets depth 1 (or -1): the matching closer
// of an opener at p is closeOut[p + 1]. Filled right to left, so every lookup is O(1).
struct CloseTable {
  std::vector<qsizetype> out, in, esc;
  explicit CloseTable(QStringView line) {
    const qsizetype n = line.size();
    out.assign(n + 1, -1);
    in.assign(n + 1, -1);
    esc.assign(n + 1, -1);
    for (qsizetype x = n - 1; x >= 0; --x) {
      const QChar c = line.at(x);
      esc[x] = in[x + 1];
      in[x] = c == u'\\' ? esc[x + 1] : c == u'"' ? out[x + 1] : in[x + 1];
      if (c == u'"') {
        out[x] = in[x + 1];
      } else if (c == u'{' || c == u'[') {
        const qsizetype y = out[x + 1];
        out[x] = y < 0 ? -1 : out[y + 1];
      } else if (c == u'}' || c == u']') {
        out[x] = x;
      } else {
        out[x] = out[x + 1];
      }
    }
  }
};

// The closer of the opener at p (what CloseTable gives), found by scanning ahead from it. A line
// holds few openers, so a short scan per opener beats building the table; once the scans have
// looked at several times the line, the table is built and answers the rest.
class Closers {
public:
  explicit Closers(QStringView line) : line_(line), scanLeft_(4 * qint64(line.size()) + 256) {}

  qsizetype after(qsizetype p) {
    if (!table_) {
      const qsizetype found = scan(p + 1);
      if (found != kGaveUp) return found;
      table_ = std::make_unique<CloseTable>(line_);
    }
    return table_->out[size_t(p + 1)];
  }

private:
  static constexpr qsizetype kGaveUp = -2;

  qsizetype scan(qsizetype from) {
    const qsizetype n = line_.size();
    qint64 depth = 0;
    bool inString = false;
    for (qsizetype x = from; x < n; ++x) {
      if (--scanLeft_ < 0) return kGaveUp;
      const QChar c = line_.at(x);
      if (inString) {
        if (c == u'\\') {
          ++x;
        } else if (c == u'"') {
          inString = false;
        }
      } else if (c == u'"') {
        inString = true;
      } else if (c == u'{' || c == u'[') {
        ++depth;
      } else if (c == u'}' || c == u']') {
        if (depth == 0) return x;
        --depth;
      }
    }
    return -1;
  }

  QStringView line_;
  qint64 scanLeft_;
  // Built at most once per line; held by pointer, since g++ -O2 warns of an optional holding vectors.
  std::unique_ptr<CloseTable> table_;
};

qsizetype nextOpener(QStringView line, qsizetype from) {
  for (qsizetype i = from; i < line.size(); ++i) {
    if (line.at(i) == u'{' || line.at(i) == u'[') return i;
  }
  return line.size();
}

// Nothing when the line has no inline JSON to replace; untouched stretches are copied in runs.
std::optional<QString> replaceInlineJson(QStringView line) {
  const qsizetype n = line.size();
  qsizetype p = nextOpener(line, 0);
  if (p >= n) return std::nullopt;
  Closers closers(line);
  // Failed strict decodes of nested brackets are the only repeated work left; cap their total.
  qint64 decodeBudget = 8 * qint64(line.size()) + 65536;
  bool keyLater = true;
  QString out;
  qsizetype copied = 0;  // `line` before this is in `out`
  auto copyTo = [&](qsizetype end) {
    if (out.isNull()) out.reserve(n);
    out += line.sliced(copied, end - copied);
    copied = end;
  };
  while (p < n) {
    if (!isInlineOpener(line, p)) {
      p = nextOpener(line, p + 1);
      continue;
    }
    const qsizetype q = closers.after(p);
    if (q >= 0 && q + 1 < n && line.at(q + 1) == u'(') {
      p = nextOpener(line, q + 1);
      continue;
    }
    if (q >= 0) {
      const qsizetype length = q - p + 1;
      std::optional<Json> value;
      if (decodeBudget >= length) value = tryDecode(line.sliced(p, length));
      if (isJsonContainer(value)) {
        copyTo(p);
        out += inlineValue(*value);
        copied = q + 1;
        p = nextOpener(line, q + 1);
        continue;
      }
      decodeBudget -= length;
    }
    if (keyLater) {
      if (hasQuotedKey(line, p)) {
        copyTo(p);
        return out;
      }
      keyLater = false;  // no key from p on, so none from any later position either
    }
    p = nextOpener(line, p + 1);
  }
  if (out.isNull()) return std::nullopt;
  copyTo(n);
  return out;
}

// What the id and slug patterns need before they can match: each is only run on a text that
// holds its trigger.

bool isUpperOrDigit(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); }

bool isAsciiAlnum(QChar c) { return isUpperOrDigit(c) || (c >= u'a' && c <= u'z'); }

// Every slug has an underscore between capitals or digits ("GMAIL_SEND").
bool maySlug(QStringView text) {
  for (qsizetype i = text.indexOf(u'_', 1); i > 0 && i + 1 < text.size(); i = text.indexOf(u'_', i + 1)) {
    if (isUpperOrDigit(text.at(i - 1)) && isUpperOrDigit(text.at(i + 1))) return true;
  }
  return false;
}

// An internal id is a prefix, an underscore and ten or more letters and digits.
bool mayInternalId(QStringView text) {
  for (qsizetype i = text.indexOf(u'_'); i >= 0; i = text.indexOf(u'_', i + 1)) {
    qsizetype j = i + 1;
    while (j < text.size() && j - i <= 10 && isAsciiAlnum(text.at(j))) ++j;
    if (j - i > 10) return true;
  }
  return false;
}

// A UUID starts with eight hexadecimal digits and a dash, a long hexadecimal id is a run of
// sixteen or more lower-case ones.
bool mayHexId(QStringView text) {
  int run = 0;
  int lowerRun = 0;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    const bool digit = u >= u'0' && u <= u'9';
    const bool lower = digit || (u >= u'a' && u <= u'f');
    if (u == u'-' && run >= 8) return true;
    run = lower || (u >= u'A' && u <= u'F') ? run + 1 : 0;
    lowerRun = lower ? lowerRun + 1 : 0;
    if (lowerRun >= 16) return true;
  }
  return false;
}

QString stripSlugs(const QString& line) {
  if (!maySlug(line)) return line;
  QString t = line;
  t.replace(slugInParens(), QString());
  t.replace(slugWithLead(), QString());
  return t;
}

QString removeHexIds(const QString& text) {
  if (!mayHexId(text)) return text;
  QString t = text;
  t.replace(uuidId(), QString());
  t.replace(hexId(), QString());
  return t;
}

// Labelled references are kept whole. The pieces between them are cleaned on their own: a piece
// boundary looks to the id patterns exactly like the placeholder characters a substitution would
// leave, and text that already holds such characters cannot be mixed up with a kept reference.
QString stripIds(const QString& line, bool reference) {
  QString t = line;
  if (mayInternalId(t)) t.replace(internalId(), QString());
  // No piece between references can hold a hexadecimal id when the whole text cannot.
  if (!reference && mayHexId(t)) {
    QString kept;
    kept.reserve(t.size());
    qsizetype last = 0;
    auto it = labelledReference().globalMatch(t);
    while (it.hasNext()) {
      const auto m = it.next();
      kept += removeHexIds(t.mid(last, m.capturedStart() - last));
      kept += m.captured();
      last = m.capturedEnd();
    }
    kept += removeHexIds(t.mid(last));
    t = kept;
  }
  if (t == line) return line;
  t.replace(danglingId(), QString());
  return t;
}

// ---- _tidy, as linear scans ----

bool isLeadJunk(QChar c) {
  return isSpace(c) || c == u'\u00b7' || c == u':' || c == u';' || c == u',' || c == u'-' || c == u'\u2013' ||
         c == u'\u2014' || c == u'|';
}

// A pass's output: its text with some stretches replaced, built from the first replacement on.
// Untouched stretches are copied in runs, and a pass that replaces nothing gives its text back itself
// (no copy), which is what most lines need.
class Rewrite {
public:
  explicit Rewrite(const QString& s) : s_(s) {}
  void replace(qsizetype from, qsizetype to, QStringView with = {}) {
    if (out_.isNull()) out_.reserve(s_.size());
    out_ += QStringView(s_).sliced(copied_, from - copied_);
    out_ += with;
    copied_ = to;
  }
  QString result() {
    if (out_.isNull()) return s_;
    out_ += QStringView(s_).sliced(copied_);
    return std::move(out_);
  }

private:
  const QString& s_;
  QString out_;
  qsizetype copied_ = 0;  // the text before this is in `out_`
};

QString removeEmptyPairs(const QString& s) {
  Rewrite out(s);
  const qsizetype n = s.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = s.at(i);
    QChar close;
    if (c == u'(') close = u')';
    if (c == u'[') close = u']';
    if (c == u'{') close = u'}';
    if (!close.isNull()) {
      qsizetype j = i + 1;
      while (j < n && isSpace(s.at(j))) ++j;
      if (j < n && s.at(j) == close) {
        out.replace(i, j + 1);
        i = j + 1;
        continue;
      }
    } else if (i + 1 < n) {
      const QChar d = s.at(i + 1);
      if ((c == u'"' && d == u'"') || (c == u'\u201c' && d == u'\u201d') || (c == u'`' && d == u'`')) {
        out.replace(i, i + 2);
        i += 2;
        continue;
      }
    }
    ++i;
  }
  return out.result();
}

// Runs of the characters `run` accepts, each from its start `i` to its end `j`: `replace(i, j)` says
// whether and how the run is replaced.
template <class InRun, class Replace>
QString rewriteRuns(const QString& s, InRun inRun, Replace replace) {
  Rewrite out(s);
  const qsizetype n = s.size();
  for (qsizetype i = 0; i < n;) {
    if (!inRun(s.at(i))) {
      ++i;
      continue;
    }
    qsizetype j = i;
    while (j < n && inRun(s.at(j))) ++j;
    if (const std::optional<QStringView> with = replace(i, j)) out.replace(i, j, *with);
    i = j;
  }
  return out.result();
}

QString collapseBlanks(const QString& s) {  // [ \t]{2,} -> " "
  return rewriteRuns(
      s, [](QChar c) { return c == u' ' || c == u'\t'; },
      [](qsizetype i, qsizetype j) { return j - i >= 2 ? std::optional<QStringView>(u" ") : std::nullopt; });
}

QString spaceBeforePunctuation(const QString& s) {  // " +([,.;:!?)])" -> "$1"
  return rewriteRuns(
      s, [](QChar c) { return c == u' '; },
      [&s](qsizetype, qsizetype j) {
        return j < s.size() && oneOf(s.at(j), u",.;:!?)") ? std::optional<QStringView>(QStringView()) : std::nullopt;
      });
}

QString openParenSpaces(const QString& s) {  // "\( +" -> "("
  return rewriteRuns(
      s, [](QChar c) { return c == u' '; },
      [&s](qsizetype i, qsizetype) {
        return i > 0 && s.at(i - 1) == u'(' ? std::optional<QStringView>(QStringView()) : std::nullopt;
      });
}

QString middleDots(const QString& s) {  // "(\s*·\s*){2,}" -> " · "
  if (!s.contains(u'\u00b7')) return s;
  QString out;
  out.reserve(s.size());
  const qsizetype n = s.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = s.at(i);
    if (!isSpace(c) && c != u'\u00b7') {
      out += c;
      ++i;
      continue;
    }
    qsizetype k = i;
    qsizetype end = i;
    int dots = 0;
    for (;;) {
      qsizetype j = k;
      while (j < n && isSpace(s.at(j))) ++j;
      end = j;
      if (j < n && s.at(j) == u'\u00b7') {
        ++dots;
        k = j + 1;
        continue;
      }
      break;
    }
    if (end == i) end = i + 1;
    // A failed attempt fails from every later start inside the same stretch too.
    out += dots >= 2 ? QStringView(u" \u00b7 ") : QStringView(s).mid(i, end - i);
    i = end;
  }
  return out;
}

QString trimJunk(const QString& s) {  // ^[\s·:;,\-–—|]+ and [\s·:;,\-–—|(]+$
  qsizetype start = 0;
  qsizetype end = s.size();
  while (start < end && isLeadJunk(s.at(start))) ++start;
  while (end > start && (isLeadJunk(s.at(end - 1)) || s.at(end - 1) == u'(')) --end;
  if (start == 0 && end == s.size()) return s;
  return s.mid(start, end - start);
}

QString tidy(const QString& line) {
  QString t = line;
  for (int round = 0; round < 2; ++round) {
    // A round that changed nothing (every pass gave its text back) would change nothing again.
    const QString given = t;
    t = removeEmptyPairs(t);
    t = collapseBlanks(t);
    t = spaceBeforePunctuation(t);
    t = openParenSpaces(t);
    t = middleDots(t);
    t = trimJunk(t);
    if (t.isSharedWith(given)) break;
  }
  return trim(t);
}

// readableTitle's "(…) (via Name)" ending, matched from the end of the text.
QString viaEnding(const QString& s) {
  qsizetype z = s.size();
  while (z > 0 && isSpace(s.at(z - 1))) --z;
  if (z == 0 || s.at(z - 1) != u')') return s;
  const qsizetype close = z - 1;
  const qsizetype open = s.lastIndexOf(u'(', close);
  if (open < 0 || QStringView(s).mid(open + 1, close - open - 1).contains(u')')) return s;
  qsizetype before = open;
  while (before > 0 && isSpace(s.at(before - 1))) --before;
  if (before == 0 || s.at(before - 1) != u')') return s;
  // Inside the parentheses: \s*(?:using|via|with)\s+([^()]+?)\s*
  qsizetype i = open + 1;
  while (i < close && isSpace(s.at(i))) ++i;
  const QStringView rest = QStringView(s).mid(i, close - i);
  qsizetype word = 0;
  for (const QStringView w : {QStringView(u"using"), QStringView(u"via"), QStringView(u"with")}) {
    if (rest.startsWith(w)) {
      word = w.size();
      break;
    }
  }
  if (word == 0) return s;
  i += word;
  qsizetype j = i;
  while (j < close && isSpace(s.at(j))) ++j;
  if (j == i) return s;
  QString name;
  if (j < close) {
    name = trimRight(s.mid(j, close - j));
  } else if (close - i >= 2) {
    name = s.mid(close - 1, 1);  // all blank: the lazy name takes the last blank
  } else {
    return s;
  }
  return s.left(before - 1) + QStringLiteral(") \u00b7 ") + name;
}

}  // namespace

bool hasQuotedKey(QStringView s, qsizetype from) {
  const auto keyChar = [](QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' ||
           c == u' ';
  };
  const qsizetype n = s.size();
  // A key run stops at the next quote, so every character is looked at about once.
  for (qsizetype i = s.indexOf(u'"', from); i >= 0 && i + 1 < n; i = s.indexOf(u'"', i + 1)) {
    qsizetype j = i + 1;
    while (j < n && j - i <= 49 && keyChar(s.at(j))) ++j;
    const qsizetype length = j - i - 1;
    if (length < 1 || length > 48 || j >= n || s.at(j) != u'"') continue;
    qsizetype k = j + 1;
    while (k < n && isSpace(s.at(k))) ++k;
    if (k < n && s.at(k) == u':') return true;
  }
  return false;
}

// _garbage, ^[\s{}\[\],:"]+$, as a scan.
bool isGarbage(QStringView text) {
  if (text.isEmpty()) return false;
  for (const QChar c : text) {
    if (!isSpace(c) && !oneOf(c, u"{}[],:\"")) return false;
  }
  return true;
}

bool isPlainLine(QStringView line) {
  int run = 0;
  for (const QChar c : line) {
    const char16_t u = c.unicode();
    if (u == u'{' || u == u'[' || u == u'_') return false;
    const bool hex = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
    run = hex ? run + 1 : 0;
    if (run >= 8) return false;
  }
  return true;
}

namespace {

// The document as the parser's own builder makes it, but without arrays nested deeper than
// kKeptDepth: nothing reads that deep (a value's text stops at 64 levels), and half a million nested
// brackets would otherwise become half a million arrays. An object that deep may be read (an error
// inside errors), so meeting one stops the build and the caller parses the whole document.
class ShallowBuilder {
public:
  static constexpr size_t kKeptDepth = 128;
  Json root;
  bool deepObject = false;

  bool null() { return value(nullptr); }
  bool boolean(bool v) { return value(v); }
  bool number_integer(Json::number_integer_t v) { return value(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return value(v); }
  bool number_float(Json::number_float_t v, const Json::string_t&) { return value(v); }
  bool string(Json::string_t& v) { return value(std::move(v)); }
  bool binary(Json::binary_t&) { return false; }  // never in JSON text
  bool start_object(std::size_t) {
    if (skipped_ > 0 || stack_.size() >= kKeptDepth) {
      deepObject = true;
      return false;
    }
    stack_.push_back(place(Json::value_t::object));
    return true;
  }
  bool key(Json::string_t& k) {
    element_ = &(*stack_.back())[k];
    return true;
  }
  bool end_object() {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    if (skipped_ > 0 || stack_.size() >= kKeptDepth) {
      ++skipped_;
      return true;
    }
    stack_.push_back(place(Json::value_t::array));
    return true;
  }
  bool end_array() {
    if (skipped_ > 0)
      --skipped_;
    else
      stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const Json::exception&) { return false; }

private:
  template <class V>
  bool value(V&& v) {
    if (skipped_ == 0) place(std::forward<V>(v));
    return true;
  }
  template <class V>
  Json* place(V&& v) {
    if (stack_.empty()) {
      root = Json(std::forward<V>(v));
      return &root;
    }
    Json* back = stack_.back();
    if (back->is_array()) {
      back->push_back(Json(std::forward<V>(v)));
      return &back->back();
    }
    *element_ = Json(std::forward<V>(v));
    return element_;
  }

  std::vector<Json*> stack_;
  Json* element_ = nullptr;
  size_t skipped_ = 0;
};

template <class It>
std::optional<Json> parseShallow(It first, It last) {
  ShallowBuilder builder;
  const bool parsed = Json::sax_parse(first, last, &builder);
  if (builder.deepObject) {
    Json value = Json::parse(first, last, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
  }
  if (!parsed) return std::nullopt;
  return std::move(builder.root);
}

}  // namespace

namespace {

QByteArray utf8(QStringView text) { return text.toUtf8(); }
QByteArray utf8(const JoinedText& text) { return text.head.toUtf8() + text.tail.toUtf8(); }

template <class Text>
std::optional<Json> tryDecodeText(const Text& text) {
  // JSON text starts, after its white space, with one of these; anything else fails to parse
  // (a byte order mark included), so the parser is not set up for it.
  qsizetype i = 0;
  while (i < text.size() && oneOf(text[i], u" \t\n\r")) ++i;
  if (i == text.size() || !oneOf(text[i], u"{[\"-0123456789tfn")) return std::nullopt;
  if (!mayBeJson(text)) return std::nullopt;
  // Most JSON text is ASCII, whose UTF-8 is its characters: written into a buffer the thread keeps,
  // with no allocation per decode.
  thread_local std::string ascii;
  ascii.resize(size_t(text.size()));
  bool isAscii = true;
  for (qsizetype k = 0; k < text.size(); ++k) {
    const char16_t c = text[k].unicode();
    if (c >= 0x80) {
      isAscii = false;
      break;
    }
    ascii[size_t(k)] = char(c);
  }
  if (isAscii) return parseShallow(ascii.data(), ascii.data() + ascii.size());
  const QByteArray bytes = utf8(text);
  // nlohmann skips a byte order mark; JSON text does not start with one.
  if (bytes.startsWith("\xEF\xBB\xBF")) return std::nullopt;
  return parseShallow(bytes.cbegin(), bytes.cend());
}

}  // namespace

std::optional<Json> tryDecode(QStringView text) { return tryDecodeText(text); }

std::optional<QString> errorMessage(const Json& object) {
  const Json* current = &object;
  for (;;) {
    if (!current->is_object()) return std::nullopt;
    const auto error = current->find("error");
    if (error != current->end() && error->is_object()) {
      current = &*error;
      continue;
    }
    if (error != current->end() && error->is_string()) {
      const QString e = QString::fromStdString(error->get<std::string>());
      if (!isBlank(e)) return e;
    }
    const auto message = current->find("message");
    if (message != current->end() && message->is_string() && current->size() <= 3) {
      const QString m = QString::fromStdString(message->get<std::string>());
      if (!isBlank(m)) return m;
    }
    return std::nullopt;
  }
}

bool opensJson(QStringView line) {
  qsizetype i = 0;
  while (i < line.size() && isSpace(line.at(i))) ++i;
  if (i >= line.size()) return false;
  const QChar c = line.at(i);
  qsizetype j = i + 1;
  while (j < line.size() && (line.at(j) == u' ' || line.at(j) == u'\t')) ++j;
  const QChar n = j < line.size() ? line.at(j) : QChar();
  const bool end = j >= line.size();
  if (c == u'{') return end || n == u'"' || n == u'}';
  if (c == u'[') return end || n == u'"' || n == u'{' || n == u'[';
  return false;
}

QStringList lineList(QStringView text) {
  QStringList list;
  list.reserve(text.count(u'\n') + 1);
  for (qsizetype start = 0; start <= text.size();) {
    const qsizetype end = lineEnd(text, start);
    list += text.sliced(start, end - start).toString();
    start = end + 1;
  }
  return list;
}

BlockEnd blockEnd(QStringView text, qsizetype first, qint64* scanned) {
  int depth = 0;
  int count = 0;
  for (qsizetype start = first; start <= text.size();) {
    const qsizetype end = lineEnd(text, start);
    const QStringView line = text.sliced(start, end - start);
    if (scanned) *scanned += line.size() + 1;
    if (start > first && depth > 0) {
      const QStringView t = trimView(line);
      if (!startsJsonLine(t)) return {start - 1, count, true};
    }
    ++count;
    bool inString = false;
    bool escaped = false;
    for (qsizetype k = 0; k < line.size(); ++k) {
      const QChar c = line.at(k);
      if (inString) {
        if (escaped) {
          escaped = false;
        } else if (c == u'\\') {
          escaped = true;
        } else if (c == u'"') {
          inString = false;
        }
        continue;
      }
      if (c == u'"') {
        inString = true;
      } else if (c == u'{' || c == u'[') {
        ++depth;
      } else if (c == u'}' || c == u']') {
        if (--depth <= 0) {
          const QStringView rest = trimView(line.mid(k + 1));
          if (rest.isEmpty() || rest == u",") return {end, count, true};
          return {end, 1, false};
        }
      }
    }
    if (inString) return {end, count, true};
    start = end + 1;
  }
  return {text.size(), count, true};
}

std::vector<Segment> segments(const QString& text) {
  std::vector<Segment> out;
  forEachSegment(
      text, [&](QStringView line) { out.push_back(Prose{line.toString()}); },
      [&](Json&& value) { out.push_back(JsonBlock{std::move(value)}); },
      [&](QStringView lines) { out.push_back(Broken{lineList(lines)}); });
  return out;
}

namespace {

// The final string of `t` when it directly follows "{" or "," (a key without its value): the
// position of that brace or comma, else -1. Same as ([{,])\s*"(?:[^"\\]|\\.)*"$ found from the end.
qsizetype danglingKeyStart(QStringView t) {
  const qsizetype last = t.size() - 1;
  if (last < 1 || t.at(last) != u'"') return -1;
  auto backslashesBefore = [&](qsizetype j) {
    qsizetype k = 0;
    while (j - 1 - k >= 0 && t.at(j - 1 - k) == u'\\') ++k;
    return k;
  };
  if (backslashesBefore(last) % 2 == 1) return -1;
  qsizetype open = last - 1;
  while (open >= 0 && !(t.at(open) == u'"' && backslashesBefore(open) % 2 == 0)) --open;
  if (open < 0) return -1;
  for (qsizetype k = open + 1; k < last; ++k) {
    if (t.at(k) == u'\\') {
      const QChar e = t.at(k + 1);
      if (e == u'\n' || e == u'\r' || e == u'\u2028' || e == u'\u2029') return -1;
      ++k;
    }
  }
  qsizetype x = open - 1;
  while (x >= 0 && isSpace(t.at(x))) --x;
  if (x < 0 || (t.at(x) != u'{' && t.at(x) != u',')) return -1;
  return x;
}

}  // namespace

std::optional<Json> decodeLenient(QStringView text) {
  if (auto value = tryDecode(trimView(text))) return value;
  // The repair starts from the text up to a line break inside a string.
  qsizetype kept = text.size();
  QVarLengthArray<QChar, 32> closers;
  // A long text is given room for every opener at once: growing a deep stack step by step copies it
  // into fresh pages each time, and touching fresh pages is most of the cost of a megabyte of brackets.
  if (text.size() > 4096) closers.reserve(text.count(u'{') + text.count(u'['));
  bool inString = false;
  bool escaped = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (inString) {
      if (c == u'\n') {
        kept = i;
        break;
      }
      if (escaped) {
        escaped = false;
      } else if (c == u'\\') {
        escaped = true;
      } else if (c == u'"') {
        inString = false;
      }
      continue;
    }
    if (c == u'"') {
      inString = true;
    } else if (c == u'{') {
      closers.push_back(u'}');
    } else if (c == u'[') {
      closers.push_back(u']');
    } else if (c == u'}' || c == u']') {
      if (closers.empty() || closers.back() != c) return std::nullopt;
      closers.pop_back();
    }
  }
  if (closers.empty() && !inString) return std::nullopt;  // complete, yet not JSON
  // The repaired text is read where it lies, with its closers after it: a reply cut off after a
  // megabyte is not copied for each try.
  QString cut;  // only a cut string makes the text one of its own, ending in an ellipsis
  QStringView s = text.first(kept);
  if (inString) {
    if (escaped) s.chop(1);
    cut = trimRight(s.toString()) + QStringLiteral("\u2026\"");
    s = cut;
  }
  // The closers in the order they follow the text, reversed where they lie (no second buffer); the
  // innermost one is now the first.
  std::reverse(closers.begin(), closers.end());
  const QStringView tail(closers.data(), closers.size());
  for (int attempt = 0; attempt < 4; ++attempt) {
    QStringView t = s;
    for (;;) {
      qsizetype end = t.size();
      while (end > 0 && isSpace(t.at(end - 1))) --end;
      t.truncate(end);
      if (!t.endsWith(u',')) break;
      t.chop(1);
    }
    QString withNull;
    if (t.endsWith(u':')) {
      withNull = t.toString() + QStringLiteral(" null");
      t = withNull;
    }
    if (!closers.empty() && closers.front() == u'}') {
      const qsizetype x = danglingKeyStart(t);
      if (x >= 0) {
        t.truncate(x + 1);
        if (t.endsWith(u',')) t.chop(1);
      }
    }
    if (auto value = tryDecodeText(JoinedText{t, tail})) return value;
    const qsizetype comma = s.lastIndexOf(u',');
    if (comma < 1) return std::nullopt;
    s.truncate(comma);
  }
  return std::nullopt;
}

}  // namespace readable

using namespace readable;

namespace readable {

std::optional<QString> cleanedLine(QStringView line, bool reference) {
  if (isPlainLine(line)) return std::nullopt;
  const std::optional<QString> json = replaceInlineJson(line);
  const QStringView current = json ? QStringView(*json) : line;
  if (!json && !maySlug(current) && !mayInternalId(current) && (reference || !mayHexId(current))) {
    return std::nullopt;
  }
  // The line is read where it lies (no copy of a megabyte-long line): each step makes a string of its
  // own only where it changes something, and an unchanged result is not given out.
  const QString lineText = json ? QString() : QString::fromRawData(line.data(), line.size());
  QString t = stripIds(stripSlugs(json ? *json : lineText), reference);
  if (t == line) return std::nullopt;
  t = tidy(t);
  if (isGarbage(t) || hasQuotedKey(t)) return QString();
  return t;
}

}  // namespace readable

QString readableLine(const QString& line, bool reference) {
  std::optional<QString> cleaned = cleanedLine(line, reference);
  return cleaned ? std::move(*cleaned) : line;
}

namespace {

// True when readableText would give the text back as it is, told by one scan: no line opens JSON or
// starts with a quote (there is no bracket or quote at all), none is only blanks and `},]:`, and none
// holds an underscore or eight hexadecimal digits in a row (what every id and slug step needs).
bool readsAsItIs(QStringView text) {
  enum : uint8_t { kStop = 1, kHex = 2, kBlank = 4, kPunctuation = 8, kNewline = 16 };
  static constexpr auto kinds = [] {
    std::array<uint8_t, 128> k{};
    for (const char c : std::string_view("{[_\"")) k[size_t(c)] = kStop;
    for (const char c : std::string_view("0123456789abcdefABCDEF")) k[size_t(c)] = kHex;
    for (const char c : std::string_view("},]:")) k[size_t(c)] = kPunctuation;
    for (const char c : std::string_view(" \t\v\f\r")) k[size_t(c)] = kBlank;
    k[size_t('\n')] = kNewline;
    return k;
  }();
  int hexRun = 0;
  bool lineHasAny = false;   // a character other than white space
  bool lineHasText = false;  // one that is not punctuation either: the line is no garbage
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    const uint8_t kind = u < 128 ? kinds[u] : (isSpace(c) ? uint8_t(kBlank) : uint8_t(0));
    if (kind == 0) {
      hexRun = 0;
      lineHasAny = lineHasText = true;
      continue;
    }
    if (kind == kStop) return false;
    if (kind == kHex) {
      if (++hexRun >= 8) return false;
      lineHasAny = lineHasText = true;
      continue;
    }
    hexRun = 0;
    if (kind == kPunctuation) {
      lineHasAny = true;
    } else if (kind == kNewline) {
      if (lineHasAny && !lineHasText) return false;
      lineHasAny = lineHasText = false;
    }
  }
  return !lineHasAny || lineHasText;
}

}  // namespace

QString readableText(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return QString();
  if (readsAsItIs(*text)) return *text;
  // The non-blank output lines joined by '\n', built as they come.
  QString kept;
  kept.reserve(text->size());
  bool first = true;
  auto keep = [&](QStringView line) {
    if (isBlank(line)) return;
    if (!first) kept += u'\n';
    kept += line;
    first = false;
  };
  bool changed = false;
  forEachSegment(
      *text,
      [&](QStringView line) {
        const QStringView t = trimView(line);
        if (t.isEmpty()) return;  // blank, so never kept
        // fragment() reads only garbage or a line that starts with a quote.
        if (t.front() != u'"' && !isGarbage(t) && isPlainLine(line)) {
          keep(line);
          return;
        }
        if (const auto f = fragment(t)) {
          if (f->row) {  // "label: value" is never blank
            if (!first) kept += u'\n';
            kept += f->row->label;
            kept += QStringLiteral(": ");
            kept += f->row->value;
            first = false;
          }
          if (f->value) keep(*f->value);
          changed = true;
        } else if (const auto cleaned = cleanedLine(line)) {
          if (*cleaned != line) changed = true;
          keep(*cleaned);
        } else {
          keep(line);
        }
      },
      [&](Json&& value) {
        keep(inlineValue(value));
        changed = true;
      },
      [&](QStringView lines) {
        // keep() of the inline text, written in place; a blank one is taken back.
        const qsizetype mark = kept.size();
        if (!first) kept += u'\n';
        const qsizetype from = kept.size();
        appendLenientInline(lines, kept);
        if (isBlank(QStringView(kept).sliced(from)))
          kept.truncate(mark);
        else
          first = false;
        changed = true;
      });
  if (!changed) return *text;
  kept = collapseNewlines(kept);
  return trimOwned(std::move(kept));
}

QString readableTitle(const std::optional<QString>& text) {
  QString s = readableText(text);
  if (s.isEmpty()) return QString();
  if (s.contains(u'\n')) {
    QStringList parts;
    for (const QString& part : s.split(u'\n')) {
      const QString t = trim(part);
      if (!t.isEmpty()) parts += t;
    }
    s = parts.join(QStringLiteral(" \u00b7 "));
  }
  s = viaEnding(s);
  if (text && s == *text) return s;
  return trim(s);
}

}  // namespace vemba
