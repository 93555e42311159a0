/*
 * Reduces the watched account state to one plain bool.
 */
#include "features/mail/presentation/mail_view_on_provider.h"

namespace vemba {

const Provider<bool> mailViewOnProvider = Provider<bool>("mailViewOnProvider", [](Ref& ref) {
  const AsyncValue<AppUser> me = ref.watch(meProvider);
  // Testing value() first keeps an empty one from being dereferenced.
  return me.value() && me.value()->mailView;
});

}  // namespace vemba
