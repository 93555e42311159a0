#include "app/vemba_main.h"

#include <QLabel>
#include <QMainWindow>

#include "app/app_fonts.h"

namespace vemba {

void vembaMain(QMainWindow& window, PlatformRegistry&) {
  installAppFonts();
  auto* root = new QLabel(QStringLiteral("Vemba"));
  root->setObjectName(QStringLiteral("app-root"));
  root->setAlignment(Qt::AlignCenter);
  window.setCentralWidget(root);
}

}  // namespace vemba
