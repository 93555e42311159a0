#pragma once

#include <QAccessible>
#include <QString>
#include <QWidget>

class QLabel;

namespace vemba {

// What assistive technology reads from a control that paints itself instead of being a standard one
// (a row, a card, a pill drawn by hand): its role, its name, and its state, kept as properties so the
// control needs no interface of its own. Controls built on QAbstractButton get their role from Qt and
// need only a name when they show no text.
void setAccessibleRole(QWidget* widget, QAccessible::Role role, const QString& name = QString());
// The checked state of a painted toggle, or none (not checkable).
void setAccessibleChecked(QWidget* widget, bool checked);
// Busy while the control's work runs (a button waiting for its answer).
void setAccessibleBusy(QWidget* widget, bool busy);
// A rich-text label's links read as link objects inside it (a screen reader lists and follows them);
// pressing one activates it as a click does. For a label class of its own (Qt's interface serves QLabel).
void exposeLabelLinks(QLabel* label);
// The name changed while the control shows: tells a screen reader.
void announceNameChange(QWidget* widget);
// What a painted text says when no name is given (its shown text); read as its name.
void setAccessibleText(QWidget* widget, const QString& text);

// Keeps `child` out of what assistive tools read under its parent (a repeated copy of something read
// already); set before the parent is first read.
void setAccessibleHidden(QWidget* child, bool hidden = true);
// `widget`'s children marked hidden are left out of what it gives assistive tools; set at construction.
void setReadsOnlyUnhiddenChildren(QWidget* widget);

// A status only assistive technology reads: each say() changes its name, which a screen reader speaks
// (Qt 6.4 has no announcement event). Stands in a corner of its parent, one pixel, painting nothing.
class SpokenStatus : public QWidget {
public:
  explicit SpokenStatus(QWidget* parent);
  void say(const QString& text);
  int said() const { return said_; }

private:
  int said_ = 0;
};

// Installs the interface factory for painted controls (once).
void installAccessibility();

}  // namespace vemba
