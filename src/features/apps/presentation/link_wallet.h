#pragma once

#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "features/apps/data/apps_api.h"
#include "features/auth/domain/auth_providers.h"

namespace vemba {

// The Link wallet, the back-end app "link": none when the back-end does not offer it (404).
inline const auto linkWalletProvider =
    AsyncProvider<std::optional<ConnectedApp>>("linkWalletProvider",
                                               [](Ref& ref) -> QCoro::Task<std::optional<ConnectedApp>> {
                                                 if (!ref.watch(currentUidProvider)) co_return std::nullopt;
                                                 auto api = ref.watch(appsApiProvider);
                                                 co_return co_await api->get(QStringLiteral("link"));
                                               })
        .autoDispose();

}  // namespace vemba
