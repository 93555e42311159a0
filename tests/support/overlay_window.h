#pragma once

#include <QWidget>

#include "core/ui/overlay_layer.h"
#include "support/screenshots.h"

namespace vemba::test {

// A window with an overlay layer and one page filling it, shown off screen with the app's fonts:
// what toasts, dialogs and sheets need to be opened from a page.
struct OverlayWindow {
  explicit OverlayWindow(QSize size) {
    window.resize(size);
    loadTestFonts();
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    page = new QWidget(&window);
    page->setGeometry(window.rect());
    OverlayLayer::install(&window);
  }

  QWidget window;
  QWidget* page;
};

}  // namespace vemba::test
