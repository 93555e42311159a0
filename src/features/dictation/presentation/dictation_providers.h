/*
 * Declares the container entries through which the app reaches dictation and its parts. The
 * explicit extern matters: a const object at namespace scope otherwise has internal linkage, and
 * other source files could not share the one definition.
 */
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

extern const Provider<std::shared_ptr<VoiceRecorder>> voiceRecorderProvider;

extern const Provider<std::shared_ptr<Transcriber>> transcriberProvider;

// The local time durations are measured on; on the current Clock, so tests control it.
extern const Provider<std::function<QDateTime()>> dictationClockProvider;

extern const Provider<std::shared_ptr<AiConsentStore>> aiConsentStoreProvider;

// Built on the store above; the mic control asks for consent through this gate before it starts a
// dictation.
extern const Provider<std::shared_ptr<AiConsentGate>> aiConsentGateProvider;

extern const NotifierProvider<DictationNotifier> dictationProvider;

}  // namespace vemba
