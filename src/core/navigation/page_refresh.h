#pragma once

#include <QObject>
#include <QWidget>

#include <functional>

namespace vemba {

// The desktop form of pull-to-refresh: a page (or a part of one) gives the action that loads it
// again, and F5 runs the one nearest the focus on the router's current page.
class PageRefresh : public QObject {
  Q_OBJECT
public:
  // Gives `widget` its refresh action (replacing an earlier one); it goes with the widget.
  static void set(QWidget* widget, std::function<void()> action);
  // Runs the action nearest `focus` (itself or an ancestor) inside `page`, else the first visible
  // one in `page`. False when the page has none.
  static bool run(QWidget* page, QWidget* focus);

private:
  explicit PageRefresh(QWidget* widget, std::function<void()> action);
  static PageRefresh* on(const QWidget* widget);
  std::function<void()> action_;
};

}  // namespace vemba
