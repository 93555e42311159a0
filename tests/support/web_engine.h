#pragma once

#include <QString>

#include <unistd.h>

#include "core/platform/web_view.h"

namespace vemba::test {

// Readies the real web view module for a test: the engine's sandbox refuses to start as root (CI runs
// as root), so it is switched off for this test process alone. Whether the module loaded, and why not.
inline bool webEngineReady(QString* why) {
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QString error;
  const bool loaded = webViewModule(&error) != nullptr;
  if (why) *why = error;
  return loaded;
}

}  // namespace vemba::test
