#pragma once

class QWidget;

namespace vemba {

// Whether the shell's floating menu button is shown over the page (true when nothing says otherwise).
// The shell sets it per page; a page's header reads it to leave room for the button.
struct MenuVisibility {
  static bool of(const QWidget* widget);
  static void set(QWidget* page, bool visible);
};

}  // namespace vemba
