/*
 * Keeps the first-run flag for each user in the preference store and sends the chosen help areas
 * to the server as one sentence. The flag is read by build() and written by complete() under the
 * same per-user key, while saving the areas is a separate call that does not touch the flag.
 */
#include "features/onboarding/presentation/onboarded_provider.h"

#include "core/platform/shared_preferences_provider.h"
#include "features/auth/domain/auth_providers.h"

namespace vemba {

bool OnboardedNotifier::build() {
  // Both values are watched, so a change of user or the arrival of the store runs build() again.
  const std::optional<QString> uid = ref().watch(currentUidProvider);
  const std::shared_ptr<PreferenceStore> store = ref().watch(sharedPreferencesProvider);
  if (!uid || !store) return true;
  // A user with no stored value has not finished, so a missing key means false.
  return store->getBool(keyFor(*uid)).value_or(false);
}

QCoro::Task<> OnboardedNotifier::complete() {
  // The state changes before the write, so listeners need not wait for the disk.
  setState(true);
  Container& container = ref().container();
  const std::optional<QString> uid = container.read(currentUidProvider);
  const std::shared_ptr<PreferenceStore> store = container.read(sharedPreferencesProvider);
  if (!uid || !store) co_return;
  co_await store->setBool(keyFor(*uid), true);
}

const QStringList& helpAreas() {
  static const QStringList areas{
      QStringLiteral("Food & groceries"), QStringLiteral("Family"), QStringLiteral("Work"),
      QStringLiteral("Travel"),           QStringLiteral("Health"), QStringLiteral("Errands")};
  return areas;
}

QString helpMemoryText(const QStringList& areas) {
  return QStringLiteral("Wants help most with: ") + areas.join(QStringLiteral(", ")) + QLatin1Char('.');
}

const NotifierProvider<OnboardedNotifier> onboardedProvider = NotifierProvider<OnboardedNotifier>("onboardedProvider");

const Provider<SaveHelpAreas> saveHelpAreasProvider = Provider<SaveHelpAreas>("saveHelpAreasProvider", [](Ref& ref) {
  Container* container = &ref.container();
  return SaveHelpAreas([container](QStringList areas) -> QCoro::Task<> {
    if (areas.isEmpty()) co_return;
    // The captured pointer is used only before the co_await: a coroutine lambda does not keep its
    // captures alive across a suspension. The areas are a by-value parameter and live in the
    // coroutine itself.
    std::shared_ptr<ApiClient> api = container->read(apiClientProvider);
    Json body = Json::object();
    body["text"] = helpMemoryText(areas).toStdString();
    co_await api->postJson(QStringLiteral("/v1/memories"), std::move(body));
  });
});

}  // namespace vemba
