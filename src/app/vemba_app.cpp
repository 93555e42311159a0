#include "app/vemba_app.h"

#include <QLocale>
#include <QVBoxLayout>

#include "app/focus_drop_area.h"
#include "core/design/theme_animator.h"
#include "core/design/theme_mode.h"
#include "core/design/theme_mode_controller.h"
#include "core/network/connection_supervisor.h"
#include "core/ui/overlay_layer.h"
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
  // No router yet: the routed page is an empty box.
  page_ = new QWidget(area);
  page_->setObjectName(QStringLiteral("empty-page"));
  area->setContent(page_);
  // Toasts, sheets and dialogs of every page live above the routed page.
  OverlayLayer::install(this);
  watcher_.rebuildNow();
}

void VembaApp::rebuild() {
  // Both themes are installed through the animator, which blends a change over 200 ms (linear).
  ThemeAnimator::instance().apply(themeFor(watcher_.watch(themeModeProvider)));
  // Kept alive for the whole run: the live connection, its supervisor and the push controller.
  watcher_.watch(eventsConnectionProvider);
  watcher_.watch(connectionSupervisorProvider);
  watcher_.watch(pushControllerProvider);
}

}  // namespace vemba
