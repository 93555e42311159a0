/*
 * Pulls the http and https links out of free text and gives each a short label for display.
 */
#include "features/conversations/domain/conversation_labels.h"

#include <QRegularExpression>
#include <QSet>

namespace vemba {

QList<QUrl> linksIn(const QString& text) {
  static const QRegularExpression link(QStringLiteral("https?://[^\\s<>()\\[\\]\"'`]+"),
                                       QRegularExpression::CaseInsensitiveOption);
  static const QString trailing = QStringLiteral(".,;:!?*_");
  QList<QUrl> links;
  QSet<QString> seen;
  for (auto it = link.globalMatch(text); it.hasNext();) {
    QString found = it.next().captured(0);
    while (!found.isEmpty() && trailing.contains(found.back())) found.chop(1);
    const QUrl url(found, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || seen.contains(found)) continue;
    seen.insert(found);
    links.append(url);
  }
  return links;
}

QString linkLabel(const QUrl& url) {
  QString host = url.host();
  if (host.startsWith(QStringLiteral("www."))) host.remove(0, 4);
  return host;
}

}  // namespace vemba
