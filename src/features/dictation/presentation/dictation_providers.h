#pragma once

#include <QDateTime>

#include <functional>
#include <memory>

#include "core/async/fire_and_log.h"
#include "core/container/container.h"
#include "core/network/api_providers.h"
#include "core/platform/audio_recorder.h"
#include "core/platform/platform_registry.h"
#include "core/platform/shared_preferences_provider.h"
#include "features/dictation/data/ai_consent_store.h"
#include "features/dictation/data/device_voice_recorder.h"
#include "features/dictation/data/recording_files.h"
#include "features/dictation/data/transcription_remote_data_source.h"
#include "features/dictation/presentation/dictation_notifier.h"

namespace vemba {

inline const auto voiceRecorderProvider =
    Provider<std::shared_ptr<VoiceRecorder>>("voiceRecorderProvider", [](Ref& ref) {
      auto recorder =
          std::make_shared<DeviceVoiceRecorder>([] { return PlatformRegistry::global().find<AudioRecorder>(); },
                                                [] { return RecordingFiles::defaultFolder(); });
      ref.onDispose(
          [recorder] { fireAndLog(recorder->dispose(), QStringLiteral("[dictation] recorder dispose failed")); });
      return std::shared_ptr<VoiceRecorder>(recorder);
    });

inline const auto transcriberProvider = Provider<std::shared_ptr<Transcriber>>("transcriberProvider", [](Ref& ref) {
  return std::shared_ptr<Transcriber>(std::make_shared<TranscriptionRemoteDataSource>(ref.watch(apiClientProvider)));
});

// The local time durations are measured on; on the current Clock, so tests control it.
inline const auto dictationClockProvider = Provider<std::function<QDateTime()>>(
    "dictationClockProvider", [](Ref&) { return std::function<QDateTime()>([] { return Clock::current().now(); }); });

inline const auto aiConsentStoreProvider =
    Provider<std::shared_ptr<AiConsentStore>>("aiConsentStoreProvider", [](Ref& ref) {
      std::shared_ptr<PreferenceStore> store = ref.watch(sharedPreferencesProvider);
      return std::shared_ptr<AiConsentStore>(std::make_shared<PrefsAiConsentStore>([store] { return store; }));
    });

inline const auto aiConsentGateProvider = Provider<std::shared_ptr<AiConsentGate>>(
    "aiConsentGateProvider",
    [](Ref& ref) { return std::make_shared<AiConsentGate>(ref.watch(aiConsentStoreProvider)); });

inline const auto dictationProvider = NotifierProvider<DictationNotifier>("dictationProvider");

}  // namespace vemba
