#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "features/media/data/media_api.h"
#include "features/media/domain/media_ref.h"

namespace vemba {

// Downloaded documents, written where only the user can read them and handed to the system's default
// application. The server names nothing on disk: the file name is built by safeFileName, the file is
// created new (never over another, never through a link), and only the document and picture kinds the
// app knows are ever handed to the opener, so no program or launcher file can be started from a message.
class MediaFiles {
public:
  // Hands a local file to the system ("Open" with the default application).
  using SystemOpener = std::function<bool(const QUrl& file)>;

  // `folder` is made owner-only (0700) before anything is written into it.
  MediaFiles(std::shared_ptr<MediaApi> api, QString folder, SystemOpener opener);

  // The private folder under the user's runtime or cache folder.
  static QString defaultFolder();
  // Whether a written file may go to the system opener.
  static bool openable(const QString& path, const QString& mime);
  // The part of `openable` that a name and a type decide: a known document or picture kind whose
  // extension the name ends with, never a launcher file.
  static bool openableName(const QString& name, const QString& mime);

  // Downloads and writes the file; its path. Throws on failure.
  QCoro::Task<QString> download(MediaRef media);
  // Downloads, writes and opens; a second open of an id still under way does nothing.
  QCoro::Task<> open(MediaRef media);
  // Downloads and writes the bytes to the place the user chose.
  QCoro::Task<> saveAs(MediaRef media, QString target);
  bool opening(const QString& id) const { return opening_->contains(id); }

  // Creates `name` (or "name-1.ext", ...) exclusively inside `folder`; the path written.
  static QString writeNew(const QString& folder, const QString& name, const QByteArray& bytes);
  // Writes `name` inside `folder` whole or not at all, in place of a file of that name; a link or
  // anything else there is removed first, never written through. The path written.
  static QString writeReplacing(const QString& folder, const QString& name, const QByteArray& bytes);
  // Removes what is in `folder` (links themselves, never what they point to); a missing folder is empty.
  static void empty(const QString& folder);

  const QString& folder() const { return folder_; }
  const SystemOpener& opener() const { return opener_; }
  // Hands a written file to `opener` when `openable` allows it; throws otherwise.
  static void openWith(const SystemOpener& opener, const QString& path, const QString& mime);

private:
  std::shared_ptr<MediaApi> api_;
  QString folder_;
  SystemOpener opener_;
  std::shared_ptr<QSet<QString>> opening_ = std::make_shared<QSet<QString>>();
};

}  // namespace vemba
