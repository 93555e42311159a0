/*
 * Tells screen readers, through Qt's accessibility classes, what self-painted widgets are, say and
 * do. The setters store role, text and state as dynamic properties on the widget and, where
 * readers must hear of a change, send an event. When Qt first asks for a widget's interface,
 * paintedControlFactory picks a class from those properties and the widget's type; the interface
 * then reads the properties afresh at each query. Qt keeps an interface once made, so whatever
 * decides its class must be set before the first query. Label links have no widget, so their
 * interfaces are registered separately and found by id.
 */
#include "core/ui/accessibility.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>

namespace vemba {
namespace {

// Dynamic property names, shared by the setters and the interfaces. An unset property reads as an
// invalid QVariant, which is how the code tells "never given" from false or 0.
const char* const kRole = "vembaAccessibleRole";
const char* const kChecked = "vembaAccessibleChecked";
const char* const kBusy = "vembaAccessibleBusy";
const char* const kText = "vembaAccessibleText";
const char* const kHidden = "vembaAccessibleHidden";
const char* const kFilters = "vembaAccessibleFiltersChildren";
const char* const kOutOfSight = "outOfSight";
const char* const kLinks = "vembaLabelLinks";

// Drawn nowhere the user can see: clipped away by a parent (a row scrolled out of its list) or kept
// behind another by its owner (a stacked card).
bool outOfSight(const QWidget* w) {
  // A widget that is not shown already counts as invisible in Qt's own state; offscreen is kept
  // for shown widgets that cannot be seen.
  if (!w->isVisible()) return false;
  // Starts at the widget itself, so marking a card also covers everything inside it. The window's
  // own property is not looked at.
  for (const QWidget* up = w; up && !up->isWindow(); up = up->parentWidget())
    if (up->property(kOutOfSight).toBool()) return true;
  return w->visibleRegion().isEmpty();
}

// The rows of a list: a scrolling list's rows stand in its viewport.
QWidget* rowsHost(QWidget* list) {
  if (auto* area = qobject_cast<QAbstractScrollArea*>(list)) return area->viewport();
  return list;
}

// A list's rows in the order they stand on screen, whatever order they were made in (a list that
// reuses row widgets makes them as the user scrolls).
QList<QWidget*> rowsInReadingOrder(QWidget* list) {
  QList<QWidget*> rows;
  for (QObject* child : rowsHost(list)->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    // Leaves out popups parented to the list, row widgets that are currently hidden, and the focus
    // ring, which is decoration and would otherwise be counted as a row.
    if (w && !w->isWindow() && w->isVisible() && w->objectName() != u"focus-ring") rows.append(w);
  }
  // Top edge first, then left: rows at (0,40), (120,0) and (0,0) are read as (0,0), (120,0),
  // (0,40). Rows at the same position keep their child order.
  std::stable_sort(rows.begin(), rows.end(), [](const QWidget* a, const QWidget* b) {
    const QRect ra = a->geometry(), rb = b->geometry();
    return ra.top() != rb.top() ? ra.top() < rb.top() : ra.left() < rb.left();
  });
  return rows;
}

// Interface for a widget that draws itself. It holds no state of its own, so a property changed
// later shows at the next query. The value side is inherited by all instances but offered just for
// sliders.
class PaintedControl : public QAccessibleWidget, public QAccessibleValueInterface {
public:
  PaintedControl(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

  static bool isActivatable(QAccessible::Role role) {
    return role == QAccessible::Button || role == QAccessible::ListItem || role == QAccessible::CheckBox ||
           role == QAccessible::RadioButton ||
           role == QAccessible::Link || role == QAccessible::PageTab || role == QAccessible::MenuItem;
  }

  QAccessible::Role role() const override {
    // The property wins over the role passed to the constructor, so a role changed after the
    // interface was made still takes effect.
    const QVariant asked = widget()->property(kRole);
    if (asked.isValid()) return QAccessible::Role(asked.toInt());
    // A button of our own with no role given: read as Qt reads a button.
    auto* button = qobject_cast<QAbstractButton*>(widget());
    return button && button->isCheckable() ? QAccessible::CheckBox : QAccessible::Button;
  }

  // The given name; else what a painted text shows; else a button's own text.
  QString text(QAccessible::Text t) const override {
    // Fallbacks apply to the name alone; other kinds of text come from Qt. The ampersand that
    // marks a shortcut letter is dropped, so "&Save" is read as "Save".
    QString said = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && said.isEmpty()) said = widget()->property(kText).toString();
    if (t == QAccessible::Name && said.isEmpty())
      if (auto* button = qobject_cast<QAbstractButton*>(widget())) said = button->text().remove(u'&');
    return said;
  }

  QAbstractSlider* slider() const { return qobject_cast<QAbstractSlider*>(widget()); }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // The caller gets a bare pointer, and with two base classes the value part lies at another
    // address than the object, so the cast to that exact base is needed.
    if (type == QAccessible::ValueInterface && slider()) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QVariant currentValue() const override { return slider() ? slider()->value() : 0; }
  void setCurrentValue(const QVariant& value) override {
    // QAbstractSlider limits the value to its range and emits valueChanged, so a change made by a
    // reader reaches the same slots as a drag.
    if (slider()) slider()->setValue(value.toInt());
  }
  QVariant maximumValue() const override { return slider() ? slider()->maximum() : 0; }
  QVariant minimumValue() const override { return slider() ? slider()->minimum() : 0; }
  QVariant minimumStepSize() const override { return slider() ? slider()->singleStep() : 0; }

  // A list reads its rows in screen order, with nothing between it and them.
  bool readsRows() const { return role() == QAccessible::List; }

  int childCount() const override {
    // childCount, child and indexOfChild each rebuild the same sorted list and must keep using the
    // same rule, or an index from one would name another row in the next. An index holds just
    // until the list scrolls or its rows change.
    if (!readsRows()) return QAccessibleWidget::childCount();
    return int(rowsInReadingOrder(widget()).size());
  }

  QAccessibleInterface* child(int index) const override {
    if (!readsRows()) return QAccessibleWidget::child(index);
    const QList<QWidget*> rows = rowsInReadingOrder(widget());
    if (index < 0 || index >= rows.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(rows.at(index));
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!readsRows()) return QAccessibleWidget::indexOfChild(child);
    if (!child) return -1;
    // A row that has been hidden, or an interface without a widget, is not in the list and gives
    // -1.
    return int(rowsInReadingOrder(widget()).indexOf(qobject_cast<QWidget*>(child->object())));
  }

  // A row of a scrolling list belongs to the list, not to the viewport it stands in.
  QAccessibleInterface* parent() const override {
    QWidget* up = widget()->parentWidget();
    if (up && up->parentWidget()) {
      auto* area = qobject_cast<QAbstractScrollArea*>(up->parentWidget());
      // Mirrors child(): the list hands out the rows of its viewport, so those rows must name the
      // list as parent for a reader to walk both ways. A scroll area without the List role keeps
      // Qt's normal parent.
      if (area && area->viewport() == up && area->property(kRole).toInt() == int(QAccessible::List))
        return QAccessible::queryAccessibleInterface(area);
    }
    return QAccessibleWidget::parent();
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (outOfSight(widget())) s.offscreen = true;
    // An explicit checked property takes precedence over the button's own check state, which is
    // used further down just when the property was never set.
    const QVariant checked = widget()->property(kChecked);
    if (checked.isValid()) {
      s.checkable = true;
      s.checked = checked.toBool();
    }
    if (widget()->property(kBusy).toBool()) s.busy = true;
    if (auto* button = qobject_cast<QAbstractButton*>(widget())) {
      if (button->isDown()) s.pressed = true;
      if (button->isCheckable() && !checked.isValid()) {
        s.checkable = true;
        s.checked = button->isChecked();
      }
    }
    return s;
  }

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    // Put first so that pressing comes before the actions Qt adds, such as taking focus. A
    // disabled control does not offer it.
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
    // click() runs the button's usual signals and does nothing while it is disabled. Other widgets
    // have no such call, so they get a full Return keystroke, press then release, delivered at
    // once because the events live on this stack.
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      button->click();
      return;
    }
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

  // Overridden because the inherited version falls back to Button, which would be wrong for a
  // plain container.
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
  // The one list behind childCount, child and indexOfChild. Children that are merely invisible
  // stay in it, and order is that of children(), not of position on screen. The mark is read on
  // each call, so hiding a child works at the next query.
  QList<QWidget*> shown() const {
    QList<QWidget*> out;
    for (QObject* o : widget()->children()) {
      auto* w = qobject_cast<QWidget*>(o);
      if (w && !w->isWindow() && !w->property(kHidden).toBool()) out.append(w);
    }
    return out;
  }
};

// A dropdown of our own: read as Qt reads one (named by what it shows, its list its child, opened by
// its action), and not as shown once scrolled out of sight.
class ChoiceControl : public PaintedControl {
public:
  explicit ChoiceControl(QComboBox* box) : PaintedControl(box, QAccessible::ComboBox) {}
  QComboBox* box() const { return static_cast<QComboBox*>(widget()); }

  QAccessible::Role role() const override { return QAccessible::ComboBox; }
  QString text(QAccessible::Text t) const override {
    // With an accessible name "Country" and "France" chosen, the name is "Country" and the value
    // "France"; without one, both are "France".
    if (t == QAccessible::Value || (t == QAccessible::Name && widget()->accessibleName().isEmpty()))
      return box()->currentText();
    return PaintedControl::text(t);
  }
  int childCount() const override { return box()->view() ? 1 : 0; }
  QAccessibleInterface* child(int index) const override {
    return index == 0 && box()->view() ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && box()->view() && child->object() == box()->view() ? 0 : -1;
  }
  QAccessible::State state() const override {
    QAccessible::State s = PaintedControl::state();
    s.expandable = true;
    s.expanded = box()->view() && box()->view()->isVisible();
    return s;
  }
  // Both actions open the popup. This replaces the inherited list, so no other action is offered.
  QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
  void doAction(const QString& name) override {
    if (name == showMenuAction() || name == pressAction()) box()->showPopup();
  }
};

// One link of a rich-text label: no widget of its own, so an interface the label's interface holds.
class LabelLink : public QAccessibleInterface, public QAccessibleActionInterface {
public:
  LabelLink(QLabel* label, QString text, QString href) : label_(label), text_(std::move(text)), href_(std::move(href)) {}

  // The registered interface can still be asked about after its label is gone; the QPointer then
  // reads null, and each method using the label checks it or passes the null on.
  bool isValid() const override { return label_; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return label_ ? label_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(label_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return text_;
    if (t == QAccessible::Value) return href_;
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!label_) return {};
    // Every link of a label reports the rectangle of the whole label in screen coordinates.
    return QRect(label_->mapToGlobal(QPoint()), label_->size());
  }
  QAccessible::Role role() const override { return QAccessible::Link; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.linked = true;
    if (!label_ || !label_->isVisible()) s.invisible = true;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    // Emits the label's own signal, so slots connected for a mouse click on the link also run
    // here.
    if (name == pressAction() && label_) emit label_->linkActivated(href_);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
  QPointer<QLabel> label_;
  QString text_;
  QString href_;
};

// A label with links: static text named by what it says, the links its children.
class LinkedLabel : public QAccessibleWidget {
public:
  explicit LinkedLabel(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}
  QLabel* label() const { return static_cast<QLabel*>(widget()); }
  QList<QAccessible::Id> ids() const {
    QList<QAccessible::Id> out;
    for (const QVariant& id : label()->property(kLinks).toList()) out.append(QAccessible::Id(id.toUInt()));
    return out;
  }
  QString text(QAccessible::Text t) const override {
    // An accessible name set on the label wins. Otherwise the rich text is reduced to its words,
    // with line breaks and runs of spaces made single spaces.
    if (t != QAccessible::Name || !label()->accessibleName().isEmpty()) return QAccessibleWidget::text(t);
    QTextDocument doc;
    doc.setHtml(label()->text());
    return doc.toPlainText().simplified();
  }
  int childCount() const override { return int(ids().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QAccessible::Id> all = ids();
    return index >= 0 && index < all.size() ? QAccessible::accessibleInterface(all.at(index)) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // Links are compared by registered id, since they have no QObject to compare; a stranger gives
    // -1.
    return int(ids().indexOf(QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child))));
  }
};

// The order of the tests matters: filtering and links come before a plain role, because a widget
// with a role may also have either, and PaintedControl would then lose its child handling.
// Returning null leaves the widget to Qt's own interfaces.
QAccessibleInterface* paintedControlFactory(const QString&, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  if (object->property(kFilters).toBool()) {
    const QVariant role = object->property(kRole);
    return new FilteringWidget(static_cast<QWidget*>(object),
                               role.isValid() ? QAccessible::Role(role.toInt()) : QAccessible::Client);
  }
  if (auto* label = qobject_cast<QLabel*>(object); label && label->property(kLinks).isValid())
    return new LinkedLabel(label);
  const QVariant role = object->property(kRole);
  if (role.isValid()) return new PaintedControl(static_cast<QWidget*>(object), QAccessible::Role(role.toInt()));
  // Our own buttons (pills) too, so that one scrolled out of sight is not read as shown: asked here for
  // their own class, before Qt's interface for the button class they derive from.
  const bool ours = QByteArrayView(object->metaObject()->className()).startsWith("vemba::");
  // className() gives the nearest class that has Q_OBJECT, so a button subclass without that macro
  // is not recognised here.
  if (ours && qobject_cast<QAbstractButton*>(object))
    return new PaintedControl(static_cast<QWidget*>(object), QAccessible::Button);
  if (auto* box = qobject_cast<QComboBox*>(object); ours && box) return new ChoiceControl(box);
  if (ours && qobject_cast<QAbstractSlider*>(object)) {
    // PaintedControl::role() reads Button when no role is stored, so the slider's role has to be
    // written to the widget as well as passed on.
    object->setProperty(kRole, int(QAccessible::Slider));
    return new PaintedControl(static_cast<QWidget*>(object), QAccessible::Slider);
  }
  return nullptr;
}

void notify(QWidget* widget, QAccessible::Event type) {
  if (!QAccessible::isActive()) return;
  QAccessibleEvent event(widget, type);
  QAccessible::updateAccessibility(&event);
}

}  // namespace

void setAccessibleRole(QWidget* widget, QAccessible::Role role, const QString& name) {
  widget->setProperty(kRole, int(role));
  // A null name keeps the current one; an empty but non-null string clears it.
  if (!name.isNull()) widget->setAccessibleName(name);
}

void setAccessibleChecked(QWidget* widget, bool checked) {
  // Read before the write below to spot a repeat. The first call sends an event even for false,
  // because the control has just become checkable.
  const QVariant was = widget->property(kChecked);
  widget->setProperty(kChecked, checked);
  if (was.isValid() && was.toBool() == checked) return;
  if (!QAccessible::isActive()) return;
  QAccessible::State changed;
  // Marks which flag changed, not its new value; the reader fetches that from state(), so the
  // property is written first.
  changed.checked = true;
  QAccessibleStateChangeEvent event(widget, changed);
  QAccessible::updateAccessibility(&event);
}

void setAccessibleBusy(QWidget* widget, bool busy) {
  // Qt's own button interface knows no busy state: a button that can be busy is read as a painted one.
  if (!widget->property(kRole).isValid() && qobject_cast<QAbstractButton*>(widget))
    widget->setProperty(kRole, int(QAccessible::Button));
  // A property never set reads as false, so a first call with false stores nothing and sends no
  // event.
  if (widget->property(kBusy).toBool() == busy) return;
  widget->setProperty(kBusy, busy);
  if (!QAccessible::isActive()) return;
  QAccessible::State changed;
  changed.busy = true;
  QAccessibleStateChangeEvent event(widget, changed);
  QAccessible::updateAccessibility(&event);
}

// Call it once the label has its final text: the links are taken from the text at the first call,
// and later calls return at once, even if no link was found.
void exposeLabelLinks(QLabel* label) {
  if (label->property(kLinks).isValid()) return;
  QTextDocument doc;
  doc.setHtml(label->text());
  QVariantList ids;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment part = it.fragment();
      // A fragment is a run of text in one format. In "Read the terms or policy" with the last
      // noun and "terms" linked there are four fragments, of which two are anchors and become
      // links.
      if (!part.isValid() || !part.charFormat().isAnchor()) continue;
      auto* link = new LabelLink(label, part.text(), part.charFormat().anchorHref());
      // Registration hands the link to Qt's cache, which keeps it until it is deleted by id.
      ids.append(uint(QAccessible::registerAccessibleInterface(link)));
    }
  }
  // Must be stored before the query below: a label that has no interface yet then gets a
  // LinkedLabel, whose children save it from being dropped.
  label->setProperty(kLinks, ids);
  // An interface made for the label before it had links is dropped: the next one asked for holds them.
  if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(label); made && !made->childCount() && !ids.isEmpty())
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  // The ids are captured by value, because they must be at hand while the label is being
  // destroyed. Without this the links would stay registered after it.
  QObject::connect(label, &QObject::destroyed, [ids] {
    for (const QVariant& id : ids) QAccessible::deleteAccessibleInterface(QAccessible::Id(id.toUInt()));
  });
}

void announceNameChange(QWidget* widget) { notify(widget, QAccessible::NameChanged); }

void setAccessibleText(QWidget* widget, const QString& text) {
  if (widget->property(kText).toString() == text) return;
  widget->setProperty(kText, text);
  // While an accessible name is set, text() does not use the painted text, so the spoken name has
  // not changed and no event is due.
  if (widget->accessibleName().isEmpty()) notify(widget, QAccessible::NameChanged);
}

// Has an effect just under a parent passed to setReadsOnlyUnhiddenChildren. No event is sent.
void setAccessibleHidden(QWidget* child, bool hidden) { child->setProperty(kHidden, hidden); }

// Needed before the parent is first queried, since the factory looks at this mark when it chooses
// the class.
void setReadsOnlyUnhiddenChildren(QWidget* widget) { widget->setProperty(kFilters, true); }

SpokenStatus::SpokenStatus(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("spoken-status"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::NoFocus);
  // One pixel rather than none: an empty visible region would make outOfSight() report the status
  // as offscreen.
  setGeometry(0, 0, 1, 1);
  setAccessibleRole(this, QAccessible::StatusBar, QString());
  show();
}

void SpokenStatus::say(const QString& text) {
  ++said_;
  // The same words again are still news (a second reply): the name changes either way.
  if (accessibleName() == text) setAccessibleName(QString());
  // Stored before the event goes out, so a reader that asks for the name in response gets the new
  // words.
  setAccessibleName(text);
  notify(this, QAccessible::NameChanged);
}

// Call it before widgets are first queried, since interfaces Qt has already made are not replaced.
// Further calls do nothing.
void installAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(paintedControlFactory);
}

}  // namespace vemba
