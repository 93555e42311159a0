/*
 * Turns calls about the For You deck, pending sends and announcements into HTTP requests, and
 * their JSON replies into domain types. Ids are percent-encoded before they go into a path, and
 * replies of an unexpected shape mostly become an empty result. Failed requests reach the caller,
 * except where a method catches them itself. The coroutines take their arguments by value and copy
 * the client handle into a local first, so what runs after a wait uses its own frame and not the
 * API object.
 */
#include "features/foryou/data/foryou_api.h"

#include <QUrl>

#include "core/network/api_exception.h"
#include "core/utils/json_helpers.h"

namespace vemba {
namespace {

// Keeps an id within one path segment: "a/b" becomes "a%2Fb", so a slash in it can't change the
// route.
QString segment(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

}  // namespace

QString ForYouApi::cardPath(const QString& cardId) { return QStringLiteral("/v1/foryou/") + segment(cardId); }

QCoro::Task<ForYouDeckReply> ForYouApi::deckReply() const {
  auto api = api_;
  ApiClient::SendOptions options;
  HttpResponse response = co_await api->send(QByteArrayLiteral("GET"), QStringLiteral("/v1/foryou"), std::move(options));
  ForYouDeckReply reply;
  // UTF-8 JSON is read straight into the deck, with no Json of the whole reply in between.
  if (ApiClient::readsBytes(response)) {
    // The view points into response.body, so the body is moved out only after parsing has
    // finished. If parsing gives nothing, the body is still whole for the slower decoding below.
    if (auto deck = ForYouDeck::fromJsonText(std::string_view(response.body.constData(), size_t(response.body.size())))) {
      reply.deck = std::move(*deck);
      reply.text = std::move(response.body);
      co_return reply;
    }
  }
  // Set by decodeReply. When true, the raw bytes are kept as text and the decoded body is dropped,
  // so this path hands back one form and not both. The deck has to be built before the body is
  // cleared.
  bool asSent = false;
  reply.body = ApiClient::decodeReply(response, &asSent);
  reply.deck = ForYouDeck::fromJson(reply.body);
  if (asSent) {
    reply.text = std::move(response.body);
    reply.body = nullptr;
  }
  co_return reply;
}

QCoro::Task<std::optional<ForYouOutcome>> ForYouApi::act(QString cardId, QString actionId, bool without) const {
  auto api = api_;
  Json body = Json::object();
  // The key is sent only when true; otherwise the body is an empty object.
  if (without) body["without"] = true;
  const QString path = cardPath(cardId) + QStringLiteral("/actions/") + segment(actionId);
  Json reply = co_await api->postJson(path, std::move(body));
  co_return foryou::parseOutcome(reply);
}

// Reports a batch in one request. Ids "a" and "b" with read set give
// {"cardIds":["a","b"],"read":true}; without it the read key is left out. An empty list is still
// sent.
QCoro::Task<> ForYouApi::seen(QStringList cardIds, bool read) const {
  auto api = api_;
  Json ids = Json::array();
  for (const QString& id : cardIds) ids.push_back(id.toStdString());
  Json body = Json::object();
  body["cardIds"] = std::move(ids);
  if (read) body["read"] = true;
  co_await api->postJson(QStringLiteral("/v1/foryou/seen"), std::move(body));
}

QCoro::Task<> ForYouApi::dismiss(QString cardId) const {
  auto api = api_;
  co_await api->postJson(cardPath(cardId) + QStringLiteral("/dismiss"));
}

// Swallows every exception, so a caller can await it without a handler but can't tell whether the
// tap arrived.
QCoro::Task<> ForYouApi::tapPill(QString pillId) const {
  auto api = api_;
  try {
    co_await api->postJson(QStringLiteral("/v1/foryou/pills/") + segment(pillId) + QStringLiteral("/tap"));
  } catch (...) {
    // A lost tap only costs the server's ranking a hint.
  }
}

// Shared by drafts and invites. A 404 means there is no conversation to open and gives nullopt, as
// does a reply that is no object or an id that is blank after trimming. Any other API error is
// thrown on.
QCoro::Task<std::optional<QString>> ForYouApi::openConversation(QString path) const {
  auto api = api_;
  Json reply;
  try {
    reply = co_await api->postJson(path);
  } catch (const ApiException& error) {
    if (error.statusCode() == 404) co_return std::nullopt;
    throw;
  }
  if (!reply.is_object()) co_return std::nullopt;
  const QString id = readString(reply, "conversationId").trimmed();
  if (id.isEmpty()) co_return std::nullopt;
  co_return id;
}

// Not a coroutine itself: it passes on the task of openConversation, which owns its copy of the
// path.
QCoro::Task<std::optional<QString>> ForYouApi::openDrafts() const {
  return openConversation(QStringLiteral("/v1/foryou/drafts"));
}

QCoro::Task<std::optional<QString>> ForYouApi::openMeetingInvites() const {
  return openConversation(QStringLiteral("/v1/foryou/invites"));
}

QCoro::Task<int> ForYouApi::meetingInvites() const {
  auto api = api_;
  Json reply = co_await api->getJson(QStringLiteral("/v1/foryou/invites"));
  co_return reply.is_object() ? readInt(reply, "meetings") : 0;
}

QCoro::Task<bool> ForYouApi::refresh() const {
  auto api = api_;
  Json reply = co_await api->postJson(QStringLiteral("/v1/foryou/refresh"));
  co_return reply.is_object() && readBool(reply, "queued");
}

QString SendsApi::path(const QString& sendId) { return QStringLiteral("/v1/sends/") + segment(sendId); }

// Unwraps the "send" member that get and post both expect. A reply that is no object, or lacks the
// member, gives nullopt; the rest is up to PendingSend::parse.
std::optional<PendingSend> SendsApi::sendOf(const Json& reply) {
  if (!reply.is_object()) return std::nullopt;
  auto it = reply.find("send");
  return it == reply.end() ? std::nullopt : PendingSend::parse(*it);
}

QCoro::Task<std::optional<PendingSend>> SendsApi::get(QString sendId) const {
  auto api = api_;
  Json reply = co_await api->getJson(path(sendId));
  co_return sendOf(reply);
}

// Takes a finished path and does no encoding, so callers build it with path(), as stop, now and
// again do.
QCoro::Task<std::optional<PendingSend>> SendsApi::post(QString fullPath) const {
  auto api = api_;
  Json reply = co_await api->postJson(fullPath);
  co_return sendOf(reply);
}

QCoro::Task<std::optional<PendingSend>> SendsApi::stop(QString sendId) const {
  return post(path(sendId) + QStringLiteral("/stop"));
}
QCoro::Task<std::optional<PendingSend>> SendsApi::now(QString sendId) const {
  return post(path(sendId) + QStringLiteral("/now"));
}
QCoro::Task<std::optional<PendingSend>> SendsApi::again(QString sendId) const {
  return post(path(sendId) + QStringLiteral("/again"));
}

QCoro::Task<std::optional<Announcement>> AnnouncementApi::live() const {
  auto api = api_;
  Json reply = co_await api->getJson(QStringLiteral("/v1/announcement"));
  co_return Announcement::fromJson(reply);
}

// Unlike tapPill, this lets a failed request reach the caller.
QCoro::Task<> AnnouncementApi::tapped(QString id) const {
  auto api = api_;
  co_await api->postJson(QStringLiteral("/v1/announcement/") + segment(id) + QStringLiteral("/tapped"));
}

const Provider<std::shared_ptr<ForYouApi>> forYouApiProvider = Provider<std::shared_ptr<ForYouApi>>(
    "forYouApiProvider", [](Ref& ref) { return std::make_shared<ForYouApi>(ref.watch(apiClientProvider)); });

const Provider<std::shared_ptr<SendsApi>> sendsApiProvider = Provider<std::shared_ptr<SendsApi>>(
    "sendsApiProvider", [](Ref& ref) { return std::make_shared<SendsApi>(ref.watch(apiClientProvider)); });

const Provider<std::shared_ptr<AnnouncementApi>> announcementApiProvider = Provider<std::shared_ptr<AnnouncementApi>>(
    "announcementApiProvider",
    [](Ref& ref) { return std::make_shared<AnnouncementApi>(ref.watch(apiClientProvider)); });

}  // namespace vemba
