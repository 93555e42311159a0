#pragma once

#include <QString>
#include <QStringList>

namespace vemba {

// Markdown cut into blocks that render the same one by one as together: at blank lines outside code
// fences, and only before a line that starts a block of its own (not indented, not a list item), so a
// list, a fence and an indented continuation each stay whole. Blank lines around blocks are dropped.
QStringList markdownBlocks(const QString& markdown);

// Whether every line of the block is a reference-style link definition ("[name]: address"): such a
// block shows nothing, and the links of other blocks need it.
bool isLinkDefinitions(const QString& block);

}  // namespace vemba
