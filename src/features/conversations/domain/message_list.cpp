/*
 * Holds a thread's messages in shared, unchanging storage with at most one replaced message laid
 * over it. Reads go through at(), which picks the replacement or the stored message, and changes
 * return a new list. A second replaced position, a changed id or an append makes fresh storage,
 * and the id index is built again when next needed.
 */
#include "features/conversations/domain/message_list.h"

namespace vemba {

MessageList::MessageList() : base_(std::make_shared<const Storage>()) {}

MessageList::MessageList(std::vector<Message> messages) {
  auto storage = std::make_shared<Storage>();
  storage->items = std::move(messages);
  base_ = std::move(storage);
}

MessageList::MessageList(const QList<Message>& messages)
    : MessageList(std::vector<Message>(messages.begin(), messages.end())) {}

MessageList::MessageList(std::initializer_list<Message> messages) : MessageList(std::vector<Message>(messages)) {}

MessageList::MessageList(std::shared_ptr<const Storage> base) : base_(std::move(base)) {}

const QHash<QString, std::pair<int, int>>& MessageList::index() const {
  // Built from the stored messages without looking at patch_, which is correct because a patch has
  // the same id as the message it covers.
  if (!base_->index) {
    auto index = std::make_unique<QHash<QString, std::pair<int, int>>>();
    index->reserve(static_cast<qsizetype>(base_->items.size()));
    for (int i = 0; i < size(); ++i) {
      // With ids a, b, a the entry for a starts as (0, 0) and ends as (0, 2); going upwards keeps
      // the first position fixed.
      auto it = index->find(base_->items[static_cast<size_t>(i)].id);
      if (it == index->end())
        index->insert(base_->items[static_cast<size_t>(i)].id, {i, i});
      else
        it->second = i;
    }
    base_->index = std::move(index);
  }
  return *base_->index;
}

int MessageList::indexOf(const QString& id) const {
  const auto& positions = index();
  auto it = positions.constFind(id);
  // The hash iterator points at the value, so first is the earliest position and not the key.
  return it == positions.constEnd() ? -1 : it->first;
}

int MessageList::lastIndexOf(const QString& id) const {
  const auto& positions = index();
  auto it = positions.constFind(id);
  return it == positions.constEnd() ? -1 : it->second;
}

MessageList MessageList::replaced(int index, Message message) const {
  // The index must be within the list. There is one patch slot: with position 4 patched, replacing
  // 4 again reuses the storage, while replacing 2 copies everything.
  if (message.id == base_->items[static_cast<size_t>(index)].id && (patchIndex_ < 0 || patchIndex_ == index)) {
    MessageList next(base_);
    next.patchIndex_ = index;
    next.patch_ = std::make_shared<const Message>(std::move(message));
    return next;
  }
  std::vector<Message> items = toVector();
  items[static_cast<size_t>(index)] = std::move(message);
  return MessageList(std::move(items));
}

MessageList MessageList::appended(Message message) const {
  std::vector<Message> items;
  items.reserve(base_->items.size() + 1);
  // Iterates over this list and not over base_->items, so a replaced message is carried into the
  // new storage.
  for (const Message& m : *this) items.push_back(m);
  items.push_back(std::move(message));
  return MessageList(std::move(items));
}

std::vector<Message> MessageList::toVector() const {
  std::vector<Message> items = base_->items;
  // Folds the patch in, so a list built from this vector starts with none.
  if (patchIndex_ >= 0) items[static_cast<size_t>(patchIndex_)] = *patch_;
  return items;
}

QList<Message> MessageList::toList() const {
  QList<Message> list;
  list.reserve(size());
  for (const Message& message : *this) list.append(message);
  return list;
}

bool MessageList::operator==(const MessageList& other) const {
  if (sameAs(other)) return true;
  if (size() != other.size()) return false;
  if (base_ == other.base_) {
    // Only the replaced positions can differ.
    if (patchIndex_ >= 0 && at(patchIndex_) != other.at(patchIndex_)) return false;
    if (other.patchIndex_ >= 0 && at(other.patchIndex_) != other.at(other.patchIndex_)) return false;
    return true;
  }
  // Separate storages may still hold equal messages, so each position is compared.
  for (int i = 0; i < size(); ++i)
    if (at(i) != other.at(i)) return false;
  return true;
}

}  // namespace vemba
