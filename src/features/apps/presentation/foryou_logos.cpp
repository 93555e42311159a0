#include "features/apps/domain/catalog.h"
#include "features/apps/domain/home_shortcuts.h"
#include "features/apps/presentation/widgets/app_logo_views.h"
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
  logos.badge = [](Container& container, const QString& slug, const QString& name, int size) -> QWidget* {
    ConnectedApp app;
    app.slug = slug;
    app.name = name;
    return new AppLogoBadge(container, app, size);
  };
});

}  // namespace

}  // namespace vemba
