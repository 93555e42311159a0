#pragma once

#include <QList>

#include <utility>

namespace vemba {

// The last answers a text widget gave for a few widths: a layout pass asks for a height (or the laid-out
// lines) at the same few widths again and again, and laying the text out is the costly part. A hit moves
// to the front; past `Kept` answers the least recent goes.
template <typename T, qsizetype Kept>
class KeptPerWidth {
public:
  // The answer kept for this width, or nullptr. Valid until the next keep() or clear().
  T* find(qreal width) {
    for (qsizetype i = 0; i < entries_.size(); ++i) {
      if (entries_.at(i).first != width) continue;  // read without detaching: asked on every layout pass
      if (i > 0) entries_.move(i, 0);
      return &entries_.front().second;
    }
    return nullptr;
  }

  T& keep(qreal width, T answer) {
    if (entries_.size() >= Kept) entries_.removeLast();
    entries_.prepend({width, std::move(answer)});
    return entries_.front().second;
  }

  void clear() { entries_.clear(); }

private:
  QList<std::pair<qreal, T>> entries_;  // the most recent first
};

}  // namespace vemba
