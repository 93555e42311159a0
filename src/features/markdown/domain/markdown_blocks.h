#pragma once

#include <QString>
#include <QStringList>

namespace vemba {

// Markdown cut into blocks that render the same one by one as together: at blank lines outside code
// fences, and only before a line that starts a block of its own (not indented, not a list item), so a
// list, a fence and an indented continuation each stay whole. Blank lines around blocks are dropped.
QStringList markdownBlocks(const QString& markdown);

// Whether a line after a blank one starts a block of its own (it is not blank, not indented, not a
// list item).
bool startsOwnBlock(QStringView line);
// The start of the last line at or after `from` (0 or such a line itself) that follows a blank line
// outside code fences and starts a block of its own: the text before it and the text from it are cut
// into the same blocks and quote runs as the whole. `from` when there is none.
qsizetype lastBlockCut(const QString& markdown, qsizetype from);

// Whether every line of the block is a reference-style link definition ("[name]: address"): such a
// block shows nothing, and the links of other blocks need it.
bool isLinkDefinitions(const QString& block);

// Text from outside nests and grows without limit; Qt's markdown and HTML layout do not cope (their cost
// grows with the square of the depth, a long paragraph is laid out whole). These bound it before layout.

// Lists and quotes nested deeper than this on a line read as text from there on; a marker indented
// past kMaxMarkdownIndent columns stands at that many.
inline constexpr int kMaxMarkdownNesting = 16;
inline constexpr int kMaxMarkdownIndent = 32;
QString boundedNesting(const QString& markdown);

// Blocks longer than `maxChars` as pieces of at most about that size: cut at line ends, a longer line
// at its last space (or anywhere, between whole characters); a cut code fence is fenced again in
// every piece. Other blocks stay as they are.
QStringList boundedBlocks(const QStringList& blocks, qsizetype maxChars);

}  // namespace vemba
