#include "app/shell/home_page.h"

#include <QVBoxLayout>

#include "features/conversations/presentation/home_fresh_start.h"
#include "features/conversations/presentation/thread_screen.h"

namespace vemba {

HomePage::HomePage(Container& container, QWidget* parent)
    : QWidget(parent), container_(container), watcher_(this, [] {}, &container) {
  setObjectName(QStringLiteral("home-screen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  remount();
  watcher_.listen(homeFreshStartProvider, [this](const int&) { remount(); });
}

void HomePage::remount() {
  if (view_) view_->deleteLater();
  view_ = new ThreadScreen(container_, QString(), ThreadLayout::chat, false, this);
  layout()->addWidget(view_);
  view_->show();
}

}  // namespace vemba
