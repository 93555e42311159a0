#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

#include <memory>

#include <QCoro/QCoroTask>

#include "core/network/capped_download.h"
#include "features/mail/data/mail_api.h"
#include "features/media/data/media_files.h"

namespace vemba {

// Opens and saves an email's attachments. The server names the download address, so only https (or
// plain http to this machine, where a development back-end runs) is fetched, without the API's
// headers, at most 20 MiB within 30 s. "Open" writes the file into the user's private folder (the
// documents' folder of MediaFiles) and hands it to the default application only when it is a kind
// MediaFiles lets open; anything else can only be saved where the user chooses.
class MailFileOpener {
public:
  // What a refused or failed attachment says.
  static QString failedText() { return QStringLiteral("Couldn't open this file"); }

  MailFileOpener(std::shared_ptr<MailApi> api, CappedDownload download, QString folder,
                 MediaFiles::SystemOpener opener);

  // A call for a file whose opening or saving is still under way does nothing.
  QCoro::Task<> open(MailView mail, MailFile file);
  QCoro::Task<> saveAs(MailView mail, MailFile file, QString target);
  bool busy(const QString& fileId) const { return inFlight_->contains(fileId); }

  // Whether "Open" is offered for the file (its name and type alone decide; "Save as…" always is).
  static bool offersOpen(const MailFile& file);
  // The address to download from; DownloadRefused ("Couldn't open this file") for any other scheme.
  static QUrl downloadAddress(const QString& text);

private:
  std::shared_ptr<MailApi> api_;
  CappedDownload download_;
  QString folder_;
  MediaFiles::SystemOpener opener_;
  std::shared_ptr<QSet<QString>> inFlight_ = std::make_shared<QSet<QString>>();
};

}  // namespace vemba
