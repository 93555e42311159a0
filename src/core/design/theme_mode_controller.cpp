/*
 * Serves the stored theme mode as observable state and saves changes to it.
 */
#include "core/design/theme_mode_controller.h"

namespace vemba {

ThemeMode ThemeModeController::build() { return readThemeMode(ref().watch(sharedPreferencesProvider).get()); }

QCoro::Task<> ThemeModeController::set(ThemeMode mode) {
  setState(mode);
  std::shared_ptr<PreferenceStore> store = ref().read(sharedPreferencesProvider);
  // The state is already set, so without a store the mode lasts only in memory.
  if (!store) co_return;
  co_await store->setString(kThemeModeKey, themeModeName(mode));
}

const NotifierProvider<ThemeModeController> themeModeProvider =
    NotifierProvider<ThemeModeController>("themeModeProvider");

}  // namespace vemba
