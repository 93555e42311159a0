/*
 * Wires the network layer together in the container. The HTTP client and the rejection hub are
 * created here and closed on disposal, while the token source and base address must be supplied by
 * an override. The API client is built from all four, and the capped download shares its HTTP
 * client.
 */
#include "core/network/api_providers.h"

namespace vemba {

const Provider<std::shared_ptr<HttpClient>> httpClientProvider =
    Provider<std::shared_ptr<HttpClient>>("httpClientProvider", [](Ref& ref) {
      std::shared_ptr<HttpClient> client = HttpClient::create();
      // The weak pointer keeps this callback from prolonging the client's life. If someone still
      // owns the client at disposal, it is closed all the same.
      ref.onDispose([weak = std::weak_ptr<HttpClient>(client)] {
        if (auto c = weak.lock()) c->close();
      });
      return client;
    });

const Provider<std::shared_ptr<AuthTokenProvider>> authTokenProvider =
    Provider<std::shared_ptr<AuthTokenProvider>>::mustOverride("authTokenProvider");

const Provider<QString> apiBaseUrlProvider = Provider<QString>::mustOverride("apiBaseUrlProvider");

const Provider<std::shared_ptr<SessionRejections>> sessionRejectionsProvider =
    Provider<std::shared_ptr<SessionRejections>>("sessionRejectionsProvider", [](Ref& ref) {
      auto hub = std::make_shared<SessionRejections>();
      ref.onDispose([weak = std::weak_ptr<SessionRejections>(hub)] {
        if (auto h = weak.lock()) h->close();
      });
      return hub;
    });

const Provider<std::shared_ptr<ApiClient>> apiClientProvider =
    Provider<std::shared_ptr<ApiClient>>("apiClientProvider", [](Ref& ref) {
      // Reports made after the hub is gone are dropped, as they are once its stream is closed.
      std::weak_ptr<SessionRejections> hub = ref.watch(sessionRejectionsProvider);
      auto tokens = ref.watch(authTokenProvider);
      QString baseUrl = ref.watch(apiBaseUrlProvider);
      auto http = ref.watch(httpClientProvider);
      return std::make_shared<ApiClient>(
          [hub](SessionRejection rejection) {
            // Locking holds the hub alive for the length of the report.
            if (auto h = hub.lock()) h->report(rejection);
          },
          std::move(baseUrl), std::move(tokens), std::move(http));
    });

const Provider<CappedDownload> cappedDownloadProvider = Provider<CappedDownload>(
    "cappedDownloadProvider", [](Ref& ref) { return CappedDownload(ref.watch(httpClientProvider)); });

}  // namespace vemba
