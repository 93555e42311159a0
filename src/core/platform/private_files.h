#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace vemba::PrivateFiles {

// From now on, what this process creates is its user's only: files 0600, folders 0700 (the mask of
// new files). Returns the mask it replaced.
unsigned restrictNewFiles();

// The app's own folders and everything in them that the user owns become the user's only, for installs
// from before. Links are neither followed nor changed; a folder that is not the app's own (empty, a
// shared location such as ~/.config itself) is left alone.
void restrictExisting(const QStringList& folders);
// The same for the folders themselves only: nobody else reaches what is inside them from then on. Cheap,
// where restrictExisting visits every entry (a cache may hold thousands).
void restrictFolders(const QStringList& folders);

// The folders the app writes to: its configuration, data and cache folders.
QStringList appFolders();

// "<base>/<name>", created with mode 0700 (base made first when missing). An existing one must be a real
// folder (not a link) owned by this user; its mode is narrowed to 0700. Nothing when that cannot be had:
// such a folder is where no one else can plant or swap a file (the shared temporary folder is open to
// every user).
std::optional<QString> ownFolder(const QString& base, const QString& name);

enum class NewFile { written, taken, failed };
// Creates the file exclusively (an existing name, or a link there, is never opened) with mode 0600 and
// writes the bytes, flushed to the disk; `taken` when the name exists. A file that was made but not
// written whole is removed.
NewFile writeNew(const QString& path, const QByteArray& bytes);

}  // namespace vemba::PrivateFiles
