#include "app/shell/home_page.h"

#include <QVBoxLayout>

#include "features/conversations/presentation/home_fresh_start.h"
#include "features/conversations/presentation/thread_screen.h"

namespace vemba {

HomePage::HomePage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("home-screen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  remount();
}

void HomePage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (started_) return;
  // The container is found once the page sits in its window.
  started_ = true;
  watcher_.listen(homeFreshStartProvider, [this](const int&) { remount(); });
}

void HomePage::remount() {
  if (view_) view_->deleteLater();
  view_ = new ThreadScreen(QString(), ThreadLayout::chat, false, this);
  layout()->addWidget(view_);
  view_->show();
}

}  // namespace vemba
