/*
 * Each user's deck is stored as one text entry, an object holding the owner's uid and the server's
 * body, next to a separate list of card ids removed on this machine. Writing a deck replaces the
 * entry and then drops that list. Reading decodes the entry, checks its owner and filters out what
 * was retired or has run out since, so the stored text itself is not edited between writes.
 */
#include "features/foryou/data/foryou_cache.h"

#include <QStringList>

#include <algorithm>

#include "core/async/clock.h"
#include "core/network/event_data_node.h"
#include "core/network/json_dom.h"
#include "features/foryou/domain/foryou_json.h"

namespace vemba {

namespace {

// The deck kept for `uid` in the cache's object; none when the object is another user's or not one.
std::optional<ForYouDeck> keptDeck(const foryou_json::Node& kept, const QString& uid) {
  if (!kept.isObject()) return std::nullopt;
  const foryou_json::Node owner = kept.at("uid");
  // The owner is checked inside the object as well as through the key, so an entry that carries
  // another uid reads as nothing kept.
  if (!owner.isString() || foryou_json::stringText(owner) != uid) return std::nullopt;
  return ForYouDeck::read(kept.at("deck"));
}

}  // namespace

std::optional<ForYouDeck> ForYouCache::read(const QString& uid) const {
  if (!store_) return std::nullopt;
  const std::optional<QString> text = store_->getString(deckKey(uid));
  if (!text) return std::nullopt;
  // Read from simdjson's document where it takes the text, as a refresh reads a reply.
  const QByteArray bytes = text->toUtf8();
  // This view borrows from bytes, which has to stay alive until both decoding attempts below are
  // over.
  const std::string_view utf8(bytes.constData(), size_t(bytes.size()));
  std::optional<ForYouDeck> found;
  const bool read =
      readDom(utf8, [&](const simdjson::dom::element& root) { found = keptDeck(foryou_json::Node(root), uid); });
  // A false result means simdjson did not take the text, so it is decoded again as Json and read
  // by the same keptDeck rules.
  if (!read) {
    const Json kept = decodeJson(utf8);
    found = keptDeck(foryou_json::Node(kept), uid);
  }
  if (!found) return std::nullopt;
  ForYouDeck deck = std::move(*found);
  const QDateTime now = Clock::current().now();
  const QSet<QString> gone = retired(uid);
  deck.cards.removeIf([&](const ForYouCard& card) {
    // A card that expires exactly now is already gone, and one without an expiry stays until it is
    // retired or replaced.
    return gone.contains(card.id) || (card.expiresAt && !(*card.expiresAt > now));
  });
  if (deck.pills) deck.pills->removeIf([&](const HomePill& pill) { return !pill.isLiveAt(now); });
  // The flag told of the server's state when the body was stored, so it is not carried over into a
  // kept copy.
  deck.refreshing = false;
  return deck;
}

QCoro::Task<> ForYouCache::write(QString uid, Json body) const {
  // The coroutine holds its own reference to the store, because the cache object may be gone when
  // a co_await resumes. The code after that uses no members, only static key functions.
  auto store = store_;
  if (!store) co_return;
  Json kept = Json::object();
  kept["uid"] = uid.toStdString();
  kept["deck"] = std::move(body);
  // The replace handler puts a substitute character where a string is not valid UTF-8; the default
  // handler would throw.
  co_await store->setString(deckKey(uid), QString::fromStdString(kept.dump(-1, ' ', false, Json::error_handler_t::replace)));
  // This comes after the deck is stored, so a setString that throws leaves the retired ids in
  // force over the old deck.
  co_await store->remove(retiredKey(uid));
}

QCoro::Task<> ForYouCache::writeText(QString uid, QByteArray body) const {
  auto store = store_;
  if (!store) co_return;
  // The same object write() keeps, put together around the server's own text.
  const Json owner = uid.toStdString();
  // The body is pasted in unparsed, so it must be valid JSON on its own. Uid u1 with body
  // {"cards":[]} gives {"deck":{"cards":[]},"uid":"u1"}.
  QByteArray kept = QByteArrayLiteral("{\"deck\":");
  kept.reserve(body.size() + 64);
  // A byte order mark may open a reply; inside the kept object it would make it unreadable.
  kept += body.startsWith("\xEF\xBB\xBF") ? QByteArrayView(body).sliced(3) : QByteArrayView(body);
  kept += QByteArrayLiteral(",\"uid\":");
  // Dumping the uid as a Json string adds the quotes and escapes any character that would break
  // the object.
  kept += QByteArray::fromStdString(owner.dump());
  kept += '}';
  co_await store->setString(deckKey(uid), QString::fromUtf8(kept));
  co_await store->remove(retiredKey(uid));
}

QSet<QString> ForYouCache::retired(const QString& uid) const {
  if (!store_) return {};
  const QStringList ids = store_->getStringList(retiredKey(uid)).value_or(QStringList());
  return QSet<QString>(ids.begin(), ids.end());
}

QCoro::Task<> ForYouCache::setRetired(QString uid, QSet<QString> ids) const {
  auto store = store_;
  if (!store) co_return;
  QStringList list(ids.begin(), ids.end());
  // A QSet has no fixed order; sorting makes equal sets give the same stored list.
  list.sort();
  co_await store->setStringList(retiredKey(uid), list);
}

QCoro::Task<> ForYouCache::retire(QString uid, QString cardId) const {
  QSet<QString> ids = retired(uid);
  ids.insert(cardId);
  co_await setRetired(uid, ids);
}

QCoro::Task<> ForYouCache::unretire(QString uid, QString cardId) const {
  QSet<QString> ids = retired(uid);
  ids.remove(cardId);
  co_await setRetired(uid, ids);
}

QCoro::Task<> ForYouCache::clear() const {
  auto store = store_;
  if (!store) co_return;
  // Matching by prefix reaches the deck and retired entries of users who are not signed in now.
  for (const QString& key : store->keys())
    if (key.startsWith(prefix)) co_await store->remove(key);
}

const Provider<std::shared_ptr<ForYouCache>> forYouCacheProvider = Provider<std::shared_ptr<ForYouCache>>(
    "forYouCacheProvider",
    [](Ref& ref) { return std::make_shared<ForYouCache>(ref.watch(sharedPreferencesProvider)); });

}  // namespace vemba
