/*
 * Passes plain text to and from the application's clipboard; content that has no text reads as
 * nullopt, not as an empty string.
 */
#include "clipboard_plugin.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace vemba {

void ClipboardPlugin::setText(const QString& text) { QGuiApplication::clipboard()->setText(text); }

std::optional<QString> ClipboardPlugin::text() const {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data || !data->hasText()) return std::nullopt;
  return data->text();
}

}  // namespace vemba
