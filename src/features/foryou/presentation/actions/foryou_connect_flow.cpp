/*
 * Supplies the connect flow that the card actions read: a BrowserConnectFlow built on the app's
 * API client and URL opener.
 */
#include "features/foryou/presentation/actions/foryou_connect_flow.h"

namespace vemba {

const Provider<std::shared_ptr<ForYouConnectFlow>> forYouConnectFlowProvider =
    Provider<std::shared_ptr<ForYouConnectFlow>>(
        "forYouConnectFlowProvider", [](Ref& ref) -> std::shared_ptr<ForYouConnectFlow> {
          return std::make_shared<BrowserConnectFlow>(ref.watch(apiClientProvider), ref.watch(urlOpenerProvider));
        });

}  // namespace vemba
