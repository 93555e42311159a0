/*
 * Plays both halves of a sign-in with an authorization code and PKCE: the first route remembers
 * the code challenge and redirects with a code, the second trades the code for tokens if the
 * verifier hashes to that challenge. One challenge is held at a time, so a newer authorization
 * replaces an unfinished one. Both handlers capture `this`, so the object must outlive the
 * requests served.
 */
#include "support/google_stand_in.h"

#include <QCryptographicHash>
#include <QUrl>
#include <QUrlQuery>

#include "support/auth_emulator.h"

namespace vemba {
namespace {

constexpr const char* kStandInCode = "stand-in-code";

}  // namespace

GoogleStandIn::GoogleStandIn(FakeBackend& backend, Account account) : account_(std::move(account)) {
  backend.on("GET", QStringLiteral("/oauth/auth"), [this](const BackendRequest& r) {
    challenge_ = r.query.queryItemValue(QStringLiteral("code_challenge"), QUrl::FullyDecoded);
    QUrl back(r.query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    // The host is compared as text, so "localhost" gets the 400 as well.
    if (!back.isValid() || back.host() != QStringLiteral("127.0.0.1"))
      return BackendReply::text(400, "redirect_uri must be this machine's loopback");
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("code"), QString::fromLatin1(kStandInCode));
    // The state goes back as it came, so the app can match the redirect to its own request.
    query.addQueryItem(QStringLiteral("state"), r.query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
    // This replaces any query the redirect URI already had; its port and path stay.
    back.setQuery(query);
    return BackendReply::status(302).header("Location", back.toEncoded());
  });
  backend.on("POST", QStringLiteral("/oauth/token"), [this](const BackendRequest& r) {
    const QUrlQuery form(QString::fromUtf8(r.body));
    const QByteArray verifier = form.queryItemValue(QStringLiteral("code_verifier")).toUtf8();
    // The hash must be in unpadded, URL-safe base64, since it is compared with the stored
    // challenge character by character.
    const QString challenge =
        QString::fromLatin1(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    if (form.queryItemValue(QStringLiteral("code")) != QString::fromLatin1(kStandInCode) || challenge.isEmpty() ||
        challenge != challenge_) {
      ++refusals_;
      return BackendReply::json({{"error", "invalid_grant"}}, 400);
    }
    // Once emptied, the stored challenge matches no verifier, as a SHA-256 hash encodes to 43
    // characters; a repeated code is refused until the next authorization.
    challenge_.clear();  // a code is good once
    return BackendReply::json(
        {{"id_token", AuthEmulator::googleIdToken(account_.sub, account_.email, account_.name).toStdString()},
         {"access_token", "stand-in-access"},
         {"token_type", "Bearer"},
         {"expires_in", 3600}});
  });
}

// Skips the seven characters of "Bearer " and reads the second dot-separated part, the token's
// claims.
QString uidOf(const BackendRequest& request) {
  const QList<QByteArray> parts = request.header("Authorization").mid(7).split('.');
  if (parts.size() < 2) return {};
  // With exceptions turned off, a bad payload parses to a discarded value, which is not an object
  // and so ends as an empty id.
  const Json claims =
      Json::parse(QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding).toStdString(), nullptr, false);
  return claims.is_object() ? QString::fromStdString(claims.value("user_id", std::string())) : QString();
}

}  // namespace vemba
