#pragma once

#include <memory>

#include "core/container/container.h"
#include "core/network/api_client.h"
#include "core/network/auth_token_provider.h"
#include "core/network/capped_download.h"
#include "core/network/http_client.h"
#include "core/network/session_rejections.h"

namespace vemba {

// The shared HTTP client (tests override it or install a FakeHttpClient); closed on disposal.
inline const auto httpClientProvider = Provider<std::shared_ptr<HttpClient>>("httpClientProvider", [](Ref& ref) {
  std::shared_ptr<HttpClient> client = HttpClient::create();
  ref.onDispose([weak = std::weak_ptr<HttpClient>(client)] {
    if (auto c = weak.lock()) c->close();
  });
  return client;
});

// The signed-in user's token source; start-up overrides it with the authentication service.
inline const auto authTokenProvider = Provider<std::shared_ptr<AuthTokenProvider>>::mustOverride("authTokenProvider");

// The back-end's base address; start-up overrides it with the one its build settings give.
inline const auto apiBaseUrlProvider = Provider<QString>::mustOverride("apiBaseUrlProvider");

// The session-rejection hub; its stream closes with the entry.
inline const auto sessionRejectionsProvider =
    Provider<std::shared_ptr<SessionRejections>>("sessionRejectionsProvider", [](Ref& ref) {
      auto hub = std::make_shared<SessionRejections>();
      ref.onDispose([weak = std::weak_ptr<SessionRejections>(hub)] {
        if (auto h = weak.lock()) h->close();
      });
      return hub;
    });

inline const auto apiClientProvider = Provider<std::shared_ptr<ApiClient>>("apiClientProvider", [](Ref& ref) {
  // Reports made after the hub is gone are dropped, as they are once its stream is closed.
  std::weak_ptr<SessionRejections> hub = ref.watch(sessionRejectionsProvider);
  auto tokens = ref.watch(authTokenProvider);
  QString baseUrl = ref.watch(apiBaseUrlProvider);
  auto http = ref.watch(httpClientProvider);
  return std::make_shared<ApiClient>(
      [hub](SessionRejection rejection) {
        if (auto h = hub.lock()) h->report(rejection);
      },
      std::move(baseUrl), std::move(tokens), std::move(http));
});

inline const auto cappedDownloadProvider = Provider<CappedDownload>(
    "cappedDownloadProvider", [](Ref& ref) { return CappedDownload(ref.watch(httpClientProvider)); });

}  // namespace vemba
