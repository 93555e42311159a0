#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

#include "core/utils/json.h"

namespace vemba {

class FakeBackend;
class FakeHttpClient;

// The settings part of a back-end, served on a FakeBackend (real loopback transport) or a FakeHttpClient:
// the five user lists under "/v1/memories", "/v1/routines" (with ".../run"), "/v1/rules", "/v1/passwords"
// and "/v1/browser/sessions", each list per user (the user a bearer "token-<uid>" names, else "u1").
// New records get ids "m1", "r2", ... and the current clock's time. Passwords are kept apart from their
// records, which never carry them. Every request is recorded with its body as sent (key order kept).
class SettingsBackend {
public:
  enum class List { memories, routines, rules, passwords, sessions };

  // What one request gets instead of the normal answer.
  struct Fault {
    static Fault status(int status, QString message = QStringLiteral("Scripted failure."));
    // The connection drops before any answer.
    static Fault drop();
    // The normal answer, this much later.
    static Fault delay(std::chrono::milliseconds delay);
    // This body with 200, whatever the request was.
    static Fault reply(Json body);

    std::optional<int> status_;
    QString message_;
    bool drop_ = false;
    std::chrono::milliseconds delay_{0};
    std::optional<Json> body_;
  };

  struct Received {
    QByteArray method;
    QString path;  // as written, percent-encoding kept
    QByteArray body;
    Json json() const;
  };

  void serveOn(FakeBackend& backend);
  void serveOn(FakeHttpClient& http);

  // Adds a record (any JSON, also a non-object) at the end of a user's list; an object without an id
  // gets one. Returns the id.
  QString seed(List list, Json record, const QString& user = QStringLiteral("u1"));
  // The whole GET reply of a list, in place of {"items": ...} (a non-object, say).
  void replyToList(List list, Json body) { listReplies_.insert(int(list), std::move(body)); }
  // The "enabled" member of GET /v1/browser/sessions: true, false, null, or left out (nothing).
  void setSessionsEnabled(std::optional<Json> enabled) { sessionsEnabled_ = std::move(enabled); }
  // What POST /v1/routines/<id>/run answers (by default {"conversationId": "conv-<id>", "queued": true}).
  void setRunReply(Json reply) { runReply_ = std::move(reply); }
  // The next `times` requests to that method and path (no query; "*" at the end takes a prefix) get the
  // fault; `times` < 0 is every one.
  void fault(const QByteArray& method, const QString& path, Fault fault, int times = -1);
  void clearFaults() { faults_.clear(); }

  QList<Json> items(List list, const QString& user = QStringLiteral("u1")) const;
  // The password last saved for a record, as the server took it.
  std::optional<QString> password(const QString& id) const;
  const QList<Received>& received() const { return received_; }
  QList<Received> receivedTo(const QByteArray& method, const QString& path) const;

  struct Answer {
    int status = 200;
    Json body;
    std::optional<Fault> fault;
  };
  Answer handle(const QByteArray& method, const QString& encodedPath, const QByteArray& authorization,
                const QByteArray& body);

private:
  struct Scripted {
    QByteArray method;
    QString path;
    Fault fault;
    int times = -1;
  };
  struct Plain {
    int status = 200;
    Json body;
  };
  std::optional<Fault> takeFault(const QByteArray& method, const QString& path);
  Plain answer(const QByteArray& method, const QStringList& segments, const QString& user, const Json& body);
  Json created(List list, const Json& body);
  QString freshId(List list);
  static QString collection(List list);

  QHash<QString, QHash<int, QList<Json>>> lists_;  // user -> list -> records
  QHash<int, Json> listReplies_;
  QHash<QString, QString> passwords_;
  std::optional<Json> sessionsEnabled_ = Json(true);
  std::optional<Json> runReply_;
  QList<Scripted> faults_;
  QList<Received> received_;
  int next_ = 0;
};

}  // namespace vemba
