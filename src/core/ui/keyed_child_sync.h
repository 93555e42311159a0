#pragma once

#include <QBoxLayout>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

namespace vemba {

// Keeps one child widget per key in a box layout while a list changes: a key seen before reuses its widget
// (updated with the new item), new keys get a new widget, keys that left have theirs removed, and the
// widgets are put in the list's order starting at `firstIndex` of the layout (items before it, such as a
// header, stay). A repeated key in one list is shown once, at its first place.
template <typename Item, typename Key = QString>
class KeyedChildSync {
public:
  using KeyOf = std::function<Key(const Item&)>;
  using Create = std::function<QWidget*(const Item&)>;
  using Update = std::function<void(QWidget*, const Item&)>;

  KeyedChildSync(QBoxLayout* layout, KeyOf keyOf, Create create, Update update = {}, int firstIndex = 0)
      : layout_(layout),
        keyOf_(std::move(keyOf)),
        create_(std::move(create)),
        update_(std::move(update)),
        firstIndex_(firstIndex) {}

  void sync(const QList<Item>& items) {
    QSet<Key> seen;
    QList<QWidget*> ordered;
    for (const Item& item : items) {
      const Key key = keyOf_(item);
      if (seen.contains(key)) continue;
      seen.insert(key);
      QPointer<QWidget> widget = widgets_.value(key);
      if (widget) {
        if (update_) update_(widget, item);
      } else {
        widget = create_(item);
        if (!widget) continue;
        widgets_.insert(key, widget);
      }
      ordered.append(widget);
    }
    for (auto it = widgets_.begin(); it != widgets_.end();) {
      if (!seen.contains(it.key()) || !it.value()) {
        if (QWidget* gone = it.value()) {
          layout_->removeWidget(gone);
          gone->hide();
          gone->deleteLater();  // it may be the sender of the event that changed the list
        }
        it = widgets_.erase(it);
      } else {
        ++it;
      }
    }
    for (qsizetype i = 0; i < ordered.size(); ++i) {
      QWidget* widget = ordered[i];
      const int index = firstIndex_ + static_cast<int>(i);
      QLayoutItem* at = layout_->itemAt(index);
      if (at && at->widget() == widget) continue;
      layout_->removeWidget(widget);
      layout_->insertWidget(index, widget);
      widget->show();
    }
    order_ = seen.isEmpty() ? QList<Key>{} : keysIn(items);
  }

  QWidget* widgetFor(const Key& key) const { return widgets_.value(key); }
  QList<Key> keys() const { return order_; }
  int count() const { return static_cast<int>(widgets_.size()); }

private:
  QList<Key> keysIn(const QList<Item>& items) const {
    QList<Key> keys;
    QSet<Key> seen;
    for (const Item& item : items) {
      const Key key = keyOf_(item);
      if (!seen.contains(key) && widgets_.contains(key)) {
        seen.insert(key);
        keys.append(key);
      }
    }
    return keys;
  }

  QBoxLayout* layout_;
  KeyOf keyOf_;
  Create create_;
  Update update_;
  int firstIndex_;
  QHash<Key, QPointer<QWidget>> widgets_;
  QList<Key> order_;
};

}  // namespace vemba
