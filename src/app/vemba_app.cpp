#include "app/vemba_app.h"

#include <QLocale>
#include <QVBoxLayout>

#include "app/focus_drop_area.h"
#include "core/design/theme_animator.h"
#include "core/design/theme_mode.h"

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
  watcher_.rebuildNow();
}

void VembaApp::rebuild() {
  // Both themes are installed through the animator, which blends a change over 200 ms (linear).
  // Without a stored mode the app follows the platform.
  ThemeAnimator::instance().apply(themeFor(ThemeMode::system));
}

}  // namespace vemba
