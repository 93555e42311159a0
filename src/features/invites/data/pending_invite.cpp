/*
 * Keeps an invitation code in the preference store as either pending or refused, and extracts such
 * a code from a join link. save and markRefused each write one key and remove the other, so once
 * either completes only one of the two is set. codeFromLink touches no storage and returns only
 * codes that pass valid; the writing methods do not check the code themselves.
 */
#include "features/invites/data/pending_invite.h"

#include <QRegularExpression>
#include <QStringList>

namespace vemba {

std::optional<QString> PendingInvite::pending(const std::shared_ptr<PreferenceStore>& store) {
  return store ? store->getString(pendingKey) : std::nullopt;
}

std::optional<QString> PendingInvite::refused(const std::shared_ptr<PreferenceStore>& store) {
  return store ? store->getString(refusedKey) : std::nullopt;
}

QCoro::Task<> PendingInvite::save(std::shared_ptr<PreferenceStore> store, QString code) {
  if (!store) co_return;
  co_await store->setString(pendingKey, code);
  co_await store->remove(refusedKey);
}

QCoro::Task<> PendingInvite::clear(std::shared_ptr<PreferenceStore> store) {
  if (!store) co_return;
  co_await store->remove(pendingKey);
  co_await store->remove(refusedKey);
}

QCoro::Task<> PendingInvite::markRefused(std::shared_ptr<PreferenceStore> store, QString code) {
  if (!store) co_return;
  // Removed first, so a failure between the two steps cannot leave the refused code still pending.
  co_await store->remove(pendingKey);
  co_await store->setString(refusedKey, code);
}

bool PendingInvite::valid(const QString& code) {
  // \z, not $: "$" also matches before a final line feed.
  static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z0-9_-]{4,16}\\z"));
  return pattern.match(code).hasMatch();
}

std::optional<QString> PendingInvite::codeFromLink(const QString& uri) {
  QString rest = uri.section(QLatin1Char('#'), 0, 0).section(QLatin1Char('?'), 0, 0);
  const qsizetype colon = rest.indexOf(QLatin1Char(':'));
  if (colon < 0 || rest.left(colon) != QLatin1String("vemba")) return std::nullopt;
  rest = rest.mid(colon + 1);
  QStringList segments;
  if (rest.startsWith(QLatin1String("//"))) {
    const qsizetype slash = rest.indexOf(QLatin1Char('/'), 2);
    QString authority = rest.mid(2, slash < 0 ? -1 : slash - 2);
    // Drops user info and port, so "me@join:80" becomes "join".
    authority = authority.section(QLatin1Char('@'), -1).section(QLatin1Char(':'), 0, 0);
    if (!authority.isEmpty()) segments.append(QUrl::fromPercentEncoding(authority.toUtf8()));
    rest = slash < 0 ? QString() : rest.mid(slash);
  }
  // Decoding comes after the split, so an encoded slash stays inside its segment, where valid
  // rejects it.
  for (const QString& segment : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts))
    segments.append(QUrl::fromPercentEncoding(segment.toUtf8()));
  if (segments.size() != 2 || segments[0] != QLatin1String("join") || !valid(segments[1])) return std::nullopt;
  return segments[1];
}

QCoro::Task<> PendingInvite::captureInstallReferrer(std::shared_ptr<PreferenceStore>) { co_return; }

}  // namespace vemba
