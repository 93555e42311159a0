/*
 * Cuts a Markdown text into separately renderable blocks in one pass over its lines, and
 * recognises blocks made only of link definitions.
 */
#include "features/conversations/domain/markdown_blocks.h"

#include <QRegularExpression>

namespace vemba {

namespace {

bool isFence(const QString& trimmed) {
  return trimmed.startsWith(QStringLiteral("```")) || trimmed.startsWith(QStringLiteral("~~~"));
}

bool startsListItem(const QString& line) {
  // A marker must be followed by a space or the line's end, so "- a" and "12. b" are items but
  // "-5" and "**bold**" are not.
  static const QRegularExpression item(QStringLiteral("^([-*+]|\\d{1,9}[.)])(\\s|$)"));
  return item.match(line).hasMatch();
}

}  // namespace

QStringList markdownBlocks(const QString& markdown) {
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
    // Blank lines have already been skipped, so at(0) exists. "a", blank, "b" gives two blocks; "-
    // a", blank, "- b" stays one.
    const bool startsOwnBlock = !fence && afterBlank && !line.at(0).isSpace() && !startsListItem(line);
    if (startsOwnBlock) close();
    // Toggled after the split test, so an opening fence can start a block while its closing line
    // stays inside.
    if (isFence(trimmed)) fence = !fence;
    current.append(line);
    afterBlank = false;
  }
  close();
  return blocks;
}

bool isLinkDefinitions(const QString& block) {
  static const QRegularExpression definition(QStringLiteral("^ {0,3}\\[[^\\]]+\\]:\\s*\\S.*$"));
  const QStringList lines = block.split(QLatin1Char('\n'));
  for (const QString& line : lines)
    if (!definition.match(line).hasMatch()) return false;
  return !lines.isEmpty();
}

}  // namespace vemba
