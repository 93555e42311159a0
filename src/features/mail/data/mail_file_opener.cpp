/*
 * Fetches an attachment in two steps, first asking the API for a download address and then
 * downloading from it under a size cap, and writes the bytes either to the private folder for
 * opening or to a path the user chose. Opening and saving share one set of file ids in flight, so
 * a file is handled by one of them at a time. Failures leave as exceptions for the caller to
 * report.
 */
#include "features/mail/data/mail_file_opener.h"

#include <QSaveFile>

#include "core/network/download_refused.h"

namespace vemba {

namespace {

bool loopbackHost(const QString& host) {
  if (host == QLatin1String("localhost") || host == QLatin1String("::1")) return true;
  const QStringList parts = host.split(QLatin1Char('.'));
  return parts.size() == 4 && parts.first() == QLatin1String("127");
}

// Marks a file in flight for the lifetime of one open or save.
struct InFlight {
  // Shared with the opener, so the destructor still has a set to clear when the opener is
  // destroyed during a download.
  std::shared_ptr<QSet<QString>> set;
  QString id;
  ~InFlight() { set->remove(id); }
};

QCoro::Task<QByteArray> fetchFile(std::shared_ptr<MailApi> api, CappedDownload download, MailView mail, MailFile file) {
  QCoro::Task<QString> asking = api->fileUrl(mail, file);
  const QUrl address = MailFileOpener::downloadAddress(co_await std::move(asking));
  QCoro::Task<QByteArray> fetching = download(address, kMailFileMostBytes);
  co_return co_await std::move(fetching);
}

}  // namespace

MailFileOpener::MailFileOpener(std::shared_ptr<MailApi> api, CappedDownload download, QString folder,
                               MediaFiles::SystemOpener opener)
    : api_(std::move(api)), download_(std::move(download)), folder_(std::move(folder)), opener_(std::move(opener)) {}

QUrl MailFileOpener::downloadAddress(const QString& text) {
  // Strict parsing makes malformed text an invalid address instead of repairing it. An address
  // that carries a user name or password is refused as well, whatever its scheme.
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  const bool secure = scheme == QLatin1String("https") && !url.host().isEmpty();
  const bool local = scheme == QLatin1String("http") && loopbackHost(url.host());
  if (!url.isValid() || !(secure || local) || !url.userInfo().isEmpty()) throw DownloadRefused(MailFileOpener::failedText());
  return url;
}

bool MailFileOpener::offersOpen(const MailFile& file) {
  return MediaFiles::openableName(mailTempName(file.id, file.name), file.mime.value_or(QString()));
}

QCoro::Task<> MailFileOpener::open(MailView mail, MailFile file) {
  std::shared_ptr<QSet<QString>> inFlight = inFlight_;
  if (inFlight->contains(file.id)) co_return;
  // Entered before the first co_await, so a second call made while this one waits finds the id.
  // The mark below takes it out again on return and on an exception alike.
  inFlight->insert(file.id);
  const InFlight mark{inFlight, file.id};
  // Copied before waiting: after the co_await this object may be gone, so nothing below reads a
  // member.
  const QString folder = folder_;
  const MediaFiles::SystemOpener opener = opener_;
  QCoro::Task<QByteArray> fetching = fetchFile(api_, download_, mail, file);
  const QByteArray bytes = co_await std::move(fetching);
  const QString path = MediaFiles::writeReplacing(folder, mailTempName(file.id, file.name), bytes);
  MediaFiles::openWith(opener, path, file.mime.value_or(QString()));
}

QCoro::Task<> MailFileOpener::saveAs(MailView mail, MailFile file, QString target) {
  std::shared_ptr<QSet<QString>> inFlight = inFlight_;
  if (inFlight->contains(file.id)) co_return;
  inFlight->insert(file.id);
  const InFlight mark{inFlight, file.id};
  QCoro::Task<QByteArray> fetching = fetchFile(api_, download_, mail, file);
  const QByteArray bytes = co_await std::move(fetching);
  // QSaveFile writes beside the target and replaces it on commit(), so a failed or short write
  // leaves an existing file there as it was.
  QSaveFile out(target);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
    throw AppException(QStringLiteral("Couldn't save this file"));
}

}  // namespace vemba
