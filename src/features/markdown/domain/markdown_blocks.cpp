#include "features/markdown/domain/markdown_blocks.h"

#include <QRegularExpression>

#include <utility>

namespace vemba {

namespace {

bool isFence(const QString& trimmed) {
  return trimmed.startsWith(QStringLiteral("```")) || trimmed.startsWith(QStringLiteral("~~~"));
}

bool startsListItem(QStringView line) {
  static const QRegularExpression item(QStringLiteral("^([-*+]|\\d{1,9}[.)])(\\s|$)"));
  return item.match(line).hasMatch();
}

}  // namespace

QStringList markdownBlocks(const QString& markdown) {
  // One line is one block, unless it is blank (a long streamed paragraph is one line).
  if (!markdown.contains(QLatin1Char('\n'))) return markdown.trimmed().isEmpty() ? QStringList() : QStringList{markdown};
  QStringList blocks;
  QStringList current;
  bool fence = false;
  bool afterBlank = false;
  auto close = [&] {
    while (!current.isEmpty() && current.last().trimmed().isEmpty()) current.removeLast();
    if (!current.isEmpty()) blocks.append(current.join(QLatin1Char('\n')));
    current.clear();
  };
  for (const QString& line : markdown.split(QLatin1Char('\n'))) {
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty()) {
      if (!current.isEmpty()) current.append(line);
      afterBlank = true;
      continue;
    }
    const bool ownBlock = !fence && afterBlank && !line.at(0).isSpace() && !startsListItem(line);
    if (ownBlock) close();
    if (isFence(trimmed)) fence = !fence;
    current.append(line);
    afterBlank = false;
  }
  close();
  return blocks;
}

bool startsOwnBlock(QStringView line) {
  return !line.trimmed().isEmpty() && !line.front().isSpace() && !startsListItem(line);
}

qsizetype lastBlockCut(const QString& markdown, qsizetype from) {
  qsizetype cut = from;
  bool fence = false;
  bool afterBlank = false;
  for (qsizetype start = from; start <= markdown.size();) {
    qsizetype end = markdown.indexOf(QLatin1Char('\n'), start);
    if (end < 0) end = markdown.size();
    const QStringView line = QStringView(markdown).sliced(start, end - start);
    const QStringView trimmed = line.trimmed();
    if (trimmed.isEmpty()) {
      afterBlank = true;
    } else {
      if (!fence && afterBlank && start > from && startsOwnBlock(line)) cut = start;
      if (trimmed.startsWith(u"```") || trimmed.startsWith(u"~~~")) fence = !fence;
      afterBlank = false;
    }
    start = end + 1;
  }
  return cut;
}

bool isLinkDefinitions(const QString& block) {
  static const QRegularExpression definition(QStringLiteral("^ {0,3}\\[[^\\]]+\\]:\\s*\\S.*$"));
  if (block.isEmpty()) return false;
  for (const QStringView line : QStringView(block).tokenize(u'\n'))
    if (!definition.match(line).hasMatch()) return false;
  return true;
}

namespace {

// The start of a list or quote marker at `i` ("- ", "* ", "+ ", "12. ", "3) ", ">"), and where its
// content begins; -1 when none starts there.
qsizetype markerEnd(const QString& line, qsizetype i) {
  const qsizetype n = line.size();
  if (i >= n) return -1;
  const QChar c = line.at(i);
  if (c == u'>') return i + 1;
  auto spaceOrEnd = [&](qsizetype at) { return at == n || line.at(at) == u' ' || line.at(at) == u'\t'; };
  if ((c == u'-' || c == u'*' || c == u'+') && spaceOrEnd(i + 1)) return i + 1;
  qsizetype d = i;
  while (d < n && d - i < 9 && line.at(d).isDigit() && line.at(d).unicode() < 128) ++d;
  if (d > i && d < n && (line.at(d) == u'.' || line.at(d) == u')') && spaceOrEnd(d + 1)) return d + 1;
  return -1;
}

QString boundedLine(const QString& line) {
  const qsizetype n = line.size();
  qsizetype i = 0;
  int columns = 0;
  while (i < n && (line.at(i) == u' ' || line.at(i) == u'\t')) {
    columns += line.at(i) == u'\t' ? 4 : 1;
    ++i;
  }
  QString out;
  // Only a marker nests deeper by its indentation; an indented line of text or code keeps its own.
  if (columns > kMaxMarkdownIndent && markerEnd(line, i) >= 0) out = QString(kMaxMarkdownIndent, u' ') + line.mid(i);
  const QString& text = out.isNull() ? line : out;
  qsizetype at = out.isNull() ? i : kMaxMarkdownIndent;
  for (int markers = 0;; ++markers) {
    const qsizetype end = markerEnd(text, at);
    if (end < 0) break;
    if (markers == kMaxMarkdownNesting) {
      // An escaped marker starts a paragraph: the rest of the line is its text. A number's dot or
      // bracket is what escapes it.
      QString escaped = text;
      escaped.insert(text.at(at).isDigit() ? end - 1 : at, u'\\');
      return escaped;
    }
    at = end;
    while (at < text.size() && (text.at(at) == u' ' || text.at(at) == u'\t')) ++at;
  }
  return text;
}

bool isFenceLine(const QString& line) { return isFence(line.trimmed()); }

// Cuts one long line into parts of at most `maxChars`, at the last space where there is one.
QStringList cutLine(const QString& line, qsizetype maxChars) {
  QStringList parts;
  qsizetype from = 0;
  while (line.size() - from > maxChars) {
    qsizetype cut = line.lastIndexOf(u' ', from + maxChars);
    if (cut <= from + maxChars / 2) {
      cut = from + maxChars;
      if (line.at(cut).isLowSurrogate()) --cut;  // never between the halves of a character
    }
    parts.append(line.mid(from, cut - from));
    from = cut;
    while (from < line.size() && line.at(from) == u' ') ++from;
  }
  parts.append(line.mid(from));
  return parts;
}

}  // namespace

QString boundedNesting(const QString& markdown) {
  // Most text has neither deep markers nor deep indentation: it is given back as it is.
  QStringList lines = markdown.split(QLatin1Char('\n'));
  bool fence = false;
  bool changed = false;
  for (QString& line : lines) {
    if (isFenceLine(line)) {
      fence = !fence;
      continue;
    }
    if (fence) continue;
    QString bounded = boundedLine(line);
    if (bounded.size() != line.size() || bounded != line) {
      line = std::move(bounded);
      changed = true;
    }
  }
  return changed ? lines.join(QLatin1Char('\n')) : markdown;
}

QStringList boundedBlocks(const QStringList& blocks, qsizetype maxChars) {
  QStringList out;
  for (const QString& block : blocks) {
    if (block.size() <= maxChars) {
      out.append(block);
      continue;
    }
    QStringList lines = block.split(QLatin1Char('\n'));
    // A fenced block is fenced again in every piece, so each reads as code.
    QString fenceOpen;
    if (isFenceLine(lines.first())) {
      fenceOpen = lines.takeFirst();
      if (!lines.isEmpty() && isFenceLine(lines.last())) lines.removeLast();
    }
    const QString opener = fenceOpen.trimmed();
    qsizetype run = 0;
    while (run < opener.size() && opener.at(run) == opener.at(0)) ++run;
    const QString fenceClose = opener.left(run);
    QStringList piece;
    qsizetype size = 0;
    auto close = [&] {
      if (piece.isEmpty()) return;
      if (!fenceOpen.isNull()) {
        piece.prepend(fenceOpen);
        piece.append(fenceClose);
      }
      out.append(piece.join(QLatin1Char('\n')));
      piece.clear();
      size = 0;
    };
    for (const QString& line : lines) {
      for (const QString& part : line.size() > maxChars ? cutLine(line, maxChars) : QStringList{line}) {
        if (size > 0 && size + part.size() > maxChars) close();
        piece.append(part);
        size += part.size() + 1;
      }
    }
    close();
  }
  return out;
}

}  // namespace vemba
