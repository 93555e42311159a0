#include "app/vemba_main.h"

#include <QMainWindow>

#include "app/app_fonts.h"
#include "app/bootstrap.h"
#include "core/async/fire_and_log.h"

namespace vemba {

void vembaMain(QMainWindow& window, PlatformRegistry& registry) {
  // The icon fonts follow at the first icon drawn, or after the first frame (the host asks).
  installAppFonts(false);
  fireAndLog(bootstrap(window, registry), QStringLiteral("[bootstrap] start-up failed"));
}

}  // namespace vemba
