/*
 * Stores the flag as a dynamic property on a page and reads it from the nearest widget upwards
 * that has one.
 */
#include "core/navigation/menu_visibility.h"

#include <QVariant>
#include <QWidget>

namespace vemba {
namespace {
const char* const menuVisibleProperty = "vembaMenuVisible";
}

bool MenuVisibility::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    const QVariant v = w->property(menuVisibleProperty);
    // An unset property is invalid, so an explicit false still ends the climb.
    if (v.isValid()) return v.toBool();
  }
  return true;
}

void MenuVisibility::set(QWidget* page, bool visible) { page->setProperty(menuVisibleProperty, visible); }

}  // namespace vemba
