#include "app/shell/home_page.h"

#include <QVBoxLayout>

#include "core/design/icons.h"
#include "features/home/presentation/new_chat_view.h"

namespace vemba {

HomePage::HomePage(Container& container, Router* router, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("home-screen"));
  // Home's first frame draws icons, after it has measured its text.
  Icons::loadFontsBeforeFirstFrame();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = new NewChatView(container, router, this);
  layout->addWidget(view_);
}

}  // namespace vemba
#include "moc_home_page.cpp"
