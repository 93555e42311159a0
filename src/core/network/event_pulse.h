#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace vemba {

// Tells screens that something happened in one conversation.
class EventPulse {
public:
  using Callback = std::function<void()>;

  // The returned function unsubscribes (calling it again does nothing); a conversation without
  // callbacks is forgotten.
  std::function<void()> listen(const QString& conversationId, Callback callback);
  // Calls the conversation's callbacks in registration order, over the set as it was at the start:
  // a callback may unsubscribe itself or another one meanwhile.
  void beat(const QString& conversationId);

  int listenerCount(const QString& conversationId) const;
  int conversationCount() const { return int(listeners_.size()); }

private:
  struct Listener {
    quint64 id;
    std::shared_ptr<Callback> callback;
  };
  QHash<QString, QList<Listener>> listeners_;
  quint64 nextId_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A server notice for the toast. Every notice is a value of its own, even when its texts repeat the
// previous one, so each reaches the listener.
struct AppNotice {
  QString title;
  QString body;
  quint64 serial = 0;

  static AppNotice make(QString title, QString body);
  bool operator==(const AppNotice& other) const { return serial == other.serial; }
};

}  // namespace vemba
