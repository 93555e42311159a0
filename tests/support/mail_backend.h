#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <chrono>

#include "core/utils/json.h"
#include "support/fake_backend.h"

namespace vemba {

// The mail reader's endpoints on a FakeBackend: GET /v1/mail/<id>, /v1/mail/<id>/thread and
// /v1/mail/<id>/files/<fileId>, with the attachments' bytes served by the same back-end under
// /download/. `seed()` installs the fixture mails below; tests add their own with `put`.
//
//   "plain"        a quoted display name, cc, no images, no files
//   "images"       two remote images and four attachments: report.pdf, setup.exe (an executable),
//                  exact.pdf (20,971,520 bytes) and big.bin (one byte more, too large)
//   "downloads"    attachments whose addresses are a 20,971,520-byte file, one a byte longer, an endless
//                  body, a file: address, and a name that climbs out of its folder
//   "too-large"    tooLarge with some HTML; "empty" no HTML; "huge" a 5 MB body
//   "18c2f4a9b3d7e615"  the hostile mail below, its outside on example.org, the id a Gmail link can name
//   "thread-1".."thread-3"  a thread of three (its id is the first one's), "thread-3" the newest
//   "not-linked", "read-failed", "other-code", "no-code", "not-object", "mail-not-object": refusals
class MailBackend {
public:
  explicit MailBackend(FakeBackend& backend);

  void seed();
  void put(const QString& id, Json mail) { mails_.insert(id, std::move(mail)); }
  // The thread GET /v1/mail/<id>/thread answers for every mail of `threadId`.
  void putThread(const QString& threadId, QList<QString> ids) { threads_.insert(threadId, std::move(ids)); }
  // The address the file GET answers with, and the bytes served under /download/<name>.
  void putFile(const QString& fileId, QString url) { fileUrls_.insert(fileId, std::move(url)); }
  void putDownload(const QString& name, QByteArray bytes) { downloads_.insert(name, std::move(bytes)); }
  QUrl downloadUrl(const QString& name) const { return backend_.url(QStringLiteral("/download/") + name); }

  static const QByteArray& executableBytes();
  // A newsletter that tries every way out of the mail view: two pictures under `pictures`, and a style
  // sheet, a font, a frame, a script, media, an object, a refresh and a prefetch under `elsewhere`, with
  // report.pdf ("f-pdf", served once seeded) attached.
  static Json hostileMail(const QString& id, const QUrl& pictures, const QUrl& elsewhere);

  // A mail asked for with its images answers this much later (real time: keep it short).
  std::chrono::milliseconds imagesDelay{0};

private:
  BackendReply mailReply(const QString& id) const;
  BackendReply threadReply(const QString& id) const;
  BackendReply fileReply(const QString& fileId) const;

  FakeBackend& backend_;
  QHash<QString, Json> mails_;
  QHash<QString, QList<QString>> threads_;
  QHash<QString, QString> fileUrls_;
  QHash<QString, QByteArray> downloads_;
};

}  // namespace vemba
