#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace vemba {

// Where recordings are written: a folder only this user can enter, so no one else can plant or swap
// a file under the recorder's feet (the shared temporary folder is open to every user).
namespace RecordingFiles {

// "<base>/vemba-dictation", created with mode 0700. An existing one must be a real folder (not a
// link) owned by this user; its mode is narrowed to 0700. Nothing when that cannot be had.
std::optional<QString> privateFolder(const QString& base);
// The user's runtime folder, else the cache folder, through privateFolder().
std::optional<QString> defaultFolder();
// A new empty file "vemba_dictation_<µs since the epoch>.m4a" in the folder, created exclusively
// (an existing name or a link there is never opened) with mode 0600. Nothing when it cannot be made.
std::optional<QString> create(const QString& folder, const QDateTime& now);

}  // namespace RecordingFiles

}  // namespace vemba
