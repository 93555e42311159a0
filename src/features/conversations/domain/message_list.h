#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <iterator>
#include <memory>
#include <vector>

#include "features/conversations/domain/message.h"

namespace vemba {

// A thread's messages, oldest first: an immutable value whose copies share one storage. Streamed text
// only ever changes one message, so a replacement that keeps the id of the message at that position
// is kept beside the shared storage instead of copying it; the id index of the storage therefore
// stays valid, and a streamed piece costs the same in a thread of 50 or 5,000 messages.
class MessageList {
public:
  class const_iterator {
  public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Message;
    using difference_type = std::ptrdiff_t;
    using pointer = const Message*;
    using reference = const Message&;

    const_iterator() = default;
    const_iterator(const MessageList* list, int index) : list_(list), index_(index) {}
    reference operator*() const { return list_->at(index_); }
    pointer operator->() const { return &list_->at(index_); }
    reference operator[](difference_type n) const { return list_->at(index_ + static_cast<int>(n)); }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    const_iterator operator++(int) {
      auto copy = *this;
      ++index_;
      return copy;
    }
    const_iterator& operator--() {
      --index_;
      return *this;
    }
    const_iterator operator--(int) {
      auto copy = *this;
      --index_;
      return copy;
    }
    const_iterator& operator+=(difference_type n) {
      index_ += static_cast<int>(n);
      return *this;
    }
    const_iterator& operator-=(difference_type n) {
      index_ -= static_cast<int>(n);
      return *this;
    }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.index_ - b.index_; }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.index_ <=> b.index_; }

  private:
    const MessageList* list_ = nullptr;
    int index_ = 0;
  };

  MessageList();
  MessageList(std::vector<Message> messages);   // NOLINT: a list reads naturally from its elements
  MessageList(const QList<Message>& messages);  // NOLINT
  MessageList(std::initializer_list<Message> messages);

  int size() const { return static_cast<int>(base_->items.size()); }
  bool isEmpty() const { return base_->items.empty(); }
  const Message& at(int index) const {
    return index == patchIndex_ ? *patch_ : base_->items[static_cast<size_t>(index)];
  }
  const Message& operator[](int index) const { return at(index); }
  const Message& first() const { return at(0); }
  const Message& last() const { return at(size() - 1); }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  // Position of the first (or last) message with this id, or -1. Constant time after the first use.
  int indexOf(const QString& id) const;
  int lastIndexOf(const QString& id) const;

  // The very same list object (no change was made): the reducer's "same list".
  bool sameAs(const MessageList& other) const {
    return base_ == other.base_ && patchIndex_ == other.patchIndex_ && patch_ == other.patch_;
  }

  // A list with the message at `index` replaced; cheap when the id stays and no other position is
  // already replaced.
  MessageList replaced(int index, Message message) const;
  MessageList appended(Message message) const;

  QList<Message> toList() const;
  std::vector<Message> toVector() const;

  bool operator==(const MessageList& other) const;

private:
  struct Storage {
    std::vector<Message> items;
    // id -> (first, last) position; built on first use, never changed after.
    mutable std::unique_ptr<QHash<QString, std::pair<int, int>>> index;
  };
  explicit MessageList(std::shared_ptr<const Storage> base);
  const QHash<QString, std::pair<int, int>>& index() const;

  std::shared_ptr<const Storage> base_;
  int patchIndex_ = -1;
  std::shared_ptr<const Message> patch_;
};

}  // namespace vemba
