/*
 * Supplies the consent page as a ConsentSheet built on the watched URL launcher.
 */
#include "features/apps/presentation/consent_page.h"

namespace vemba {

const Provider<std::shared_ptr<ConsentPage>> consentPageProvider =
    Provider<std::shared_ptr<ConsentPage>>("consentPageProvider", [](Ref& ref) -> std::shared_ptr<ConsentPage> {
      return std::make_shared<ConsentSheet>(ref.watch(urlLauncherProvider));
    });

}  // namespace vemba
