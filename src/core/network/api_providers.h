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
extern const Provider<std::shared_ptr<HttpClient>> httpClientProvider;

// The signed-in user's token source; start-up overrides it with the authentication service.
extern const Provider<std::shared_ptr<AuthTokenProvider>> authTokenProvider;

// The back-end's base address; start-up overrides it with the one its build settings give.
extern const Provider<QString> apiBaseUrlProvider;

// The session-rejection hub; its stream closes with the entry.
extern const Provider<std::shared_ptr<SessionRejections>> sessionRejectionsProvider;

extern const Provider<std::shared_ptr<ApiClient>> apiClientProvider;

extern const Provider<CappedDownload> cappedDownloadProvider;

}  // namespace vemba
