/*
 * Builds a horizontal virtual column inside a scroll area without frame or bars, and returns both
 * so that the caller can reach either.
 */
#include "core/widgets/chip_row.h"

#include <QScrollArea>

namespace vemba {

ChipRow chipRow(int count, VirtualColumn::Create chip, const QString& rowName, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  // Created without a parent because setWidget below makes the scroll area its owner.
  auto* chips = new VirtualColumn;
  chips->setObjectName(rowName);
  chips->setOrientation(Qt::Horizontal);
  chips->setSpacing(6);
  chips->setEstimatedRowHeight(96);
  chips->setWholeUpTo(40);  // a usual row stays whole: every chip reachable by Tab at once
  chips->setAutoFillBackground(false);
  scroll->setWidget(chips);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Hidden bars take nothing from the fixed height of 36.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFixedHeight(36);
  scroll->viewport()->setAutoFillBackground(false);
  chips->setRows(std::move(chip));
  chips->setCount(count);
  return {scroll, chips};
}

}  // namespace vemba
