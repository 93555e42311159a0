#pragma once

#include <QList>

#include <functional>
#include <optional>

namespace vemba {

// The arithmetic of the fitting layouts, apart from any widget, so each rule reads (and is tested)
// as numbers in, choices out. Heights are logical pixels.

// Rows under an optional header in a box of fixed height: the gap after each row shrinks from `gap`
// towards `minGap`; when even that is too much only the first rows stay, followed by the "more"
// child for the rest.
struct FitRowsPlan {
  int shownRows = 0;
  qreal rowGap = 10;
  int hiddenRows = 0;  // the more child shown stands for this many rows; 0 = none shown
  qreal totalHeight = 0;
};
FitRowsPlan planFitRows(qreal headerHeight, const QList<qreal>& rowHeights,
                        const std::function<qreal(int hidden)>& moreHeight, qreal maxHeight, qreal gap = 10,
                        qreal minGap = 6);

// A block of messages, each `lead` lines when it comes first and `follow` lines after another.
// Only the last three take part; without a cap they all show whole.
struct MessageLinesPlan {
  int first = 0;        // index of the first shown message
  int firstLines = 0;   // lines the first shown message may use; 0 = no cut
  int naturalLines = 0; // lines the block needs without a cap
};
inline constexpr int kShownMessages = 3;
MessageLinesPlan planMessageLines(const QList<int>& lead, const QList<int>& follow, std::optional<int> cap);

// The largest line caps that let the rows fit: blocks later in the order give up lines first, the one
// that makes the rows fit is binary-searched. `fits` lays the rows out with the given caps (none =
// no cap). Every call of `fits` is one layout pass; `passes` reports them.
struct LineCapSearch {
  QList<std::optional<int>> caps;
  int passes = 0;
  bool fitted = false;
};
LineCapSearch searchLineCaps(int blocks, const std::function<int(int block)>& naturalLines,
                             const std::function<bool(const QList<std::optional<int>>& caps)>& fits);
// The most passes a search over these natural line counts can take.
int maxLineCapPasses(const QList<int>& naturalLines);

// Whole lines of `lineHeight` in `height`, with half a pixel of slack for rounding.
int wholeLinesIn(qreal height, qreal lineHeight);

}  // namespace vemba
