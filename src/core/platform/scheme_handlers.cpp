/*
 * Answers scheme-handler questions by passing them to the desktop module, which is asked for again
 * at every call; when it is unavailable the reason is logged and both functions return false.
 */
#include "core/platform/scheme_handlers.h"

#include "core/platform/desktop_module.h"
#include "core/utils/debug_log.h"

namespace vemba {

namespace {

DesktopModule* desktop() {
  QString error;
  DesktopModule* module = desktopModule(&error);
  if (!module) debugLog(QStringLiteral("[links] ") + error);
  return module;
}

}  // namespace

bool hasSchemeHandler(const QString& scheme) {
  DesktopModule* module = desktop();
  return module && module->hasSchemeHandler(scheme);
}

bool openWithSchemeHandler(const QString& uri) {
  DesktopModule* module = desktop();
  return module && module->openWithSchemeHandler(uri);
}

}  // namespace vemba
