#include "features/apps/domain/catalog.h"
#include "features/apps/domain/home_shortcuts.h"
#include "features/foryou/presentation/widgets/foryou_app_logos.h"

namespace vemba {

namespace {

// For You's cards show the catalogue's logos: by a card's connector toolkit, and by a tile's shortcut id.
const ForYouAppLogosRegistration appLogosForYou([](ForYouAppLogos& logos) {
  logos.byToolkit = [](const QString& toolkit) -> std::optional<QString> {
    const std::optional<CatalogApp> entry = catalogEntryForToolkit(toolkit);
    return entry ? entry->logoAsset() : std::nullopt;
  };
  logos.byShortcut = [](const QString& id) -> std::optional<QString> {
    const std::optional<ShortcutApp> shortcut = ShortcutApp::byId(id);
    return shortcut ? shortcut->asset : std::nullopt;
  };
});

}  // namespace

}  // namespace vemba
