#pragma once

#include <QString>
#include <QStringList>

namespace vemba {

// Which MIME types (such as "x-scheme-handler/upi") the installed desktop applications take, read
// from the freedesktop.org association files: mimeapps.list in the configuration folders and the
// application folders, mimeinfo.cache, and the desktop entries themselves.
class SchemeHandlers {
public:
  SchemeHandlers(QStringList configDirs, QStringList applicationDirs)
      : configDirs_(std::move(configDirs)), applicationDirs_(std::move(applicationDirs)) {}

  // The folders of this session (XDG_CONFIG_HOME, XDG_CONFIG_DIRS, XDG_DATA_HOME, XDG_DATA_DIRS).
  static SchemeHandlers system();

  bool hasHandlerFor(const QString& mimeType) const;
  bool hasSchemeHandler(const QString& scheme) const {
    return hasHandlerFor(QStringLiteral("x-scheme-handler/") + scheme.toLower());
  }

private:
  QStringList configDirs_;
  QStringList applicationDirs_;
};

}  // namespace vemba
