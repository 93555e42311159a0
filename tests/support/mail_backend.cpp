/*
 * Serves mails, threads, file addresses and attachment bytes from four tables, through two
 * wildcard GET routes registered in the constructor. An attachment takes three steps: the mail
 * lists a file id, the files route turns that id into an address, and the download route serves
 * the bytes stored under the address's last part. Each table is filled on its own, so a mail can
 * claim a size or type its bytes do not have. The handlers capture `this` and the object keeps a
 * reference to the back-end, so both must live as long as requests can arrive.
 */
#include "support/mail_backend.h"

namespace vemba {

namespace {

// A null `mime` leaves the key out instead of writing a JSON null. `size` is what the mail claims
// and is not checked against the bytes served.
Json fileJson(const char* id, const char* name, const char* mime, qint64 size) {
  Json f{{"id", id}, {"name", name}, {"size", size}};
  if (mime) f["mime"] = mime;
  return f;
}

// A null `code` leaves out the "code" key, while message and request id stay; the "no-code" mail
// relies on this.
Json refusal(const char* code, const char* message) {
  Json error{{"message", message}, {"requestId", "r1"}};
  if (code) error["code"] = code;
  return Json{{"error", error}};
}

}  // namespace

const QByteArray& MailBackend::executableBytes() {
  // The literal is split after \x7f because E is a hex digit and would be read as part of the
  // escape. 7 bytes of header and 1,024 zeros make 1,031, the size seed() gives for "d-exe".
  static const QByteArray bytes = QByteArray("\x7f" "ELF\x02\x01\x01", 7) + QByteArray(1024, '\0');
  return bytes;
}

MailBackend::MailBackend(FakeBackend& backend) : backend_(backend) {
  backend_.on("GET", QStringLiteral("/v1/mail/*"), [this](const BackendRequest& request) {
    // /v1/mail/<id>[/thread | /files/<fileId>], each part percent-encoded on the wire.
    const QList<QByteArray> parts = request.encodedPath.toUtf8().mid(QStringLiteral("/v1/mail/").size()).split('/');
    // Decoded after the split, so an encoded slash stays within its part: "a%2Fb/thread" gives the
    // id "a/b" and the part "thread".
    const QString id = QUrl::fromPercentEncoding(parts.value(0));
    if (parts.size() == 1) {
      BackendReply reply = mailReply(id);
      // imagesDelay is read for each request, so a test can change it between two reads of the
      // same mail. Thread and file requests do not wait.
      if (request.query.queryItemValue(QStringLiteral("images")) == QLatin1String("1")) reply.headDelay(imagesDelay);
      return reply;
    }
    if (parts.size() == 2 && parts[1] == "thread") return threadReply(id);
    // The file is looked up by its own id alone; the mail id in the path is not compared with the
    // mail that lists it.
    if (parts.size() == 3 && parts[1] == "files") return fileReply(QUrl::fromPercentEncoding(parts[2]));
    return BackendReply::status(404);
  });
  backend_.on("GET", QStringLiteral("/download/*"), [this](const BackendRequest& request) {
    const QString name = request.path.mid(QStringLiteral("/download/").size());
    // Checked before the table, so bytes put under the name "endless" are not served.
    if (name == QLatin1String("endless")) {
      // Chunks for as long as the reader keeps reading: far more than any cap.
      BackendReply reply = BackendReply::chunked(200, "application/octet-stream");
      // 24 writes of 1 MiB make 25,165,824 bytes, about 4 MiB more than the 20,971,520 of "exact".
      // A chunked reply announces no length, so a reader learns the size just by counting what
      // arrives.
      for (int i = 0; i < 24; ++i) reply.write(QByteArray(1024 * 1024, 'e'));
      return reply;
    }
    const auto it = downloads_.constFind(name);
    if (it == downloads_.constEnd()) return BackendReply::status(404);
    return BackendReply::text(200, *it, "application/octet-stream");
  });
}

BackendReply MailBackend::mailReply(const QString& id) const {
  // These fixed ids are matched before the table, so a mail put under one of them is not served.
  if (id == QLatin1String("not-linked"))
    return BackendReply::json(refusal("mail_not_linked", "Link Gmail to read your mail here."), 409);
  if (id == QLatin1String("read-failed"))
    return BackendReply::json(refusal("mail_read_failed", "Gmail didn't answer. Try again."), 500);
  if (id == QLatin1String("other-code")) return BackendReply::json(refusal("mail_gone", "That email was deleted."), 410);
  if (id == QLatin1String("no-code")) return BackendReply::json(refusal(nullptr, "Something broke."), 500);
  // These two are well-formed JSON of the wrong shape: an array where an object belongs, and a
  // string where the mail belongs.
  if (id == QLatin1String("not-object")) return BackendReply::json(Json::array({1, 2}));
  if (id == QLatin1String("mail-not-object")) return BackendReply::json(Json{{"mail", "hello"}});
  const auto it = mails_.constFind(id);
  if (it == mails_.constEnd()) return BackendReply::json(refusal("not_found", "That email no longer exists."), 404);
  return BackendReply::json(Json{{"mail", *it}});
}

// Goes from the mail to its "threadId" and from there to the members, so each mail of a thread
// gets the same list. A thread nobody registered answers an empty list, not a 404: "plain" names
// the thread "plain", but seed() registers just "thread-1".
BackendReply MailBackend::threadReply(const QString& id) const {
  const auto it = mails_.constFind(id);
  const QString threadId = it == mails_.constEnd() ? QString() : QString::fromStdString((*it).value("threadId", ""));
  Json mails = Json::array();
  // Members keep the order given to putThread. An id without a mail adds a JSON null to the list.
  for (const QString& member : threads_.value(threadId)) mails.push_back(mails_.value(member));
  return BackendReply::json(Json{{"mails", mails}});
}

// The address goes out as it was put, whatever its scheme; "d-file" relies on this.
BackendReply MailBackend::fileReply(const QString& fileId) const {
  const auto it = fileUrls_.constFind(fileId);
  if (it == fileUrls_.constEnd()) return BackendReply::json(refusal("not_found", "No such file."), 404);
  return BackendReply::json(Json{{"url", it->toStdString()}});
}

Json MailBackend::hostileMail(const QString& id, const QUrl& pictures, const QUrl& elsewhere) {
  // Resolving an absolute path keeps the scheme, host and port of the base, so a test can pass the
  // address of a local server and see what reaches it.
  auto at = [](const QUrl& base, const char* path) {
    return base.resolved(QUrl(QString::fromLatin1(path))).toString(QUrl::FullyEncoded).toStdString();
  };
  // The h2 rule uses the "Offer" font because browsers fetch a declared font when some text needs
  // it; without the rule the font address might not be requested.
  const std::string html =
      "<meta http-equiv=\"refresh\" content=\"0;url=" + at(elsewhere, "/refresh") + "\">"
      "<link rel=\"stylesheet\" href=\"" + at(elsewhere, "/style.css") + "\">"
      "<link rel=\"prefetch\" href=\"" + at(elsewhere, "/prefetch") + "\">"
      "<style>@font-face{font-family:Offer;src:url(" + at(elsewhere, "/offer.woff") + ")}h2{font-family:Offer}</style>"
      "<h2>Spring offers</h2><p>Pictures of the season below.</p>"
      "<img src=\"" + at(pictures, "/spring.png") + "\" width=\"160\" height=\"90\">"
      "<img src=\"" + at(pictures, "/open.gif") + "\" width=\"1\" height=\"1\">"
      "<iframe src=\"" + at(elsewhere, "/frame") + "\"></iframe>"
      "<script src=\"" + at(elsewhere, "/script.js") + "\"></script>"
      "<video src=\"" + at(elsewhere, "/clip.mp4") + "\" autoplay muted></video>"
      "<object data=\"" + at(elsewhere, "/object") + "\"></object>";
  // The 2 matches the two img tags, the second of them one pixel in size. The 15 is the true
  // length of "%PDF-1.4 report", which seed() serves for "f-pdf".
  return Json{{"id", id.toStdString()},
              {"threadId", id.toStdString()},
              {"mailbox", "ada@example.com"},
              {"from", "Spring Deals <offers@example.org>"},
              {"to", "ada@example.com"},
              {"subject", "Spring offers"},
              {"html", html},
              {"remoteImages", 2},
              {"at", "2026-03-05T18:40:00Z"},
              {"files", Json::array({fileJson("f-pdf", "report.pdf", "application/pdf", 15)})}};
}

// Inserting replaces what is there, so a `put` made before seed() under a fixture id is lost and
// one made after it wins.
void MailBackend::seed() {
  put(QStringLiteral("plain"), Json{{"id", "plain"},
                                    {"threadId", "plain"},
                                    {"mailbox", "ana@example.com"},
                                    {"from", "\"Ben Okafor\" <ben@example.org>"},
                                    {"to", "Ana <ana@example.com>"},
                                    {"cc", "Team <team@example.org>"},
                                    {"subject", "  Quarterly numbers  "},
                                    {"html", "<p>Hello Ana,</p><p>The numbers are in.</p>"},
                                    {"at", "2026-03-04T09:15:00Z"}});
  // "f-exact" is 20 × 1,024 × 1,024 bytes and "f-big" one more, so they sit on either side of 20
  // MiB. "f-big" has no type and no address, so asking for it gives a 404. The closing 7 is an
  // entry that is no object.
  put(QStringLiteral("images"),
      Json{{"id", "images"},
           {"threadId", "images"},
           {"mailbox", "ana@example.com"},
           {"from", "Newsletter <news@example.org>"},
           {"to", "ana@example.com"},
           {"subject", "Spring offers"},
           {"html", "<h2>Spring offers</h2><p>Pictures of the season below.</p><img src=\"https://img.example.org/a.png\">"},
           {"remoteImages", 2},
           {"at", "2026-03-05T18:40:00Z"},
           {"files", Json::array({fileJson("f-pdf", "report.pdf", "application/pdf", 245'760),
                                  fileJson("f-exe", "setup.exe", "application/x-msdownload", 5'000),
                                  fileJson("f-exact", "exact.pdf", "application/pdf", 20'971'520),
                                  fileJson("f-big", "big.bin", nullptr, 20'971'521), 7})}});
  // Claimed sizes and bodies differ on purpose of the names: "d-over" claims 20,000,000 bytes but
  // sends 20,971,521, and "d-endless" claims 1,000 but sends 24 MiB. A limit checked against the
  // claim alone would let both through.
  put(QStringLiteral("downloads"),
      Json{{"id", "downloads"},
           {"threadId", "downloads"},
           {"mailbox", "ana@example.com"},
           {"from", "files@example.org"},
           {"subject", "Files"},
           {"html", "<p>Files.</p>"},
           {"files", Json::array({fileJson("d-exact", "exact.pdf", "application/pdf", 20'971'520),
                                  fileJson("d-over", "over.pdf", "application/pdf", 20'000'000),
                                  fileJson("d-endless", "endless.pdf", "application/pdf", 1'000),
                                  fileJson("d-file", "passwd.pdf", "application/pdf", 1'000),
                                  fileJson("d-climb", "a/../../.bashrc", "text/plain", 10),
                                  fileJson("d-exe", "tool", "application/x-msdownload", 1'031)})}});
  putDownload(QStringLiteral("exact"), QByteArray(20'971'520, 'x'));
  putDownload(QStringLiteral("over"), QByteArray(20'971'521, 'x'));
  putDownload(QStringLiteral("small"), QByteArray("alias rm='rm -i'\n"));
  putDownload(QStringLiteral("report"), QByteArray("%PDF-1.4 report"));
  putDownload(QStringLiteral("exe"), executableBytes());
  putFile(QStringLiteral("d-exact"), downloadUrl(QStringLiteral("exact")).toString());
  putFile(QStringLiteral("f-exact"), downloadUrl(QStringLiteral("exact")).toString());
  putFile(QStringLiteral("d-over"), downloadUrl(QStringLiteral("over")).toString());
  putFile(QStringLiteral("d-endless"), downloadUrl(QStringLiteral("endless")).toString());
  // Not an HTTP address, so following it does not touch the /download/ route.
  putFile(QStringLiteral("d-file"), QStringLiteral("file:///etc/passwd"));
  putFile(QStringLiteral("d-climb"), downloadUrl(QStringLiteral("small")).toString());
  putFile(QStringLiteral("d-exe"), downloadUrl(QStringLiteral("exe")).toString());
  putFile(QStringLiteral("f-exe"), downloadUrl(QStringLiteral("exe")).toString());
  putFile(QStringLiteral("f-pdf"), downloadUrl(QStringLiteral("report")).toString());
  put(QStringLiteral("too-large"), Json{{"id", "too-large"}, {"subject", "Huge"}, {"html", "<p>cut</p>"}, {"tooLarge", true}});
  put(QStringLiteral("empty"), Json{{"id", "empty"}, {"subject", ""}, {"from", "Nobody"}, {"html", ""}});
  // 5,242,880 letters and 7 characters of tags, 5,242,887 in all, in one word without a place to
  // break.
  put(QStringLiteral("huge"),
      Json{{"id", "huge"}, {"subject", "Five megabytes"},
           {"html", "<p>" + std::string(5 * 1024 * 1024, 'w') + "</p>"}});
  // All three name "thread-1", so asking for the thread of "thread-2" also gives the whole
  // conversation. The day is pasted after a zero, which makes valid dates up to i = 9.
  for (int i = 1; i <= 3; ++i) {
    const std::string id = "thread-" + std::to_string(i);
    put(QString::fromStdString(id), Json{{"id", id},
                                         {"threadId", "thread-1"},
                                         {"mailbox", "ana@example.com"},
                                         {"from", "Person " + std::to_string(i) + " <p" + std::to_string(i) + "@example.org>"},
                                         {"to", "ana@example.com"},
                                         {"subject", "Re: plans " + std::to_string(i)},
                                         {"html", "<p>Message " + std::to_string(i) + "</p>"},
                                         {"at", "2026-03-0" + std::to_string(i) + "T10:00:00Z"}});
  }
  put(QStringLiteral("18c2f4a9b3d7e615"),
      hostileMail(QStringLiteral("18c2f4a9b3d7e615"), QUrl(QStringLiteral("https://img.example.org")),
                  QUrl(QStringLiteral("https://track.example.org"))));
  // Listed oldest first, 1 to 3 March, and served in that order.
  putThread(QStringLiteral("thread-1"), {QStringLiteral("thread-1"), QStringLiteral("thread-2"), QStringLiteral("thread-3")});
}

}  // namespace vemba
