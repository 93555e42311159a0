#include "app/vemba_main.h"

#include <QLabel>
#include <QMainWindow>

namespace vemba {

void vembaMain(QMainWindow& window, PlatformRegistry&) {
  auto* root = new QLabel(QStringLiteral("Vemba"));
  root->setAlignment(Qt::AlignCenter);
  window.setCentralWidget(root);
}

}  // namespace vemba
