#pragma once

#include <QString>

#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/utils/json.h"

namespace vemba {

// The call assistant's inbound line as the server keeps it: the user's own number once forwarding was set
// up, the assistant's line, a number it proposes and the ring time.
struct ForwardSetup {
  std::optional<QString> phone;
  std::optional<QString> line;
  std::optional<QString> suggested;
  std::optional<int> ringSeconds;

  static ForwardSetup fromJson(const Json& json);
  bool operator==(const ForwardSetup&) const = default;
};

// The set-up of the signed-in user (GET "/v1/calls/inbound/number"; a 404 is the empty set-up). Only the
// read is here until the call forwarding pages land with the save.
class ForwardSetupNotifier : public AsyncNotifier<ForwardSetup> {
public:
  QCoro::Task<ForwardSetup> build() override;
};
extern const NotifierProvider<ForwardSetupNotifier> forwardSetupProvider;

}  // namespace vemba
