#pragma once

#include <QWidget>

#include <optional>

#include "core/widgets/vemba_pose.h"

namespace vemba {

// Nothing to show: the mascot in a pose, a title and an optional line under it.
class EmptyView : public QWidget {
  Q_OBJECT
public:
  EmptyView(const QString& title, std::optional<QString> message, VembaPose pose, QWidget* parent = nullptr);
};

}  // namespace vemba
