/*
 * Centres one loader in a single grid cell; the alignment keeps the loader from being stretched to
 * fill the cell.
 */
#include "core/widgets/loading_view.h"

#include <QGridLayout>

#include "core/widgets/vemba_loader.h"

namespace vemba {

LoadingView::LoadingView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(new VembaLoader(22, std::nullopt, this), 0, 0, Qt::AlignCenter);
}

}  // namespace vemba
#include "moc_loading_view.cpp"
