/*
 * Loads the desktop services library through programModule, typed as the DesktopModule interface.
 */
#include "core/platform/desktop_module.h"

#include "core/platform/program_module.h"

namespace vemba {

DesktopModule* desktopModule(QString* error) {
  return programModule<DesktopModule>("libvemba_desktop.so", "desktop", error);
}

}  // namespace vemba
