#pragma once

#include <QWidget>

namespace vemba {

// A loader in the middle of the area: a first load is under way.
class LoadingView : public QWidget {
  Q_OBJECT
public:
  explicit LoadingView(QWidget* parent = nullptr);
};

}  // namespace vemba
