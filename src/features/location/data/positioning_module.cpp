/*
 * Gets the positioning module from the general module loader, handing on the caller's error
 * pointer.
 */
#include "features/location/data/positioning_module.h"

#include "core/platform/program_module.h"

namespace vemba {

PositioningModule* positioningModule(QString* error) {
  return programModule<PositioningModule>("libvemba_location.so", "location", error);
}

}  // namespace vemba
