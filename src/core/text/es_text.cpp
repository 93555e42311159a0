/*
 * Gives QString the white-space and pattern rules of ECMAScript, which Qt and PCRE2 draw
 * differently. One set of characters is written twice, in spaceClassInner() for patterns and in
 * isSpace() for scans, and the two have to stay equal. The trimming and collapsing functions rest
 * on isSpace(); esRegex() compiles what esPattern() has translated.
 */
#include "core/text/readable_internal.h"

namespace vemba::readable {

namespace {

// The inside of a character class holding ECMAScript's white space. \x0b, not \v: in PCRE2 \v is
// the vertical-space class, which also holds U+0085.
QString spaceClassInner() {
  return QStringLiteral(
      "\\t\\n\\x0b\\f\\r \\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}"
      "\\x{3000}\\x{feff}");
}

}  // namespace

bool isSpace(QChar c) {
  const char16_t u = c.unicode();
  if (u <= 0x20) return u == 0x20 || (u >= 0x09 && u <= 0x0d);
  if (u < 0xa0) return false;
  return u == 0xa0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200a) || u == 0x2028 || u == 0x2029 || u == 0x202f ||
         u == 0x205f || u == 0x3000 || u == 0xfeff;
}

QString trim(const QString& s) {
  qsizetype start = 0;
  qsizetype end = s.size();
  while (start < end && isSpace(s.at(start))) ++start;
  while (end > start && isSpace(s.at(end - 1))) --end;
  // Nothing to cut: the copy shares the string's buffer.
  if (start == 0 && end == s.size()) return s;
  return s.mid(start, end - start);
}

QString trimOwned(QString s) {
  qsizetype start = 0;
  qsizetype end = s.size();
  while (start < end && isSpace(s.at(start))) ++start;
  while (end > start && isSpace(s.at(end - 1))) --end;
  // The tail goes first: end counts from the uncut start, and removing the head would shift it.
  s.truncate(end);
  s.remove(0, start);
  return s;
}

QStringView trimView(QStringView s) {
  qsizetype start = 0;
  qsizetype end = s.size();
  while (start < end && isSpace(s.at(start))) ++start;
  while (end > start && isSpace(s.at(end - 1))) --end;
  return s.mid(start, end - start);
}

QString trimRight(const QString& s) {
  qsizetype end = s.size();
  while (end > 0 && isSpace(s.at(end - 1))) --end;
  if (end == s.size()) return s;
  return s.left(end);
}

bool isBlank(QStringView s) {
  for (QChar c : s) {
    if (!isSpace(c)) return false;
  }
  return true;
}

QString collapseSpaces(const QString& s) {
  bool previous = false;
  bool unchanged = true;
  for (QChar c : s) {
    const bool space = isSpace(c);
    // A lone plain space may stay; a tab, or a second space in a row, means the text has to be
    // rebuilt.
    if (space && (c != u' ' || previous)) {
      unchanged = false;
      break;
    }
    previous = space;
  }
  if (unchanged) return s;
  QString out;
  out.reserve(s.size());
  bool inRun = false;
  for (QChar c : s) {
    if (isSpace(c)) {
      if (!inRun) out += u' ';
      inRun = true;
    } else {
      out += c;
      inRun = false;
    }
  }
  return out;
}

QString collapseNewlines(const QString& s) {
  if (!s.contains(QStringLiteral("\n\n\n"))) return s;
  QString out;
  out.reserve(s.size());
  qsizetype i = 0;
  while (i < s.size()) {
    if (s.at(i) != u'\n') {
      out += s.at(i++);
      continue;
    }
    qsizetype j = i;
    while (j < s.size() && s.at(j) == u'\n') ++j;
    // Four newlines come out as two, while a run of one or two is copied as it was.
    out += (j - i >= 3) ? QStringLiteral("\n\n") : s.mid(i, j - i);
    i = j;
  }
  return out;
}

QString esPattern(QStringView pattern) {
  const QString inner = spaceClassInner();
  QString out;
  out.reserve(pattern.size() * 2);
  bool inClass = false;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern[i];
    // An escape is read as a pair, so that an escaped bracket, dot or dollar does not reach the
    // tests below. Inside a class \s adds bare characters, since it already stands between
    // brackets.
    if (c == u'\\' && i + 1 < pattern.size()) {
      const QChar d = pattern[i + 1];
      ++i;
      if (d == u's') {
        out += inClass ? inner : u'[' + inner + u']';
      } else if (d == u'S' && !inClass) {
        out += QStringLiteral("[^") + inner + u']';
      } else {
        out += c;
        out += d;
      }
      continue;
    }
    if (inClass) {
      // A dot or dollar inside a class is an ordinary character, so it is copied untouched.
      if (c == u']') inClass = false;
      out += c;
      continue;
    }
    if (c == u'[') {
      inClass = true;
      out += c;
      if (i + 1 < pattern.size() && pattern[i + 1] == u'^') out += pattern[++i];
    } else if (c == u'.') {
      out += QStringLiteral("[^\\n\\r\\x{2028}\\x{2029}]");
    } else if (c == u'$') {
      // PCRE2's own $ would also match before a final newline.
      out += QStringLiteral("\\z");
    } else {
      out += c;
    }
  }
  return out;
}

QRegularExpression esRegex(QStringView pattern, QRegularExpression::PatternOptions options) {
  return QRegularExpression(esPattern(pattern), options);
}

}  // namespace vemba::readable
