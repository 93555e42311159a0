/*
 * Offers the step back to the installed router first, and falls back to the nearest stacked widget
 * above the context if there is none or it declines.
 */
#include "core/widgets/go_back.h"

#include <QStackedWidget>

namespace vemba {
namespace {
GoBackRouter& installedRouter() {
  static GoBackRouter router;
  return router;
}
}  // namespace

void setGoBackRouter(GoBackRouter router) { installedRouter() = std::move(router); }

void goBack(QWidget* context, const QString& fallback) {
  if (installedRouter() && installedRouter()(context, fallback)) return;
  // No router: a stacked page holder stands in for the navigator.
  for (QWidget* w = context; w; w = w->parentWidget()) {
    auto* stack = qobject_cast<QStackedWidget*>(w);
    if (!stack) continue;
    if (stack->count() > 1) {
      QWidget* top = stack->widget(stack->count() - 1);
      stack->removeWidget(top);
      // With three pages, index 2 is removed and index 1 becomes current. Removal does not delete
      // the page, hence deleteLater().
      stack->setCurrentIndex(stack->count() - 1);
      top->deleteLater();
    }
    return;
  }
}

}  // namespace vemba
