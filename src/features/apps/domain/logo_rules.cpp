/*
 * Decides whether an address may be fetched as a logo, whether the bytes are SVG, and which letter
 * stands in for a missing picture.
 */
#include "features/apps/domain/logo_rules.h"

#include <QTextBoundaryFinder>
#include <QUrl>

namespace vemba {

bool looksLikeSvg(const std::optional<QString>& contentType, const QByteArray& bytes) {
  if (contentType && contentType->contains(u"svg", Qt::CaseInsensitive)) return true;
  // Leading white space and letter case don't matter. An XML prolog counts only if the svg tag
  // also starts within these bytes.
  const QString head = QString::fromUtf8(bytes.left(256)).trimmed().toLower();
  if (head.startsWith(u"<svg")) return true;
  if (head.startsWith(u"<?xml")) return head.contains(u"<svg");
  return false;
}

QString logoLetter(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("?");
  // Cuts at a grapheme boundary, so a letter with a combining accent or a surrogate pair stays
  // whole.
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
  const qsizetype end = graphemes.toNextBoundary();
  return trimmed.left(end > 0 ? end : 1).toUpper();
}

bool logoAddressOk(const QString& address) {
  // StrictMode rejects malformed addresses instead of repairing them.
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == u"https" || scheme == u"http";
}

}  // namespace vemba
