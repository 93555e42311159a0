/*
 * A widget that builds one NewChatView from the given container and router and hands it out
 * through view().
 */
#pragma once

#include <QWidget>

#include "core/container/container.h"

namespace vemba {

class NewChatView;
class Router;

// Home ("/"): the new-chat view.
class HomePage : public QWidget {
  Q_OBJECT
public:
  HomePage(Container& container, Router* router, QWidget* parent = nullptr);
  NewChatView* view() const { return view_; }

private:
  NewChatView* view_;
};

}  // namespace vemba
