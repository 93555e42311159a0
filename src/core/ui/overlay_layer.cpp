/*
 * Keeps a host widget's overlay entries above its pages and sized to it. The layer watches the
 * host's events: a resize lays out the entries again, and a newly added page widget queues a
 * restack and a pageChanged signal. Both wait for a microtask, with a flag each, so several pages
 * added in one turn cause one of each.
 */
#include "core/ui/overlay_layer.h"

#include <QChildEvent>
#include <QEvent>

#include "core/async/scheduler.h"

namespace vemba {

OverlayLayer::OverlayLayer(QWidget* host) : QObject(host), host_(host) {
  setObjectName(QStringLiteral("overlay-layer"));
  host_->installEventFilter(this);
}

OverlayLayer* OverlayLayer::install(QWidget* host) {
  if (!host) return nullptr;
  // Direct children only, so that a layer installed on a nested host is not taken for this host's
  // own.
  if (auto* existing = host->findChild<OverlayLayer*>(QString(), Qt::FindDirectChildrenOnly)) return existing;
  return new OverlayLayer(host);
}

OverlayLayer* OverlayLayer::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* layer = w->findChild<OverlayLayer*>(QString(), Qt::FindDirectChildrenOnly)) return layer;
  }
  return nullptr;
}

// Inserting an entry again moves it to the top instead of listing it twice. It is laid out before
// it is shown, so it does not appear at a stale size.
void OverlayLayer::insert(OverlayEntry* entry) {
  if (!entry) return;
  entries_.removeAll(entry);
  entries_.append(entry);
  entry->setParent(host_);
  entry->layoutIn(host_->rect());
  entry->show();
  restack();
}

void OverlayLayer::remove(OverlayEntry* entry) {
  // An entry that is not in this layer is left untouched, and a second removal does nothing.
  if (!entry || !entries_.removeAll(entry)) return;
  entry->hide();
  entry->deleteLater();
}

bool OverlayLayer::contains(const OverlayEntry* entry) const {
  for (const auto& e : entries_)
    if (e == entry) return true;
  return false;
}

QList<OverlayEntry*> OverlayLayer::entries() const {
  QList<OverlayEntry*> result;
  for (const auto& e : entries_)
    if (e) result.append(e);
  return result;
}

void OverlayLayer::restack() {
  // Entries deleted elsewhere leave null pointers behind, which have to go before the loop
  // dereferences each one. Raising in list order leaves the last inserted on top.
  entries_.removeAll(nullptr);
  for (const auto& e : entries_) e->raise();
}

void OverlayLayer::queuePageChanged() {
  pageChangeQueued_ = true;
  // The layer may be destroyed before the microtask runs, so the lambda holds a guarded pointer
  // and checks it.
  QPointer<OverlayLayer> self(this);
  Scheduler::microtask([self] {
    if (!self) return;
    // Cleared before the signal, so a page added by one of its receivers queues another one.
    self->pageChangeQueued_ = false;
    emit self->pageChanged();
  });
}

bool OverlayLayer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == host_) {
    if (event->type() == QEvent::Resize) {
      for (const auto& e : entries_)
        if (e) e->layoutIn(host_->rect());
    }
    // A new page widget on the host (the router swapped pages): blurred backdrops capture again.
    if (event->type() == QEvent::ChildAdded && !pageChangeQueued_) {
      auto* child = static_cast<QChildEvent*>(event)->child();
      if (child->isWidgetType() && !qobject_cast<OverlayEntry*>(child)) queuePageChanged();
    }
    if (event->type() == QEvent::ChildAdded && !restackQueued_) {
      // A page added after an overlay must not cover it; raise the overlays once the turn ends.
      auto* child = static_cast<QChildEvent*>(event)->child();
      if (child->isWidgetType() && !qobject_cast<OverlayEntry*>(child)) {
        restackQueued_ = true;
        QPointer<OverlayLayer> self(this);
        Scheduler::microtask([self] {
          if (!self) return;
          self->restackQueued_ = false;
          self->restack();
        });
      }
    }
  }
  // The host still gets its events; the layer only looks on.
  return QObject::eventFilter(watched, event);
}

}  // namespace vemba
#include "moc_overlay_layer.cpp"
