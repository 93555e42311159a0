#include "app/vemba_app.h"

#include <QLocale>
#include <QVBoxLayout>

#include "app/analytics_identity.h"
#include "app/analytics_profile.h"
#include "app/focus_drop_area.h"
#include "app/routing/app_router.h"
#include "core/container/container.h"
#include "core/design/theme_animator.h"
#include "core/design/theme_mode.h"
#include "core/design/theme_mode_controller.h"
#include "core/network/connection_supervisor.h"
#include "core/platform/app_links.h"
#include "core/platform/desktop_color_scheme.h"
#include "core/platform/platform_registry.h"
#include "core/ui/overlay_layer.h"
#include "features/auth/data/account_data.h"
#include "features/notifications/presentation/app_badge.h"
#include "features/notifications/presentation/server_notices.h"
#include "features/push/push_controller.h"

namespace vemba {

VembaApp::VembaApp(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("vemba-app"));
  setWindowTitle(QStringLiteral("Vemba"));
  setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  auto* area = new FocusDropArea(this);
  layout_->addWidget(area);
  // Toasts, sheets and dialogs of every page live above the routed page.
  OverlayLayer::install(this);
  // The "system" mode follows the desktop's colour scheme as it changes.
  connect(&DesktopColorScheme::instance(), &DesktopColorScheme::changed, this, [this] { watcher_.scheduleRebuild(); });
  // Invisible: they keep the analytics person in step with the signed-in user.
  Container& container = Container::of(this);
  AnalyticsIdentity::install(container, this);
  new AnalyticsProfile(container, this);
  watcher_.rebuildNow();
  showServerNotices(watcher_, this);
  router_ = watcher_.read(routerProvider);
  RouterView* view = router_->view();
  view->setParent(area);
  area->setContent(view);
  page_ = view;
  // Links handed over by the host (the start-up link, a second launch) go to the router; the redirect
  // resolves a link that arrives before sign-in or onboarding as the user's state allows.
  if (auto links = PlatformRegistry::global().find<AppLinks>()) {
    std::weak_ptr<Router> weak = router_;
    if (auto initial = links->initialLink()) router_->go(initial->toString());
    links->setLinkHandler([weak](const QUrl& link) {
      if (auto router = weak.lock()) router->go(link.toString());
    });
    links_ = links;
  }
}

VembaApp::~VembaApp() {
  if (links_) links_->setLinkHandler({});
}

void VembaApp::rebuild() {
  // The janitor lives for the whole run: it forgets a previous user's data when the user changes.
  watcher_.watch(accountJanitorProvider);
  // Both themes are installed through the animator, which blends a change over 200 ms (linear).
  ThemeAnimator::instance().apply(themeFor(watcher_.watch(themeModeProvider)));
  // Kept alive for the whole run: the live connection, its supervisor and the push controller.
  watcher_.watch(eventsConnectionProvider);
  watcher_.watch(connectionSupervisorProvider);
  watcher_.watch(pushControllerProvider);
  watcher_.watch(appBadgeSyncProvider);
}

}  // namespace vemba
#include "moc_vemba_app.cpp"
