/*
 * Finds out whether an installed desktop application takes a MIME type, by reading the association
 * files afresh at each question. readSections() turns a file into a map of sections, listAt()
 * takes one semicolon-separated entry from it, and hasHandlerFor() goes through the folders until
 * one entry matches.
 */
#include "scheme_handlers.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStandardPaths>

namespace vemba {
namespace {

using Section = QHash<QString, QString>;

// The key-value lines of one freedesktop.org file, by section.
QHash<QString, Section> readSections(const QString& path) {
  QHash<QString, Section> sections;
  QFile file(path);
  // A missing or unreadable file gives an empty map, so it counts as one without associations.
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return sections;
  QString current;
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      // Drops the two brackets: "[MIME Cache]" has 12 characters, and the 10 from index 1 are
      // "MIME Cache".
      current = line.mid(1, line.size() - 2);
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Needs at least one character before the first '='; later ones stay in the value. A key
    // repeated within a section keeps its last value.
    if (eq > 0) sections[current].insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
  }
  return sections;
}

QStringList listAt(const QHash<QString, Section>& sections, const QString& section, const QString& key) {
  // A missing section or key yields an empty string and so an empty list. Skipping empty parts
  // makes "a.desktop;b.desktop;" two entries, not three.
  return sections.value(section).value(key).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

bool associates(const QString& path, const QString& mimeType) {
  const auto sections = readSections(path);
  return !listAt(sections, QStringLiteral("Default Applications"), mimeType).isEmpty() ||
         !listAt(sections, QStringLiteral("Added Associations"), mimeType).isEmpty();
}

}  // namespace

SchemeHandlers SchemeHandlers::system() {
  return SchemeHandlers(QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation),
                        QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation));
}

bool SchemeHandlers::hasHandlerFor(const QString& mimeType) const {
  // One match anywhere is enough, so the order of the folders affects only how soon the search
  // ends, not its answer.
  for (const auto& dir : configDirs_)
    if (associates(dir + QStringLiteral("/mimeapps.list"), mimeType)) return true;
  for (const auto& dir : applicationDirs_) {
    if (associates(dir + QStringLiteral("/mimeapps.list"), mimeType)) return true;
    const auto cache = readSections(dir + QStringLiteral("/mimeinfo.cache"));
    if (!listAt(cache, QStringLiteral("MIME Cache"), mimeType).isEmpty()) return true;
    // Entries installed without refreshing the cache still count.
    const QStringList entries = QDir(dir).entryList({QStringLiteral("*.desktop")}, QDir::Files);
    // The costliest step, since it may parse every entry in the folder, so it comes after the two
    // single files.
    for (const auto& entry : entries) {
      const auto desktop = readSections(dir + QLatin1Char('/') + entry);
      // Compares whole list items with case, so the type must be spelled as in the entry;
      // hasSchemeHandler() lowers the scheme for this.
      if (listAt(desktop, QStringLiteral("Desktop Entry"), QStringLiteral("MimeType")).contains(mimeType)) return true;
    }
  }
  return false;
}

}  // namespace vemba
