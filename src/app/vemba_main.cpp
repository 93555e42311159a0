#include "app/vemba_main.h"

#include <QMainWindow>

#include "app/app_fonts.h"
#include "app/bootstrap.h"
#include "core/async/fire_and_log.h"

namespace vemba {

void vembaMain(QMainWindow& window, PlatformRegistry& registry) {
  installAppFonts();
  fireAndLog(bootstrap(window, registry), QStringLiteral("[bootstrap] start-up failed"));
}

}  // namespace vemba
