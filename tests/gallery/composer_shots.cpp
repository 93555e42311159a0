/*
 * Puts one chat composer on fake services and walks it through empty, typed, uploading, call and
 * recording states, saving a picture after each. The states follow one another on the same widget,
 * so each step has to undo what the next must not show. The sheets and the transcribing pill at
 * the end are built on their own and need nothing from the composer.
 */
#include <QApplication>

#include "core/network/connection_supervisor.h"
#include "features/auth/domain/auth_providers.h"
#include "features/composer/presentation/chat_call_composer.h"
#include "features/composer/presentation/composer_controls.h"
#include "features/dictation/presentation/dictation_providers.h"
#include "features/dictation/presentation/widgets/ai_consent_sheet.h"
#include "features/dictation/presentation/widgets/composer_action_button.h"
#include "features/dictation/presentation/widgets/recording_pill.h"
#include "gallery/gallery.h"
#include "support/fake_auth_service.h"
#include "support/fake_clock.h"
#include "support/fake_composer_attachments.h"
#include "support/fake_lifecycle.h"
#include "support/fake_voice_recorder.h"
#include "support/in_memory_preference_store.h"
#include "support/overlay_window.h"

using namespace std::chrono_literals;

namespace vemba {

VEMBA_SHOT(composer) {
  auto recorder = std::make_shared<FakeVoiceRecorder>();
  auto auth = std::make_shared<FakeAuthService>();
  auto prefs = std::make_shared<InMemoryPreferenceStore>();
  // Consent is stored under a key made from the user id, so the id here has to match the one
  // signed in on the next line.
  prefs->setBool(PrefsAiConsentStore::keyFor(QStringLiteral("u1")), true);
  auth->signInAs(QStringLiteral("u1"));
  // Null until the factory below runs. The composer's side owns the object, so this pointer is
  // only for feeding it drafts. It is declared before the container because the factory holds a
  // reference to it.
  FakeComposerAttachments* drafts = nullptr;
  Container container{std::vector<Override>{
      voiceRecorderProvider.overrideWithValue(recorder),
      transcriberProvider.overrideWithValue(std::make_shared<FakeTranscriber>()),
      authServiceProvider.overrideWithValue(auth), sharedPreferencesProvider.overrideWithValue(prefs),
      appLifecycleProvider.overrideWithValue(std::make_shared<FakeLifecycle>()),
      composerAttachmentsProvider.overrideWithValue(ComposerAttachmentsFactory([&drafts](std::optional<QString>) {
        auto made = std::make_unique<FakeComposerAttachments>();
        drafts = made.get();
        return std::unique_ptr<ComposerAttachments>(std::move(made));
      }))}};
  // Declared after the container, so the window and the composer inside it are destroyed first,
  // while the container they were given still exists.
  test::OverlayWindow host(QSize(440, 360));
  container.attachTo(&host.window);
  host.page->show();
  ChatCallComposerSetup o;
  o.conversationId = QStringLiteral("c1");
  o.hint = QStringLiteral("Continue this conversation…");
  o.attachments = true;
  o.voiceMessages = true;
  auto* wrapper = new ChatCallComposer(container, o, host.page);
  wrapper->show();
  // Pins the composer to the bottom edge: a height of 100 gives y = 260 in the 360 tall window.
  // The clock is flushed before sizeHint is read, so the height counts pending changes, and again
  // so the new geometry settles.
  auto place = [&] {
    shot.clock.flush();
    const int h = wrapper->sizeHint().height();
    wrapper->setGeometry(0, 360 - h, 440, h);
    shot.clock.flush();
  };
  place();
  ThreadComposer* c = wrapper->composer();
  shot.save(&host.window, QStringLiteral("composer-empty"));

  c->field()->setPlainText(QStringLiteral("Find me a table for four on Friday near the office, somewhere quiet"));
  place();
  shot.save(&host.window, QStringLiteral("composer-typed"));

  DraftAttachment up;
  up.localId = QStringLiteral("a1");
  up.name = QStringLiteral("menu.pdf");
  up.status = AttachmentStatus::uploading;
  drafts->set({up});
  place();
  shot.save(&host.window, QStringLiteral("composer-uploading"));
  // Drafts and text are both removed, or they would still be there in the call mode shot.
  drafts->set({});
  c->field()->clear();

  c->findChild<QAbstractButton*>(QStringLiteral("composer-call"))->click();
  place();
  shot.save(&host.window, QStringLiteral("composer-call-mode"));
  // A second click on the same button leaves call mode before recording starts.
  c->findChild<QAbstractButton*>(QStringLiteral("composer-call"))->click();

  c->actionButton()->click();
  shot.clock.flush();
  // Levels are fed only once recording has begun, and vary so that the drawn wave is uneven.
  for (double level : {0.2, 0.5, 0.9, 0.4, 0.7, 0.3, 0.8, 0.6, 0.25, 0.95, 0.5, 0.35}) recorder->level(level);
  shot.clock.advance(7s);
  shot.save(&host.window, QStringLiteral("composer-recording"));
  c->actionButton()->click();
  shot.clock.advance(1s);

  shot.sheet(QStringLiteral("composer-attach-sheet"), [] { return new AttachSourceSheet(false, false, nullptr); });
  shot.sheet(QStringLiteral("composer-attach-sheet-camera"), [] { return new AttachSourceSheet(false, true, nullptr); });
  shot.sheet(QStringLiteral("dictation-pill-transcribing"), [] {
    auto* pill = new RecordingPill(DictationState::of(DictationPhase::transcribing), [] {});
    pill->setMinimumHeight(58);
    return pill;
  });
  shot.sheet(
      QStringLiteral("dictation-consent-sheet"), [] { return new AiConsentSheet(nullptr); }, 420);
}

}  // namespace vemba
