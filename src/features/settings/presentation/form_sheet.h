#pragma once

#include <QVariant>
#include <QWidget>

#include <optional>

#include <QCoro/QCoroTask>

#include "core/widgets/page_kit.h"

namespace vemba {

// The sheet of the settings forms: the standard sheet in the page's background colour, its content
// 24 px from the sides and the bottom, scrolling when it does not fit. Escape, the close button or a
// click beside it dismisses it.
class FormSheet : public VembaSheet {
  Q_OBJECT
public:
  explicit FormSheet(QWidget* child, QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Shows `child` in a FormSheet; the value the child closes it with (ModalRoute::close), or nothing when
// dismissed. The sheet takes the child.
QCoro::Task<std::optional<QVariant>> showFormSheet(const QWidget* context, QWidget* child);

}  // namespace vemba
