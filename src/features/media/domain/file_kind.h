#pragma once

#include <QString>
#include <QtGlobal>

namespace vemba {

// The texts that describe a file.
namespace FileKind {

// "Photo" for any picture, else the document kind ("PDF", "Word", ... "File").
QString label(const QString& mime);
// "240 KB", "1.0 MB", "12 MB"; empty for an unknown size.
QString size(qint64 bytes);
// The label and the size joined by " · " ("PDF" alone for an unknown size).
QString caption(const QString& mime, qint64 bytes);
// The icon of a document kind (core/design icon names).
QString iconFor(const QString& mime);

}  // namespace FileKind

// The name a downloaded file is written under: only [A-Za-z0-9._-], no leading dot, no "..", at most
// 120 characters, with the extension of its media type when that type is one the app knows (else none).
// A server's id or name can therefore never reach another folder or pose as a hidden or runnable file.
QString safeFileName(const QString& mediaId, const QString& name, const QString& mime);
// The extension an allow-listed media type is written with ("pdf"), or empty.
QString extensionFor(const QString& mime);

}  // namespace vemba
