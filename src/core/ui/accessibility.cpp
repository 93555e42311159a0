#include "core/ui/accessibility.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace vemba {
namespace {

const char* const kRole = "vembaAccessibleRole";
const char* const kChecked = "vembaAccessibleChecked";
const char* const kBusy = "vembaAccessibleBusy";
const char* const kText = "vembaAccessibleText";
const char* const kHidden = "vembaAccessibleHidden";
const char* const kFilters = "vembaAccessibleFiltersChildren";

class PaintedControl : public QAccessibleWidget {
public:
  PaintedControl(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

  static bool isActivatable(QAccessible::Role role) {
    return role == QAccessible::Button || role == QAccessible::ListItem || role == QAccessible::CheckBox ||
           role == QAccessible::Link || role == QAccessible::PageTab || role == QAccessible::MenuItem;
  }

  QAccessible::Role role() const override { return QAccessible::Role(widget()->property(kRole).toInt()); }

  QString text(QAccessible::Text t) const override {
    QString s = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && s.isEmpty()) s = widget()->property(kText).toString();
    return s;
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    const QVariant checked = widget()->property(kChecked);
    if (checked.isValid()) {
      s.checkable = true;
      s.checked = checked.toBool();
    }
    if (widget()->property(kBusy).toBool()) s.busy = true;
    return s;
  }

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (isActivatable(role()) && widget()->isEnabled()) names.prepend(pressAction());
    return names;
  }

  // Pressing is what Enter does on the focused control.
  void doAction(const QString& name) override {
    if (name != pressAction()) {
      QAccessibleWidget::doAction(name);
      return;
    }
    QWidget* w = widget();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
  }
};

// A widget whose children marked hidden are not read: the others are its children, in their order.
class FilteringWidget : public PaintedControl {
public:
  using PaintedControl::PaintedControl;

  QAccessible::Role role() const override {
    const QVariant role = widget()->property(kRole);
    return role.isValid() ? QAccessible::Role(role.toInt()) : QAccessible::Client;
  }
  int childCount() const override { return int(shown().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> list = shown();
    return index >= 0 && index < list.size() ? QAccessible::queryAccessibleInterface(list[index]) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    return int(shown().indexOf(qobject_cast<QWidget*>(child->object())));
  }

private:
  QList<QWidget*> shown() const {
    QList<QWidget*> out;
    for (QObject* o : widget()->children()) {
      auto* w = qobject_cast<QWidget*>(o);
      if (w && !w->isWindow() && !w->property(kHidden).toBool()) out.append(w);
    }
    return out;
  }
};

QAccessibleInterface* paintedControlFactory(const QString&, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  if (object->property(kFilters).toBool()) {
    const QVariant role = object->property(kRole);
    return new FilteringWidget(static_cast<QWidget*>(object),
                               role.isValid() ? QAccessible::Role(role.toInt()) : QAccessible::Client);
  }
  const QVariant role = object->property(kRole);
  if (!role.isValid()) return nullptr;
  return new PaintedControl(static_cast<QWidget*>(object), QAccessible::Role(role.toInt()));
}

void notify(QWidget* widget, QAccessible::Event type) {
  if (!QAccessible::isActive()) return;
  QAccessibleEvent event(widget, type);
  QAccessible::updateAccessibility(&event);
}

}  // namespace

void setAccessibleRole(QWidget* widget, QAccessible::Role role, const QString& name) {
  widget->setProperty(kRole, int(role));
  if (!name.isNull()) widget->setAccessibleName(name);
}

void setAccessibleChecked(QWidget* widget, bool checked) {
  const QVariant was = widget->property(kChecked);
  widget->setProperty(kChecked, checked);
  if (was.isValid() && was.toBool() == checked) return;
  if (!QAccessible::isActive()) return;
  QAccessible::State changed;
  changed.checked = true;
  QAccessibleStateChangeEvent event(widget, changed);
  QAccessible::updateAccessibility(&event);
}

void setAccessibleBusy(QWidget* widget, bool busy) {
  // Qt's own button interface knows no busy state: a button that can be busy is read as a painted one.
  if (!widget->property(kRole).isValid() && qobject_cast<QAbstractButton*>(widget))
    widget->setProperty(kRole, int(QAccessible::Button));
  if (widget->property(kBusy).toBool() == busy) return;
  widget->setProperty(kBusy, busy);
  if (!QAccessible::isActive()) return;
  QAccessible::State changed;
  changed.busy = true;
  QAccessibleStateChangeEvent event(widget, changed);
  QAccessible::updateAccessibility(&event);
}

void announceNameChange(QWidget* widget) { notify(widget, QAccessible::NameChanged); }

void setAccessibleText(QWidget* widget, const QString& text) {
  if (widget->property(kText).toString() == text) return;
  widget->setProperty(kText, text);
  if (widget->accessibleName().isEmpty()) notify(widget, QAccessible::NameChanged);
}

void setAccessibleHidden(QWidget* child, bool hidden) { child->setProperty(kHidden, hidden); }

void setReadsOnlyUnhiddenChildren(QWidget* widget) { widget->setProperty(kFilters, true); }

void installAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(paintedControlFactory);
}

}  // namespace vemba
