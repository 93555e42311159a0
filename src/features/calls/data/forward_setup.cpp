#include "features/calls/data/forward_setup.h"

#include <cmath>

#include "core/network/api_exception.h"
#include "core/network/api_providers.h"
#include "core/utils/json_helpers.h"
#include "features/auth/domain/auth_providers.h"

namespace vemba {

ForwardSetup ForwardSetup::fromJson(const Json& json) {
  ForwardSetup setup;
  setup.phone = readStringOrNull(json, "phone");
  setup.line = readStringOrNull(json, "line");
  setup.suggested = readStringOrNull(json, "suggested");
  if (auto it = json.find("ringSeconds"); it != json.end() && it->is_number() && std::isfinite(it->get<double>()))
    setup.ringSeconds = int(it->get<double>());
  return setup;
}

QCoro::Task<ForwardSetup> ForwardSetupNotifier::build() {
  if (!ref().watch(currentUidProvider)) co_return ForwardSetup();
  auto api = ref().watch(apiClientProvider);
  const AbortSignal abort = ref().abortSignal();
  std::exception_ptr failure;
  try {
    const Json reply = co_await api->withAbort(abort).getJson(QStringLiteral("/v1/calls/inbound/number"));
    co_return ForwardSetup::fromJson(asJson(reply));
  } catch (const ApiException& e) {
    if (e.statusCode() == 404) co_return ForwardSetup();
    failure = std::current_exception();
  } catch (...) {
    failure = std::current_exception();
  }
  std::rethrow_exception(failure);
}

const NotifierProvider<ForwardSetupNotifier> forwardSetupProvider =
    NotifierProvider<ForwardSetupNotifier>("forwardSetupProvider").autoDispose();

}  // namespace vemba
