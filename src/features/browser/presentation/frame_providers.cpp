/*
 * Holds the newest frame per conversation, fills it once from the server when no live event has
 * done so, and builds the frame store of the current user. The providers watch the user's id, so a
 * change of user rebuilds them.
 */
#include "features/browser/presentation/frame_providers.h"

#include "core/async/fire_and_log.h"
#include "core/network/api_providers.h"
#include "features/auth/domain/auth_providers.h"
#include "features/browser/data/browser_api.h"
#include "features/browser/data/frame_file_service.h"

namespace vemba {

const FamilyOf<StateProvider<std::optional<BrowserFrame>>, QString> browserFrameProvider =
    StateProvider<std::optional<BrowserFrame>>::family<QString>("browserFrameProvider", [](Ref& ref, const QString&) {
      ref.watch(currentUidProvider);
      return std::optional<BrowserFrame>();
    });

const FamilyOf<AsyncProvider<bool>, QString> latestFrameProvider = AsyncProvider<bool>::family<QString>(
    "latestFrameProvider",
    [](Ref& ref, const QString& conversationId) -> QCoro::Task<bool> {
      ref.watch(currentUidProvider);
      auto alive = ref.buildGuard();
      const std::shared_ptr<BrowserApi> api = ref.read(browserApiProvider);
      // Copied into the coroutine, since the parameter is a reference and may be gone once the
      // request suspends.
      const QString id = conversationId;
      const std::optional<BrowserFrame> frame = co_await api->withAbort(ref.abortSignal()).latest(id);
      // The guard comes first: after the wait this build may have been replaced, and then ref must
      // not be used.
      if (!alive || !frame) co_return false;
      auto cell = ref.read(browserFrameProvider(id).notifier());
      // Checked after the wait, not before the request, because a live event can fill the cell in
      // between.
      if (cell->state()) co_return false;
      cell->setState(frame);
      co_return true;
    })
    .autoDispose();

const Provider<std::shared_ptr<VembaFrameCacheManager>> frameCacheManagerProvider(
    "frameCacheManagerProvider", [](Ref& ref) {
      const std::optional<QString> uid = ref.watch(currentUidProvider);
      const std::shared_ptr<FrameStores> stores = ref.watch(frameStoresProvider);
      std::shared_ptr<HttpClient> http = ref.watch(httpClientProvider);
      if (!http) http = std::shared_ptr<HttpClient>(HttpClient::create());
      const QString key = VembaFrameCacheManager::keyFor(uid);
      auto files = std::make_shared<AuthedFrameFileService>(http, ref.watch(authTokenProvider),
                                                            QUrl(ref.watch(apiBaseUrlProvider)), 10);
      std::shared_ptr<VembaFrameCacheManager> manager = stores->open(key, files);
      // Captures the stores and the key by value, as it runs long after this build returns;
      // disposal does not wait for the emptying to finish.
      ref.onDispose([stores, key] {
        Future<> done = stores->empty(key);
        (void)done;
      });
      return manager;
    });

}  // namespace vemba
