#pragma once

#include <QString>
#include <QStringList>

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

}  // namespace vemba::PrivateFiles
