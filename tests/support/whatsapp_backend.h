#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <chrono>
#include <optional>

#include "core/utils/json.h"

namespace vemba {

class FakeBackend;
class FakeHttpClient;

// One step of the link after a pairing code was asked for: `after` that request, these fields are
// written over the link ({"status": "connected", "settingUp": true}, ...).
struct WaLinkStage {
  std::chrono::milliseconds after{0};
  Json fields;
};

// The linked WhatsApp account of a back-end, served on a FakeBackend (real loopback transport) or a
// FakeHttpClient: the link (read, pair, unlink), the chat lists by tab with cursors and search, the
// followed chats, the new chats, the pictures and the catch-up chat. Reading the link moves it along
// the script by the current clock (virtual time under a FakeClock). Serve it once scripted: the
// pictures known then get their routes.
class WhatsAppBackend {
public:
  using Duration = std::chrono::milliseconds;
  enum class Picked { present, empty, absent };

  void serveOn(FakeBackend& backend);
  void serveOn(FakeHttpClient& http);

  // Every route answers 404: the service does not offer the link.
  void setNotOffered(bool notOffered) { notOffered_ = notOffered; }
  // Fields written over the link as it stands ({"status": "connected", "phone": "919812345678"}).
  void setLink(const Json& fields);
  // What happens after a pairing code is asked for.
  void afterPair(QList<WaLinkStage> stages) { stages_ = std::move(stages); }
  // The code's lifetime; none leaves "expiresAt" out.
  void setCodeLifetime(std::optional<Duration> lifetime) { codeLifetime_ = lifetime; }
  // How the link carries the followed chats; "selectedChats" counts them unless set.
  void setPicked(Picked picked) { picked_ = picked; }
  // The link reply exactly as given (not even an object, say).
  void setRawLink(std::optional<QByteArray> body) { rawLink_ = std::move(body); }
  // Link reads wait this long (FakeHttpClient only).
  void setLinkDelay(Duration delay) { linkDelay_ = delay; }

  void addContact(const QString& key, const QString& name, std::optional<QString> number, int unread = 0);
  void addGroup(const QString& key, const QString& name, std::optional<int> members, int unread = 0);
  void setPageSize(int size) { pageSize_ = size; }
  // Pages say "syncing" (the import is still under way); with `failing`, chat reads answer 503 instead.
  void setSyncing(bool syncing, bool failing = false) {
    syncing_ = syncing;
    syncFailing_ = failing;
  }
  // The next `times` chat reads answer this status.
  void failChatReads(int status, int times = 1) {
    chatFailure_ = status;
    chatFailures_ = times;
  }
  void follow(const QStringList& keys) { followed_ = keys; }
  // PUT …/chats keeps only the first `count` of the keys it is sent.
  void keepAtMost(int count) { keepAtMost_ = count; }
  // The next `times` actions (pair, unlink, save, add, dismiss) answer this status.
  void failActions(int status, int times = 1) {
    actionFailure_ = status;
    actionFailures_ = times;
  }

  // Chats found new; `cook` marks the ones the service suggests.
  void addNewChat(const QString& key, const QString& name, bool group, bool cook, int unread = 0);
  // A picture of a chat: bytes with a type, or a status with no picture.
  void setAvatar(const QString& key, QByteArray bytes, QByteArray contentType = "image/png");
  void setAvatarStatus(const QString& key, int status);
  void setCatchUp(QString conversationId) { catchUp_ = std::move(conversationId); }

  struct Seen {
    QByteArray method;
    QString path;
    QUrlQuery query;
    Json body;
  };
  // What the app asked, in order.
  QList<Seen> requests() const { return seen_; }
  QList<Seen> requestsTo(const QByteArray& method, const QString& path) const;
  QStringList followed() const { return followed_; }
  QString status() const;

  struct Answer {
    int status = 200;
    Json body;
    QByteArray bytes;
    QByteArray contentType;
  };
  Answer handle(const QByteArray& method, const QString& path, const QUrlQuery& query, const QByteArray& body);

private:
  void advance();
  Json linkJson() const;
  Json chatsPage(const QUrlQuery& query) const;
  Json chat(const Json& stored) const;
  QList<Json> followedChats() const;
  std::optional<Answer> actionFailure();
  QStringList paths() const;
  static Answer error(int status);

  bool notOffered_ = false;
  Json link_ = Json{{"status", "unlinked"}};
  QList<WaLinkStage> stages_;
  int stage_ = 0;
  std::optional<qint64> pairedAtMs_;
  std::optional<Duration> codeLifetime_ = Duration(std::chrono::minutes(2));
  Picked picked_ = Picked::present;
  std::optional<QByteArray> rawLink_;
  Duration linkDelay_{0};
  QList<Json> chats_;
  int pageSize_ = 3;
  bool syncing_ = false;
  bool syncFailing_ = false;
  std::optional<int> chatFailure_;
  int chatFailures_ = 0;
  QStringList followed_;
  std::optional<int> keepAtMost_;
  std::optional<int> actionFailure_;
  int actionFailures_ = 0;
  QList<Json> newChats_;
  QMap<QString, Answer> avatars_;
  QString catchUp_;
  QList<Seen> seen_;
  int codes_ = 0;
};

}  // namespace vemba
