#pragma once

#include "features/settings/presentation/offline_message.h"

namespace vemba {

// The shell's account error set by the test instead of read from the account record.
class SettableAccountError : public ShellAccountErrorNotifier {
public:
  std::optional<QString> build() override { return std::nullopt; }
  void set(std::optional<QString> message) { setState(std::move(message)); }

  static Override none() {
    return shellAccountNetworkErrorProvider.overrideWith([] { return std::make_shared<SettableAccountError>(); });
  }
  static SettableAccountError& of(Container& container) {
    return static_cast<SettableAccountError&>(*container.read(shellAccountNetworkErrorProvider.notifier()));
  }
};

}  // namespace vemba
