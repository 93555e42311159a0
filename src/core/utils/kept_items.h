#pragma once

#include <QList>

#include <algorithm>
#include <iterator>

namespace vemba {

// The items of `list` that `keep` holds, in their order. When it holds every one, the list itself comes
// back, sharing its items: a filter that mostly keeps all of a list of large records (a deck's cards)
// then copies none of them.
template <typename T, typename Keep>
QList<T> keptItems(const QList<T>& list, Keep&& keep) {
  const auto dropped = std::find_if_not(list.cbegin(), list.cend(), keep);
  if (dropped == list.cend()) return list;
  QList<T> out(list.cbegin(), dropped);
  out.reserve(list.size() - 1);
  for (auto it = std::next(dropped); it != list.cend(); ++it)
    if (keep(*it)) out.append(*it);
  return out;
}

}  // namespace vemba
