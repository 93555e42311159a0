/*
 * Keeps a reload action in a direct child object of its widget, found again by object name and
 * destroyed with the widget. run() climbs from the focus to the page, then tries the page itself,
 * then the parts inside it.
 */
#include "core/navigation/page_refresh.h"

namespace vemba {

PageRefresh::PageRefresh(QWidget* widget, std::function<void()> action) : QObject(widget), action_(std::move(action)) {
  setObjectName(QStringLiteral("page-refresh"));
}

PageRefresh* PageRefresh::on(const QWidget* widget) {
  return widget ? widget->findChild<PageRefresh*>(QStringLiteral("page-refresh"), Qt::FindDirectChildrenOnly) : nullptr;
}

void PageRefresh::set(QWidget* widget, std::function<void()> action) {
  if (!widget) return;
  if (PageRefresh* existing = on(widget)) {
    // Replaced in place, so a widget holds one action at most.
    existing->action_ = std::move(action);
    return;
  }
  new PageRefresh(widget, std::move(action));
}

bool PageRefresh::run(QWidget* page, QWidget* focus) {
  if (!page) return false;
  if (focus && (focus == page || page->isAncestorOf(focus))) {
    for (QWidget* w = focus; w; w = w == page ? nullptr : w->parentWidget())
      if (PageRefresh* r = on(w); r && r->action_) {
        r->action_();
        return true;
      }
  }
  if (PageRefresh* r = on(page); r && r->action_) {
    r->action_();
    return true;
  }
  // isVisibleTo() passes over parts hidden within the page, such as those on another tab.
  for (PageRefresh* r : page->findChildren<PageRefresh*>(QStringLiteral("page-refresh"))) {
    auto* owner = static_cast<QWidget*>(r->parent());
    if (r->action_ && owner->isVisibleTo(page)) {
      r->action_();
      return true;
    }
  }
  return false;
}

}  // namespace vemba
#include "moc_page_refresh.cpp"
