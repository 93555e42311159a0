#pragma once

#include <memory>
#include <vector>

#include "core/container/container.h"
#include "core/network/api_providers.h"
#include "core/platform/shared_preferences_provider.h"
#include "features/auth/data/pending_invite.h"
#include "features/auth/domain/auth_providers.h"
#include "features/auth/presentation/account_access_provider.h"
#include "features/invites/data/invite_api.h"
#include "features/location/data/device_location.h"
#include "features/push/messaging_gateway.h"
#include "features/push/push_controller.h"
#include "support/fake_auth_service.h"
#include "support/fake_clipboard.h"
#include "support/fake_device_location.h"
#include "support/fake_http_client.h"
#include "support/fake_messaging_gateway.h"
#include "support/in_memory_preference_store.h"

namespace vemba::test {

// The pieces a sign-in, access or settings screen talks to, all fakes: the identity service (signed
// in as "u1" unless told otherwise), a FakeHttpClient at https://api.test, an in-memory preference
// store, a push service, a clipboard and a device location (off unless the test says otherwise).
// `access` is cached for the user before the container starts, so the access entry has a value at once
// (its background refresh asks GET /v1/me, scripted too).
struct SignedInServices {
  explicit SignedInServices(std::optional<QString> uid = QStringLiteral("u1"),
                            std::optional<AccountAccess> access = AccountAccess::active()) {
    if (uid) {
      auth->session = AuthSession{*uid, QStringLiteral("ana@example.com"), QStringLiteral("Ana"), std::nullopt};
      if (access) {
        seed(AccountAccessNotifier::storageKey(*uid), QString::fromStdString(access->toJson().dump()));
        http->on("GET", "/v1/me",
                 FakeHttpClient::Reply::json(Json{{"id", uid->toStdString()}, {"access", access->toJson()}}));
      }
    }
  }

  void seed(const QString& key, const QString& value) {
    QMap<QString, PreferenceValue> values = store->values();
    values.insert(key, value);
    store = std::make_shared<InMemoryPreferenceStore>(values);
  }

  std::vector<Override> overrides(std::vector<Override> extra = {}) const {
    std::vector<Override> all{authServiceProvider.overrideWithValue(auth),
                              authTokenProvider.overrideWithValue(auth),
                              httpClientProvider.overrideWithValue(http),
                              apiBaseUrlProvider.overrideWithValue(QStringLiteral("https://api.test")),
                              sharedPreferencesProvider.overrideWithValue(store),
                              messagingGatewayProvider.overrideWithValue(push),
                              clipboardProvider.overrideWithValue(clipboard),
                              deviceLocationProvider.overrideWithValue(std::shared_ptr<DeviceLocation>(location)),
                              accountPushOverride()};
    for (Override& o : extra) all.push_back(std::move(o));
    return all;
  }

  std::shared_ptr<FakeAuthService> auth = std::make_shared<FakeAuthService>();
  std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
  std::shared_ptr<InMemoryPreferenceStore> store = std::make_shared<InMemoryPreferenceStore>();
  std::shared_ptr<FakeMessagingGateway> push = std::make_shared<FakeMessagingGateway>();
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
  std::shared_ptr<FakeDeviceLocation> location = std::make_shared<FakeDeviceLocation>();
};

}  // namespace vemba::test
