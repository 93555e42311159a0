#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "core/utils/json.h"

namespace vemba {

// The largest attachment the reader downloads (20 MiB); a larger one shows "too large".
inline constexpr qint64 kMailFileMostBytes = 20'971'520;

// One attachment of an email.
struct MailFile {
  QString id;
  QString name;
  std::optional<QString> mime;
  std::optional<qint64> size;

  static MailFile fromJson(const Json& json);
  bool tooLarge() const { return size && *size > kMailFileMostBytes; }
};

// One email as the server describes it. Read leniently: no field is required, a missing text is "".
struct MailView {
  QString id;
  QString threadId;
  QString mailbox;
  QString from;
  QString to;
  QString cc;
  QString subject;
  QString html;
  std::optional<QDateTime> at;
  int remoteImages = 0;
  bool tooLarge = false;
  QList<MailFile> files;

  static MailView fromJson(const Json& json);
  QString senderName() const;
  QString senderAddress() const;
  // Other emails of its thread came before it.
  bool hasEarlier() const { return !threadId.isEmpty() && threadId != id; }
};

// The reply to opening an email. Each one read is a new object: the thread is asked for by it.
struct MailOpened {
  std::shared_ptr<const MailView> mail;
  // The reply must be an object whose "mail" is an object (FormatError otherwise).
  static MailOpened fromJson(const Json& json);
};

// The display name of a sender as the header writes it ("Ann Lee" <ann@x.org>, or a bare address).
QString nameOf(const QString& from);
// The address in the trailing angle brackets, else the trimmed text when it holds "@", else "".
QString senderAddress(const QString& from);
// The trimmed subject, or "(no subject)".
QString mailTitle(const QString& subject);
// "1 KB" … "1024 KB", then "1.0 MB" …; "" for an unknown or empty size.
QString fileSize(std::optional<qint64> size);
// "#rrggbb", the alpha dropped.
QString cssColor(const QColor& colour);
// The body in a document of its own whose policy loads nothing but data: images and, once allowed,
// https images; the text colour is fixed near-black whatever the theme.
QString mailDocument(const QString& html, bool images, const QString& background);
// The local name of an attachment: 12 hex digits of the SHA-1 of its id, "-", and the name with
// "\", "/" and ":" replaced, at most 200 UTF-8 bytes of its end.
QString mailTempName(const QString& fileId, const QString& name);

}  // namespace vemba
