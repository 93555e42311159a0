/*
 * Keeps callbacks per conversation: listen() files one under a fresh id and hands back the
 * function that removes it, and beat() runs a conversation's list.
 */
#include "core/network/event_pulse.h"

namespace vemba {

std::function<void()> EventPulse::listen(const QString& conversationId, Callback callback) {
  const quint64 id = ++nextId_;
  listeners_[conversationId].append(Listener{id, std::make_shared<Callback>(std::move(callback))});
  return [this, alive = std::weak_ptr<bool>(alive_), conversationId, id] {
    // Checked before `this` is used, since the function may outlive the pulse.
    if (!alive.lock()) return;
    auto it = listeners_.find(conversationId);
    if (it == listeners_.end()) return;
    it->removeIf([id](const Listener& l) { return l.id == id; });
    if (it->isEmpty()) listeners_.erase(it);
  };
}

void EventPulse::beat(const QString& conversationId) {
  auto it = listeners_.constFind(conversationId);
  if (it == listeners_.constEnd()) return;
  // The copy shares ownership of the callbacks, so one that unsubscribes itself is not destroyed
  // while it runs.
  const QList<Listener> snapshot = *it;
  for (const Listener& l : snapshot) (*l.callback)();
}

int EventPulse::listenerCount(const QString& conversationId) const {
  return int(listeners_.value(conversationId).size());
}

AppNotice AppNotice::make(QString title, QString body) {
  static quint64 serial = 0;
  return AppNotice{std::move(title), std::move(body), ++serial};
}

}  // namespace vemba
