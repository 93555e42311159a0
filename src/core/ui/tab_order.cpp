#include "core/ui/tab_order.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>

#include <algorithm>
#include <numeric>

namespace vemba::TabOrder {
namespace {

bool isScope(const QWidget* w) { return w->isWindow() || w->property("tabScope").toBool(); }

QWidget* scopeOf(QWidget* w) {
  for (QWidget* up = w; up; up = up->parentWidget())
    if (isScope(up) && up->isVisible()) return up;
  return w->window();
}

// Whether a scroll area above can bring the widget into view: a scroll area, a list that scrolls its
// rows up and down, or a row that moves its focused item into view itself.
bool scrollable(const QWidget* w) {
  for (const QWidget* up = w->parentWidget(); up; up = up->parentWidget()) {
    if (qobject_cast<const QScrollArea*>(up) || up->property("bringsFocusIntoView").toBool()) return true;
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(up);
        area && area->viewport()->isAncestorOf(w) && area->verticalScrollBar()->maximum() > 0)
      return true;
  }
  return false;
}

// A control clipped out of sight by a parent that cannot scroll to it (a carousel's item past its edge) is
// no stop: the focus would go where the user cannot see it.
bool tabStop(const QWidget* w) {
  if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || w->focusProxy() || w->objectName() == u"focus-ring")
    return false;
  // Kept behind another by its owner (a stacked card): shown, but not where the user can see it.
  for (const QWidget* up = w; up && !up->isWindow(); up = up->parentWidget())
    if (up->property("outOfSight").toBool()) return false;
  return !w->visibleRegion().isEmpty() || scrollable(w);
}

// Depth first: the widget, then its shown children in reading order. `all` gets every shown widget (where
// a focused widget that Tab itself skips stands), `stops` only those Tab lands on.
// A child that covers its whole parent and takes no focus is a layer (a page host, an overlay for
// floating buttons), not a line of its own: its children are read among its parent's, where they stand.
bool isLayer(const QWidget* child, const QWidget* parent) {
  return child->geometry() == parent->rect() && child->focusPolicy() == Qt::NoFocus && !child->children().isEmpty();
}

void gather(QWidget* w, QPoint offset, QWidget* root, QList<QWidget*>& layers, QList<QWidget*>& children,
            QList<QRect>& boxes) {
  for (QObject* child : w->children()) {
    auto* c = qobject_cast<QWidget*>(child);
    if (!c || c->isWindow() || !c->isVisible()) continue;
    if (isLayer(c, w) && c != root) {
      layers.append(c);
      gather(c, offset + c->pos(), root, layers, children, boxes);
      continue;
    }
    children.append(c);
    // A container reads from where its content begins (a header indented past a floating button).
    QRect box = c->geometry().translated(offset);
    const QRect content = c->childrenRect();
    if (!content.isEmpty() && content.left() > 0) box.setLeft(box.left() + std::min(content.left(), box.width() - 1));
    boxes.append(box);
  }
}

void walk(QWidget* w, QList<QWidget*>& all) {
  all.append(w);
  QList<QWidget*> layers;
  QList<QWidget*> children;
  QList<QRect> boxes;
  gather(w, QPoint(), w, layers, children, boxes);
  all.append(layers);
  for (int i : readingOrder(boxes)) walk(children.at(i), all);
}

// Editable text that has a use for Tab of its own.
bool takesTab(const QWidget* w) {
  if (auto* edit = qobject_cast<const QPlainTextEdit*>(w)) return !edit->isReadOnly() && !edit->tabChangesFocus();
  if (auto* edit = qobject_cast<const QTextEdit*>(w)) return !edit->isReadOnly() && !edit->tabChangesFocus();
  return false;
}

// A control in a scroll area brought into view, as the area does when its own Tab handling moves focus.
void bringIntoView(QWidget* w) {
  constexpr int kMargin = 8;
  for (QWidget* up = w->parentWidget(); up; up = up->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(up)) {
      area->ensureWidgetVisible(w);
    } else if (auto* list = qobject_cast<QAbstractScrollArea*>(up); list && list->viewport()->isAncestorOf(w)) {
      QWidget* port = list->viewport();
      const QRect box(w->mapTo(port, QPoint()), w->size());
      QScrollBar* bar = list->verticalScrollBar();
      if (box.bottom() > port->height())
        bar->setValue(bar->value() + box.bottom() - port->height() + kMargin);
      else if (box.top() < 0)
        bar->setValue(bar->value() + box.top() - kMargin);
    }
  }
}

class TabWatcher : public QObject {
public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) return false;
    if (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) return false;  // Ctrl+Tab is the control's
    QWidget* focused = QApplication::focusWidget();
    if (!focused || watched != focused || takesTab(focused)) return false;
    const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
    QWidget* to = next(focused, back);
    if (!to || to == focused) return false;
    to->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    bringIntoView(to);
    return true;
  }
};

}  // namespace

QList<int> readingOrder(const QList<QRect>& boxes) {
  QList<int> byMiddle(boxes.size());
  std::iota(byMiddle.begin(), byMiddle.end(), 0);
  std::stable_sort(byMiddle.begin(), byMiddle.end(), [&](int a, int b) {
    const QPoint ca = boxes[a].center(), cb = boxes[b].center();
    return ca.y() != cb.y() ? ca.y() < cb.y() : ca.x() < cb.x();
  });
  QList<int> order;
  QList<bool> taken(boxes.size(), false);
  for (int first : byMiddle) {
    if (taken[first]) continue;
    const QRect band = boxes[first];
    QList<int> line;
    for (int i : byMiddle) {
      if (taken[i]) continue;
      const int middle = boxes[i].center().y();
      if (middle >= band.top() && middle <= band.bottom()) {
        line.append(i);
        taken[i] = true;
      }
    }
    std::stable_sort(line.begin(), line.end(), [&](int a, int b) { return boxes[a].left() < boxes[b].left(); });
    order.append(line);
  }
  return order;
}

QList<QWidget*> chain(QWidget* scope) {
  QList<QWidget*> all;
  walk(scope, all);
  QList<QWidget*> stops;
  for (QWidget* w : all)
    if (w != scope && tabStop(w)) stops.append(w);
  return stops;
}

QWidget* next(QWidget* from, bool back) {
  QWidget* scope = scopeOf(from);
  QList<QWidget*> all;
  walk(scope, all);
  const qsizetype n = all.size();
  qsizetype at = all.indexOf(from);
  if (at < 0) at = back ? 0 : n - 1;
  for (qsizetype step = 1; step <= n; ++step) {
    QWidget* w = all.at(((back ? at - step : at + step) % n + n) % n);
    if (w != scope && tabStop(w)) return w;
  }
  return nullptr;
}

void install(QApplication& app) {
  static QApplication* installedOn = nullptr;
  if (installedOn == &app) return;
  installedOn = &app;
  static auto* watcher = new TabWatcher();  // lives as long as the process
  app.installEventFilter(watcher);
}

}  // namespace vemba::TabOrder
