/*
 * Fetches the one app the wallet row shows, giving none while no user is signed in, and fetches it
 * again when the watched user or API changes; autoDispose lets the result go once nobody watches.
 */
#include "features/apps/presentation/link_wallet.h"

namespace vemba {

const AsyncProvider<std::optional<ConnectedApp>> linkWalletProvider =
    AsyncProvider<std::optional<ConnectedApp>>("linkWalletProvider",
                                               [](Ref& ref) -> QCoro::Task<std::optional<ConnectedApp>> {
                                                 if (!ref.watch(currentUidProvider)) co_return std::nullopt;
                                                 auto api = ref.watch(appsApiProvider);
                                                 co_return co_await api->get(QStringLiteral("link"));
                                               })
        .autoDispose();

}  // namespace vemba
