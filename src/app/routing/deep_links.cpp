/*
 * Maps a vemba: link to an in-app path. The link is cut into decoded segments, the first one
 * chooses the screen, and later ones count only where they have the expected number and form. An
 * unsuitable detail usually falls back to its list screen instead of failing. Ids are checked
 * before they go into a path.
 */
#include "app/routing/deep_links.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include "core/navigation/app_routes.h"

namespace vemba {
namespace {

// Accepts 1 to 64 ASCII letters, digits, "_" or "-". The \z matters: "$" would also match before a
// final line break.
bool validId(const QString& id) {
  static const QRegularExpression rule(QStringLiteral("^[A-Za-z0-9_-]{1,64}\\z"));
  return rule.match(id).hasMatch();
}

// Host and path alike: vemba://c/abc, vemba:c/abc and vemba:///c/abc all give c, abc.
QStringList segmentsOf(const QUrl& uri) {
  QStringList segs;
  const QString host = uri.host(QUrl::FullyDecoded);
  if (!host.isEmpty()) segs.append(host);
  // Splits before decoding, so an encoded slash stays inside its segment: c/a%2Fb gives c and
  // "a/b", which validId() then refuses.
  for (const QString& s : uri.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts))
    segs.append(QUrl::fromPercentEncoding(s.toUtf8()));
  return segs;
}

}  // namespace

std::optional<QString> knownDeepLinkLocation(const QUrl& uri) {
  if (uri.scheme().toLower() != QStringLiteral("vemba")) return std::nullopt;
  const QStringList s = segmentsOf(uri);
  if (s.isEmpty()) return QStringLiteral("/");
  const QString& first = s[0];
  const qsizetype n = s.size();
  // Tests the length first, so s[i] is never read past the end.
  auto idAt = [&](int i) { return n > i && validId(s[i]); };

  if (first == u"apps") {
    if (n == 3 && s[1] == u"whatsapp" && s[2] == u"chats") return QStringLiteral("/apps/whatsapp/chats");
    if (n == 2 && idAt(1)) return AppRoutes::app(s[1]);
    return QStringLiteral("/apps");
  }
  if (first == u"settings") return QStringLiteral("/memory");
  static const QStringList plain = {QStringLiteral("chats"), QStringLiteral("memory"),    QStringLiteral("routines"),
                                    QStringLiteral("rules"), QStringLiteral("passwords"), QStringLiteral("sign-ins")};
  if (plain.contains(first)) return u'/' + first;
  if (first == u"intents") {
    // Must precede the id test, because "new" is also a valid id.
    if (n == 2 && s[1] == u"new") return QStringLiteral("/intents/new");
    if (n == 2 && idAt(1)) return AppRoutes::intent(s[1]);
    return QStringLiteral("/intents");
  }
  // Must precede the plain "me" and "inputs" cases, which ignore further segments.
  if ((first == u"me" || first == u"inputs") && n == 3 && s[1] == u"world" && idAt(2))
    return AppRoutes::worldArea(s[2]);
  if (first == u"me") return QStringLiteral("/inputs");
  if (first == u"day-map") return QStringLiteral("/day-map");
  if (first == u"discover") {
    const QUrlQuery query(uri);
    if (query.hasQueryItem(QStringLiteral("idea"))) {
      // Decoded first, so the check sees the text that is passed on.
      const QString idea = query.queryItemValue(QStringLiteral("idea"), QUrl::FullyDecoded);
      if (validId(idea)) return AppRoutes::discoverIdea(idea);
    }
    return QStringLiteral("/discover");
  }
  if (first == u"feed") {
    if (n == 2 && idAt(1)) return AppRoutes::feedCard(s[1]);
    return QStringLiteral("/feed");
  }
  if (first == u"connectors") return QStringLiteral("/connectors");
  if (first == u"calls") {
    if (n == 2 && s[1] == u"settings") return QStringLiteral("/calls/settings");
    if (n == 2 && idAt(1)) return AppRoutes::call(s[1]);
    return QStringLiteral("/calls");
  }
  if (first == u"places") return QStringLiteral("/places");
  if (first == u"connections") {
    if (n == 2 && s[1] == u"new") return QStringLiteral("/connections/new");
    if (n == 2 && idAt(1)) return AppRoutes::connection(s[1]);
    return QStringLiteral("/connections");
  }
  if (first == u"wallet") return QStringLiteral("/wallet");
  if (first == u"inputs") return QStringLiteral("/inputs");
  if (first == u"invite") return QStringLiteral("/invite");
  if (first == u"join") return QStringLiteral("/");
  if (first == u"notifications") return QStringLiteral("/notifications");
  if (first == u"c" && n == 2 && idAt(1)) return AppRoutes::thread(s[1]);
  if (first == u"browser" && n == 2 && idAt(1)) return AppRoutes::browser(s[1]);
  return std::nullopt;
}

std::optional<QString> deepLinkLocation(const QUrl& uri) {
  // Checked here too, because an empty result below could also mean an unknown screen.
  if (uri.scheme().toLower() != QStringLiteral("vemba")) return std::nullopt;
  return knownDeepLinkLocation(uri).value_or(QStringLiteral("/"));
}

}  // namespace vemba
