#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/async/abort.h"
#include "core/network/api_client.h"
#include "features/calls/domain/forward_setup.h"
#include "features/calls/domain/phone_call.h"

namespace vemba {

// The back-end's calls endpoints ("/v1/calls"). Holds the API client and nothing else; every failure is
// the client's ApiException or NetworkException, passed on as it is. Neither POST is repeated after a
// failure mid-request: a call placed or an answer said twice is worse than one that failed.
class CallsApi {
public:
  static constexpr int kListLimit = 50;

  explicit CallsApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

  // "/v1/calls/" and the id percent-encoded as one segment. An id the address would resolve away ("",
  // ".", "..") names no call: it fails as a missing call would.
  static QString pathOf(const QString& id);

  // The newest calls in the server's order (at most kListLimit); a reply without an "items" list is none.
  QCoro::Task<QList<PhoneCall>> list() const;
  QCoro::Task<PhoneCall> get(QString id) const;
  // "to", "caller", then "note" (trimmed, only when not blank) and "language" (only when not English).
  QCoro::Task<PhoneCall> place(QString caller, CallLanguage language, QString note, QString to) const;
  // What the assistant says on the running call.
  QCoro::Task<PhoneCall> answer(QString id, QString text) const;
  QCoro::Task<PhoneCall> delete_(QString id) const;
  // The call without its recording.
  QCoro::Task<PhoneCall> deleteRecording(QString id) const;
  // The recording's bytes, whatever their type.
  QCoro::Task<QByteArray> recording(QString id) const;

  // The inbound line's set-up (GET "/v1/calls/inbound/number").
  QCoro::Task<ForwardSetup> forwardSetup(AbortSignal abort = {}) const;
  // Saves the user's own number; answers the number the server kept ("" when it names none).
  QCoro::Task<QString> setForwardNumber(QString phone) const;

private:
  std::shared_ptr<ApiClient> api_;
};

extern const Provider<std::shared_ptr<CallsApi>> callsApiProvider;

}  // namespace vemba
