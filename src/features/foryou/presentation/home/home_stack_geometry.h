#pragma once

#include <QList>

namespace vemba {

// Where the home stack puts its cards for a pager position (in pages): the front card and up to three
// behind it peek out below, each 9 px lower and 4.5 % smaller; the card three behind fades in only while
// the deck moves. Deepest first, the order they are painted in.
struct HomeStackPlacement {
  int index = 0;
  qreal scale = 1;    // about the card's bottom centre
  qreal dy = 0;       // moved down by this much
  qreal opacity = 1;
  bool front = false;  // takes pointer events and is in the accessibility tree
};

inline constexpr int kHomeStackPeek = 22;  // left below the front card for the peeking edges

QList<HomeStackPlacement> placeHomeStack(qreal page, int itemCount, qreal height);
// The front card's height for a window height: half of it, at most 440.
qreal homeCardIdeal(qreal windowHeight);

}  // namespace vemba
