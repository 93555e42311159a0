#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace vemba {

// What may be attached, checked on the device before anything is uploaded.
namespace MediaRules {

inline constexpr int kMaxAttachments = 4;
inline constexpr qint64 kMaxFileBytes = 20 * 1024 * 1024;  // 20,971,520 accepted, one more refused
inline constexpr int kTextProbeBytes = 4096;

inline const QString kTooMany = QStringLiteral("You can attach up to 4 files.");
inline const QString kWrongKind =
    QStringLiteral("Attach a photo, PDF, Word, PowerPoint, Excel, CSV or text file, up to 20 MB.");
inline const QString kOldOffice =
    QStringLiteral("That's an old Office file. Save it as .docx, .pptx or .xlsx and attach it again.");
inline const QString kTooLarge = QStringLiteral("That file is over 20 MB. Pick a smaller one.");

// The media type by content (the name only tells the Office and text kinds apart), or none.
std::optional<QString> sniffMime(const QByteArray& bytes, const QString& fileName);
bool isOldOffice(const QByteArray& bytes);
// Anything that is not a picture.
bool isDocument(const QString& mime);
// 30 s plus 10 s for every started mebibyte.
std::chrono::milliseconds transferDeadline(qint64 byteCount);

// A file's media type, or the text that refuses it.
struct Checked {
  std::optional<QString> mime;
  QString refusal;
};
Checked check(const QByteArray& bytes, const QString& fileName);

}  // namespace MediaRules

}  // namespace vemba
