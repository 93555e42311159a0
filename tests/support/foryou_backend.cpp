/*
 * Serves the For You routes on a FakeBackend. The deck route is a live handler, so decks and
 * delays set later apply to the next fetch, while action, dismissal and invite replies are values
 * registered per path. That handler captures `this`, so the object must outlive the deck requests
 * the backend serves.
 */
#include "support/foryou_backend.h"

#include <QUrl>

namespace vemba {
namespace {

// Encoding keeps an id within one path segment: "a/b" becomes "a%2Fb" and adds no level to the
// route.
QString segment(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

}  // namespace

ForYouBackend::ForYouBackend(FakeBackend& backend) : backend_(backend) {
  decks_.insert({}, Json{{"cards", Json::array()}});
  backend_.on("GET", QStringLiteral("/v1/foryou"), [this](const BackendRequest& request) {
    ++deckFetches_;
    QByteArray token = request.header("authorization");
    // Seven is the length of "Bearer " with its space: "Bearer t1" looks up the deck of "t1".
    if (token.startsWith("Bearer ")) token = token.mid(7);
    // A token without its own deck falls back to the default entry, which the constructor fills,
    // so there is a body to send from the start.
    const Json body = decks_.value(token, decks_.value({}));
    BackendReply reply = BackendReply::json(body);
    if (deckDelay_.count() > 0) reply.headDelay(deckDelay_);
    return reply;
  });
  setMeetingInvites(0);
}

void ForYouBackend::setDeck(const Json& body, const QByteArray& token) { decks_.insert(token, body); }

void ForYouBackend::onAction(const QString& cardId, const QString& actionId, BackendReply reply) {
  backend_.on("POST", QStringLiteral("/v1/foryou/") + segment(cardId) + QStringLiteral("/actions/") + segment(actionId),
              std::move(reply));
}

void ForYouBackend::onDismiss(const QString& cardId, BackendReply reply) {
  backend_.on("POST", QStringLiteral("/v1/foryou/") + segment(cardId) + QStringLiteral("/dismiss"), std::move(reply));
}

void ForYouBackend::setMeetingInvites(int count) {
  backend_.on("GET", QStringLiteral("/v1/foryou/invites"), BackendReply::json(Json{{"meetings", count}}));
}

QByteArray ForYouBackend::event(const char* type, int seq) {
  return QByteArray::fromStdString(Json{{"seq", seq}, {"type", type}, {"data", Json::object()}}.dump());
}

Json ForYouBackend::card(const QString& id, const Json& extra) {
  Json c{{"id", id.toStdString()}, {"title", "Card " + id.toStdString()}};
  // Given members win over the defaults: a "title" in `extra` replaces the generated one.
  for (auto it = extra.begin(); it != extra.end(); ++it) c[it.key()] = it.value();
  return c;
}

Json ForYouBackend::deck(const QStringList& ids) {
  Json cards = Json::array();
  for (const QString& id : ids) cards.push_back(card(id));
  return Json{{"cards", cards}};
}

}  // namespace vemba
