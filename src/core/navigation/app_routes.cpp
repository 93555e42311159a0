/*
 * Builds the app's in-app route strings from ids and free text, and tells from a route's prefix
 * whether it leads with back. Values pass through one of two encoders, chosen by whether they land
 * in a path segment or after a question mark.
 */
#include "core/navigation/app_routes.h"

#include <QUrl>

namespace vemba {

// A slash in the value is escaped too, so an id stays one segment: "a/b c" gives "a%2Fb%20c".
QString AppRoutes::pathComponent(const QString& value) {
  return QString::fromLatin1(QUrl::toPercentEncoding(value, "!~*'()"));
}

QString AppRoutes::queryComponent(const QString& value) {
  QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(value));
  // Must follow the encoding: a plus in the value is already %2B by now, so "a b+c" ends as
  // "a+b%2Bc" and the two stay distinct.
  encoded.replace(QStringLiteral("%20"), QStringLiteral("+"));
  return encoded;
}

QString AppRoutes::thread(const QString& conversationId, bool atStart) {
  return QStringLiteral("/c/") + pathComponent(conversationId) + (atStart ? QStringLiteral("?at=start") : QString());
}
QString AppRoutes::browser(const QString& id) {
  return QStringLiteral("/c/") + pathComponent(id) + QStringLiteral("/browser");
}
QString AppRoutes::intent(const QString& id) { return QStringLiteral("/intents/") + pathComponent(id); }
QString AppRoutes::intentBrowser(const QString& id) { return intent(id) + QStringLiteral("/browser"); }
QString AppRoutes::newIntentWith(const QString& outcome) {
  return QStringLiteral("/intents/new?outcome=") + queryComponent(outcome);
}
QString AppRoutes::app(const QString& slug) { return QStringLiteral("/apps/") + pathComponent(slug); }
QString AppRoutes::connection(const QString& id) { return QStringLiteral("/connections/") + pathComponent(id); }
QString AppRoutes::editConnection(const QString& id) { return connection(id) + QStringLiteral("/edit"); }
QString AppRoutes::call(const QString& id) { return QStringLiteral("/calls/") + pathComponent(id); }
QString AppRoutes::feedCard(const QString& id) { return QStringLiteral("/feed?card=") + queryComponent(id); }
QString AppRoutes::discoverIdea(const QString& id) { return QStringLiteral("/discover?idea=") + queryComponent(id); }
QString AppRoutes::worldArea(const QString& id) { return QStringLiteral("/inputs/world/") + pathComponent(id); }

// The prefixes end in a slash, so "/apps/x" matches but "/apps" does not; "/c/x/browser" matches
// as well.
bool AppRoutes::leadsWithBack(const QString& path) {
  return path.startsWith(QStringLiteral("/apps/")) || path.startsWith(QStringLiteral("/inputs/world/")) ||
         path.startsWith(QStringLiteral("/c/"));
}

}  // namespace vemba
