/*
 * Turns each call action into one request to the server and the JSON reply into domain objects.
 * Methods that name a call build their path with pathOf before sending, so an unusable id fails
 * without a request. These are coroutines that may still be waiting when the CallsApi itself is
 * gone: arguments are therefore taken by value, and nothing is read from the object after a
 * co_await.
 */
#include "features/calls/data/calls_api.h"

#include <QUrl>

#include "core/network/api_exception.h"
#include "core/network/api_providers.h"
#include "core/utils/json_helpers.h"

namespace vemba {

namespace {

PhoneCall callOf(const Json& reply) { return PhoneCall::fromJson(reply); }

}  // namespace

QString CallsApi::pathOf(const QString& id) {
  // Percent-encoding leaves dots alone, and the address would resolve "." and "..": such an id names
  // another path of the API, not a call.
  if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
    throw ApiException(QStringLiteral("That call isn't there."), 404);
  // Encoding keeps an id with a slash in one segment: "a/b" becomes "a%2Fb". The result is plain
  // ASCII, so reading it as Latin-1 loses nothing.
  return QStringLiteral("/v1/calls/") + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QCoro::Task<QList<PhoneCall>> CallsApi::list() const {
  // A copy of the pointer in the coroutine's own frame keeps the client alive until the reply is
  // in, even if this object is destroyed meanwhile. The other methods do the same.
  std::shared_ptr<ApiClient> api = api_;
  ApiQuery query{{QStringLiteral("limit"), QString::number(kListLimit)}};
  const Json reply = co_await api->getJson(QStringLiteral("/v1/calls"), std::move(query));
  QList<PhoneCall> calls;
  for (const Json& item : itemsOf(reply)) calls.append(PhoneCall::fromJson(item));
  co_return calls;
}

QCoro::Task<PhoneCall> CallsApi::get(QString id) const {
  std::shared_ptr<ApiClient> api = api_;
  // pathOf may throw here, inside the coroutine, so the error reaches whoever awaits the task,
  // just as a failed request does.
  const QString path = pathOf(id);
  co_return callOf(co_await api->getJson(path));
}

QCoro::Task<PhoneCall> CallsApi::place(QString caller, CallLanguage language, QString note, QString to) const {
  std::shared_ptr<ApiClient> api = api_;
  Json body = Json::object();
  // toStdString gives UTF-8, so names and notes in any script go through unchanged.
  body["to"] = to.toStdString();
  body["caller"] = caller.toStdString();
  if (const QString trimmed = note.trimmed(); !trimmed.isEmpty()) body["note"] = trimmed.toStdString();
  if (language != CallLanguage::english) body["language"] = CallLanguages::code(language).toStdString();
  co_return callOf(co_await api->postJson(QStringLiteral("/v1/calls"), std::move(body)));
}

QCoro::Task<PhoneCall> CallsApi::answer(QString id, QString text) const {
  std::shared_ptr<ApiClient> api = api_;
  const QString path = pathOf(id) + QStringLiteral("/answer");
  Json body = Json::object();
  body["text"] = text.toStdString();
  co_return callOf(co_await api->postJson(path, std::move(body)));
}

QCoro::Task<PhoneCall> CallsApi::delete_(QString id) const {
  std::shared_ptr<ApiClient> api = api_;
  const QString path = pathOf(id);
  // The reply to a delete is read as a call too, so the caller gets the record as the server now
  // describes it.
  co_return callOf(co_await api->deleteJson(path));
}

QCoro::Task<PhoneCall> CallsApi::deleteRecording(QString id) const {
  std::shared_ptr<ApiClient> api = api_;
  const QString path = pathOf(id) + QStringLiteral("/recording");
  co_return callOf(co_await api->deleteJson(path));
}

QCoro::Task<QByteArray> CallsApi::recording(QString id) const {
  std::shared_ptr<ApiClient> api = api_;
  const QString path = pathOf(id) + QStringLiteral("/recording");
  co_return co_await api->getBytes(path);
}

QCoro::Task<ForwardSetup> CallsApi::forwardSetup(AbortSignal abort) const {
  // withAbort's client is held by value in the coroutine's frame, so it lasts through the request
  // without the shared pointer the other methods copy.
  const ApiClient api = api_->withAbort(std::move(abort));
  const Json reply = co_await api.getJson(QStringLiteral("/v1/calls/inbound/number"));
  co_return ForwardSetup::fromJson(asJson(reply));
}

QCoro::Task<QString> CallsApi::setForwardNumber(QString phone) const {
  std::shared_ptr<ApiClient> api = api_;
  Json body = Json::object();
  body["phone"] = phone.toStdString();
  const Json reply = co_await api->putJson(QStringLiteral("/v1/calls/inbound/number"), std::move(body));
  // A reply that is no JSON object, such as null, has no key to read and gives the empty string.
  co_return reply.is_object() ? readString(reply, "phone") : QString();
}

// A new API client makes a new CallsApi; requests already running finish on the client they
// copied.
const Provider<std::shared_ptr<CallsApi>> callsApiProvider = Provider<std::shared_ptr<CallsApi>>(
    "callsApiProvider", [](Ref& ref) { return std::make_shared<CallsApi>(ref.watch(apiClientProvider)); });

}  // namespace vemba
