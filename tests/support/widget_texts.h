/*
 * Gathers the texts held by a widget's descendants into one list and looks for a substring in it;
 * hidden widgets count too, since visibility is not checked.
 */
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include "core/widgets/palette_text.h"

namespace vemba::test {

// Every text a widget tree shows: labels, palette texts and button labels, in tree order.
inline QStringList widgetTexts(const QWidget* root) {
  QStringList out;
  for (const QWidget* w : root->findChildren<QWidget*>()) {
    if (auto* label = qobject_cast<const QLabel*>(w))
      out.append(label->text());
    else if (auto* text = qobject_cast<const PaletteText*>(w))
      out.append(text->text());
    else if (auto* button = qobject_cast<const QAbstractButton*>(w))
      out.append(button->text());
    // Added beside the text, so one widget can give three entries; `root` itself gives none, as
    // findChildren returns descendants only.
    if (!w->accessibleName().isEmpty()) out.append(w->accessibleName());
    if (!w->toolTip().isEmpty()) out.append(w->toolTip());
  }
  return out;
}

inline bool showsText(const QWidget* root, const QString& needle) {
  for (const QString& t : widgetTexts(root))
    if (t.contains(needle)) return true;
  return false;
}

}  // namespace vemba::test
