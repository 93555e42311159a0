#pragma once

#include <memory>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/design/theme_mode.h"
#include "core/platform/preference_store.h"

namespace vemba {

// The key-value preference store, or nothing until start-up overrides it with the opened store. Every
// reader treats nothing as "no persistence".
inline const auto sharedPreferencesProvider = Provider<std::shared_ptr<PreferenceStore>>(
    "sharedPreferencesProvider", [](Ref&) { return std::shared_ptr<PreferenceStore>(); });

// The persisted theme mode. Reads "vemba.themeMode" again when the store entry changes.
class ThemeModeController : public Notifier<ThemeMode> {
public:
  ThemeMode build() override;
  // The new mode shows at once; it is then written when a store is present. A failed write is not caught:
  // the running app keeps the new mode.
  QCoro::Task<> set(ThemeMode mode);
};

inline const auto themeModeProvider = NotifierProvider<ThemeModeController>("themeModeProvider");

}  // namespace vemba
