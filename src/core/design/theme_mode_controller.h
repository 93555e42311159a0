#pragma once

#include <memory>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/design/theme_mode.h"
#include "core/platform/shared_preferences_provider.h"

namespace vemba {

// The persisted theme mode. Reads "vemba.themeMode" again when the store entry changes.
class ThemeModeController : public Notifier<ThemeMode> {
public:
  ThemeMode build() override;
  // The new mode shows at once; it is then written when a store is present. A failed write is not caught:
  // the running app keeps the new mode.
  QCoro::Task<> set(ThemeMode mode);
};

extern const NotifierProvider<ThemeModeController> themeModeProvider;

}  // namespace vemba
