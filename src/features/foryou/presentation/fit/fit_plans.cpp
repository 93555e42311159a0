/*
 * Turns measured heights and line counts into layout choices, keeping nothing between calls. The
 * row and message planners are direct calculations. The cap search works by trial instead: it
 * passes candidate caps to `fits`, reads back whether they fit, and reads natural line counts once
 * the uncapped pass has failed.
 */
#include "features/foryou/presentation/fit/fit_plans.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace vemba {

FitRowsPlan planFitRows(qreal headerHeight, const QList<qreal>& rowHeights,
                        const std::function<qreal(int)>& moreHeight, qreal maxHeight, qreal gap, qreal minGap) {
  const int n = int(rowHeights.size());
  const qreal avail = std::max<qreal>(0, maxHeight - headerHeight);
  QList<qreal> prefix(n + 1, 0);
  for (int j = 1; j <= n; ++j) prefix[j] = prefix[j - 1] + rowHeights[j - 1];

  FitRowsPlan plan;
  plan.shownRows = n;
  plan.rowGap = gap;
  qreal moreShown = 0;
  // A gap follows each row, the last included, so n rows cost n gaps. Three rows of 40 need 150 at
  // gap 10; in 140 the gap becomes 20 / 3, about 6.7.
  if (n > 0 && prefix[n] + gap * n > avail) {
    if (prefix[n] + minGap * n <= avail) {
      plan.rowGap = (avail - prefix[n]) / n;
    } else {
      int k = 0;
      // Counting down finds the most rows that fit beside their more child. If not even one does,
      // k stays 0 and the more child stands alone, even where it is taller than the space.
      for (int candidate = n - 1; candidate >= 1; --candidate) {
        if (prefix[candidate] + minGap * candidate + moreHeight(n - candidate) <= avail) {
          k = candidate;
          break;
        }
      }
      plan.shownRows = k;
      plan.hiddenRows = n - k;
      moreShown = moreHeight(n - k);
      // Space freed by hidden rows widens the gap again, up to 15. Four rows of 40 in 120 with a
      // more child of 20 keep two rows, and the gap is (120 - 80 - 20) / 2 = 10.
      if (k > 0) plan.rowGap = std::clamp((avail - prefix[k] - moreShown) / k, minGap, qreal(15));
    }
  }
  plan.totalHeight = headerHeight + prefix[plan.shownRows] + plan.rowGap * plan.shownRows + moreShown;
  return plan;
}

MessageLinesPlan planMessageLines(const QList<int>& lead, const QList<int>& follow, std::optional<int> cap) {
  MessageLinesPlan plan;
  const int count = int(std::min(lead.size(), follow.size()));
  if (count == 0) return plan;
  const int start = std::max(count - kShownMessages, 0);
  // after(k): the lines of every message after k, each in its follow form.
  auto after = [&](int k) {
    int sum = 0;
    for (int i = k + 1; i < count; ++i) sum += follow[i];
    return sum;
  };
  plan.naturalLines = lead[start] + after(start);
  const int budget = cap ? *cap : plan.naturalLines;
  plan.first = count - 1;
  for (int i = start; i < count; ++i) {
    // A message can come first if the later ones stay whole and it gets at least one line. With
    // three messages of 2 lines and cap 3, the second leads, cut to 1 line.
    if (after(i) + 1 <= budget) {
      plan.first = i;
      break;
    }
  }
  const int allowed = std::max(budget - after(plan.first), 1);
  if (allowed < lead[plan.first]) plan.firstLines = allowed;
  return plan;
}

LineCapSearch searchLineCaps(int blocks, const std::function<int(int)>& naturalLines,
                             const std::function<bool(const QList<std::optional<int>>&)>& fits) {
  LineCapSearch search;
  search.caps = QList<std::optional<int>>(blocks, std::nullopt);
  auto pass = [&] {
    ++search.passes;
    return fits(search.caps);
  };
  if (pass()) {
    search.fitted = true;
    return search;
  }
  QList<int> natural(blocks, 1);
  for (int i = 0; i < blocks; ++i) natural[i] = std::max(1, naturalLines(i));
  // Blocks already tried keep cap 1 while earlier ones are squeezed.
  for (int i = blocks - 1; i >= 0; --i) {
    search.caps[i] = 1;
    if (!pass()) continue;
    int lo = 1;
    // The natural count acts as uncapped, which has just failed, so `lo` fits and `hi` does not
    // throughout.
    int hi = natural[i];
    while (hi - lo > 1) {
      const int mid = (lo + hi) / 2;
      search.caps[i] = mid;
      if (pass())
        lo = mid;
      else
        hi = mid;
    }
    search.caps[i] = lo;
    // The last probe may have failed, so this pass lays the rows out with the chosen caps.
    search.fitted = pass();
    return search;
  }
  return search;
}

int maxLineCapPasses(const QList<int>& naturalLines) {
  int widest = 1;
  for (int lines : naturalLines) widest = std::max(widest, lines);
  return 1 + int(naturalLines.size()) + int(std::ceil(std::log2(double(widest)))) + 1;
}

int wholeLinesIn(qreal height, qreal lineHeight) {
  // Written as a negation so that a NaN line height also gives 0.
  if (!(lineHeight > 0) || !std::isfinite(height)) return 0;
  return int(std::floor((height + 0.5) / lineHeight));
}

}  // namespace vemba
