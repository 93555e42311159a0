/*
 * Builds the objects that dictation needs and ties them to the container. Factories take what they
 * depend on through ref, so the consent gate gets its store, which in turn gets the shared
 * preferences. The recorder and transcriber are handed out as their interfaces, not as the device
 * or network classes behind them.
 */
#include "features/dictation/presentation/dictation_providers.h"

namespace vemba {

const Provider<std::shared_ptr<VoiceRecorder>> voiceRecorderProvider =
    Provider<std::shared_ptr<VoiceRecorder>>("voiceRecorderProvider", [](Ref& ref) {
      auto recorder =
          std::make_shared<DeviceVoiceRecorder>([] { return PlatformRegistry::global().find<AudioRecorder>(); },
                                                [] { return RecordingFiles::defaultFolder(); });
      // The closure shares ownership of the recorder, so it still exists when disposal runs.
      // dispose() returns a task that nothing here awaits.
      ref.onDispose(
          [recorder] { fireAndLog(recorder->dispose(), QStringLiteral("[dictation] recorder dispose failed")); });
      return std::shared_ptr<VoiceRecorder>(recorder);
    });

const Provider<std::shared_ptr<Transcriber>> transcriberProvider =
    Provider<std::shared_ptr<Transcriber>>("transcriberProvider", [](Ref& ref) {
      return std::shared_ptr<Transcriber>(
          std::make_shared<TranscriptionRemoteDataSource>(ref.watch(apiClientProvider)));
    });

// The clock is looked up inside the returned function, so a function obtained earlier still
// follows a later change of Clock::current().
const Provider<std::function<QDateTime()>> dictationClockProvider = Provider<std::function<QDateTime()>>(
    "dictationClockProvider", [](Ref&) { return std::function<QDateTime()>([] { return Clock::current().now(); }); });

const Provider<std::shared_ptr<AiConsentStore>> aiConsentStoreProvider =
    Provider<std::shared_ptr<AiConsentStore>>("aiConsentStoreProvider", [](Ref& ref) {
      std::shared_ptr<PreferenceStore> store = ref.watch(sharedPreferencesProvider);
      return std::shared_ptr<AiConsentStore>(std::make_shared<PrefsAiConsentStore>([store] { return store; }));
    });

const Provider<std::shared_ptr<AiConsentGate>> aiConsentGateProvider = Provider<std::shared_ptr<AiConsentGate>>(
    "aiConsentGateProvider",
    [](Ref& ref) { return std::make_shared<AiConsentGate>(ref.watch(aiConsentStoreProvider)); });

const NotifierProvider<DictationNotifier> dictationProvider = NotifierProvider<DictationNotifier>("dictationProvider");

}  // namespace vemba
