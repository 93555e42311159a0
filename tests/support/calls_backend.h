#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/container/container.h"

#include "core/utils/json.h"
#include "support/fake_backend.h"

namespace vemba {

// The calls part of a FakeBackend: the list (its "limit" recorded), one call by id, placing (with a
// scripted refusal), answering a running call (409 once it no longer waits), deleting a call or its
// recording (409 while it runs, 404 when gone), the recording's bytes, the chats of calls and the answers
// to their questions (POST "/v1/cards/<id>"). `update` moves a call on and gives the "call.updated"
// frame a live stream would carry (also pushed to any held-open stream).
class CallsBackend {
public:
  explicit CallsBackend(FakeBackend& backend);

  // What a container needs to talk to this back-end as the signed-in user "u1": its address, a token, an
  // in-memory preference store and analytics that only record.
  std::vector<Override> overrides() const;

  // A call record: the id and the members given over a finished outbound call's defaults.
  static Json call(const QString& id, const Json& extra = Json::object());
  // A chat of kind "call" for the call, `needsYou` waiting.
  static Json chat(const QString& id, const QString& callId, int needsYou, const QString& title = QStringLiteral("Dr. Rao"));

  // Adds or replaces a call by its id; the list is newest first by "startedAt".
  void setCall(const Json& call);
  void setChats(const Json& chats);
  void setRecording(const QString& id, QByteArray bytes, QByteArray type = "audio/mpeg");
  // The next placing answers with this error (code may be empty); none again after `clearRefusal`.
  void refusePlacing(int status, const QString& code);
  void clearRefusal() { refusal_.reset(); }
  // The inbound line's set-up GET "/v1/calls/inbound/number" answers (none: 404). A PUT saves its "phone"
  // into it and answers it back, or fails with `refuseNumber`'s status until `clearNumberRefusal`.
  void setInbound(std::optional<Json> setup) { inbound_ = std::move(setup); }
  std::optional<Json> inbound() const { return inbound_; }
  void refuseNumber(int status) { numberRefusal_ = status; }
  void clearNumberRefusal() { numberRefusal_.reset(); }
  // The bodies of the PUTs, in order.
  QList<Json> savedNumbers() const { return savedNumbers_; }
  // Every reply of the list waits this long first.
  void delayList(BackendReply::Duration delay) { listDelay_ = delay; }

  // Changes the call's members, then gives the frame that announces it.
  QByteArray update(const QString& id, const Json& changes);
  Json record(const QString& id) const { return calls_.value(id); }

  QStringList listLimits() const { return limits_; }
  QList<Json> placed() const { return placed_; }
  // {"id", "text"} of each answer said on a call.
  QList<Json> answers() const { return answers_; }
  // {"id", and the body} of each POST "/v1/cards/<id>".
  QList<Json> resolved() const { return resolved_; }
  int recordingFetches() const { return recordingFetches_; }

private:
  BackendReply onCall(const BackendRequest& request);
  Json list() const;

  FakeBackend& backend_;
  QMap<QString, Json> calls_;
  QMap<QString, QPair<QByteArray, QByteArray>> recordings_;
  Json chats_ = Json::array();
  std::optional<QPair<int, QString>> refusal_;
  std::optional<Json> inbound_;
  std::optional<int> numberRefusal_;
  QList<Json> savedNumbers_;
  BackendReply::Duration listDelay_{0};
  QStringList limits_;
  QList<Json> placed_;
  QList<Json> answers_;
  QList<Json> resolved_;
  int recordingFetches_ = 0;
  int placedCount_ = 0;
  int seq_ = 0;
};

}  // namespace vemba
