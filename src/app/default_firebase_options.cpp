/*
 * Picks the Firebase options set for a flavour and returns a copy.
 */
#include "app/default_firebase_options.h"

namespace vemba {

FirebaseOptions DefaultFirebaseOptions::currentPlatform(const BuildSettings& settings) {
  return forFlavor(Flavor::resolve(settings), settings);
}

FirebaseOptions DefaultFirebaseOptions::forFlavor(Flavor flavor, const BuildSettings& settings) {
  // Any flavour but prod gets the stage set.
  return flavor == Flavor::prod ? settings.prodFirebase : settings.stageFirebase;
}

}  // namespace vemba
