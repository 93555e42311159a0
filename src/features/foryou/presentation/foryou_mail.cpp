/*
 * Defaults the mail opener to an empty function, which `ForYouMailRows::opens()` reports as false.
 */
#include "features/foryou/presentation/foryou_mail.h"

namespace vemba {

const Provider<ForYouMailOpener> forYouMailOpenerProvider =
    Provider<ForYouMailOpener>("forYouMailOpenerProvider", [](Ref&) { return ForYouMailOpener(); });

}  // namespace vemba
