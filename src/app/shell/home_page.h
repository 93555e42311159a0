#pragma once

#include <QWidget>

#include "core/container/container.h"

namespace vemba {

class NewChatView;

// Home ("/"): the new-chat view.
class HomePage : public QWidget {
  Q_OBJECT
public:
  explicit HomePage(Container& container, QWidget* parent = nullptr);
  NewChatView* view() const { return view_; }

private:
  NewChatView* view_;
};

}  // namespace vemba
