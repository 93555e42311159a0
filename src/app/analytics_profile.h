#pragma once

#include <QObject>
#include <QString>

#include <optional>

#include "core/container/container.h"

namespace vemba {

// Sends the connected profile as person properties whenever it changes for the signed-in user: one
// setPersonProperties per distinct user id and map. Signing out forgets what was sent.
class AnalyticsProfile : public QObject {
public:
  AnalyticsProfile(Container& container, QObject* parent = nullptr);

private:
  Container& container_;
  std::optional<QString> rememberedKey_;
  Subscription subscription_;
};

}  // namespace vemba
