/*
 * Keeps the one process-wide factory pointer, created on first use, so registrations made during
 * static initialization can already write to it.
 */
#include "features/conversations/presentation/thread/steps_view.h"

namespace vemba {

StepsViews::Make& StepsViews::registered() {
  static Make make = nullptr;
  return make;
}

}  // namespace vemba
#include "moc_steps_view.cpp"
