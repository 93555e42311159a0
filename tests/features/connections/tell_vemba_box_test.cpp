/*
 * Drives a TellVembaBox with simulated keys and clicks, then checks what it sends, whether the
 * mic, send or recording controls show, and how its field grows. The fixture puts the box on an
 * overlay page under a container whose recorder, transcriber, sign-in, preferences and lifecycle
 * are fakes, and gathers the sent signals in one list. The fake clock is flushed or advanced
 * between input and checks, so pending work runs without real waiting.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include "core/network/connection_supervisor.h"
#include "features/auth/domain/auth_providers.h"
#include "features/connections/presentation/widgets/connection_widgets.h"
#include "features/dictation/presentation/dictation_providers.h"
#include "features/dictation/presentation/widgets/composer_action_button.h"
#include "features/dictation/presentation/widgets/mic_or_send.h"
#include "features/dictation/presentation/widgets/recording_pill.h"
#include "support/fake_auth_service.h"
#include "support/fake_clock.h"
#include "support/fake_lifecycle.h"
#include "support/fake_voice_recorder.h"
#include "support/in_memory_preference_store.h"
#include "support/overlay_window.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

class TellVembaBoxTest : public ::testing::Test {
protected:
  TellVembaBoxTest() {
    // Stored under the same id that signs in on the next line, so consent is already on record for
    // that user when a test presses the mic.
    prefs->setBool(PrefsAiConsentStore::keyFor(QStringLiteral("u1")), true);
    auth->signInAs(QStringLiteral("u1"));
    // Attached before the box is created, so the box is built inside a window that already carries
    // the overrides.
    container.attachTo(&host.window);
    QApplication::setActiveWindow(&host.window);
    host.page->show();
    box = new TellVembaBox(true, host.page);
    box->resize(380, 60);
    box->show();
    QObject::connect(box, &TellVembaBox::sent, box, [this](const QString& text) { sent << text; });
    clock.flush();
  }
  ComposerActionButton* button() { return box->findChild<MicOrSend*>()->button(); }

  FakeClock clock;
  test::OverlayWindow host{QSize(420, 500)};
  std::shared_ptr<FakeVoiceRecorder> recorder = std::make_shared<FakeVoiceRecorder>();
  std::shared_ptr<FakeTranscriber> transcriber = std::make_shared<FakeTranscriber>();
  std::shared_ptr<FakeAuthService> auth = std::make_shared<FakeAuthService>();
  std::shared_ptr<InMemoryPreferenceStore> prefs = std::make_shared<InMemoryPreferenceStore>();
  std::shared_ptr<FakeLifecycle> lifecycle = std::make_shared<FakeLifecycle>();
  // Stays below the fakes: members are initialised in declaration order, and the overrides take
  // these pointers while the container is built.
  Container container{std::vector<Override>{
      voiceRecorderProvider.overrideWithValue(recorder), transcriberProvider.overrideWithValue(transcriber),
      authServiceProvider.overrideWithValue(auth), sharedPreferencesProvider.overrideWithValue(prefs),
      appLifecycleProvider.overrideWithValue(lifecycle)}};
  TellVembaBox* box = nullptr;
  QStringList sent;
};

// The limit counts trimmed text: "  ab  " is six characters but still two letters, so the mic
// stays and Enter sends nothing. " abc " trims to three, so "abc" goes out while the field keeps
// its spaces.
TEST_F(TellVembaBoxTest, SendsOnlyFromThreeLettersAndKeepsTheText) {
  struct Case {
    const char* text;
    ComposerAction button;
    bool sends;
  };
  const Case cases[] = {{"ab", ComposerAction::mic, false},
                        {"  ab  ", ComposerAction::mic, false},
                        {" abc ", ComposerAction::send, true}};
  for (const Case& c : cases) {
    sent.clear();
    box->field()->setPlainText(QString::fromUtf8(c.text));
    clock.flush();
    EXPECT_EQ(button()->action(), c.button) << c.text;
    QTest::keyClick(box->field(), Qt::Key_Return);
    clock.flush();
    EXPECT_EQ(sent, c.sends ? QStringList{"abc"} : QStringList()) << c.text;
    EXPECT_EQ(box->field()->toPlainText(), QString::fromUtf8(c.text));
  }
  // The field still holds " abc ", which was long enough a moment ago. Neither Enter nor a direct
  // send() may pass while the box is disabled, so the list keeps just the one entry from the last
  // case.
  box->setEnabledFlag(false);
  QTest::keyClick(box->field(), Qt::Key_Return);
  box->send();
  clock.flush();
  EXPECT_EQ(sent, QStringList{"abc"});
}

TEST_F(TellVembaBoxTest, WhileItRecordsThePillStandsInForTheFieldUntilCancelled) {
  // Two letters are below the sending limit, so the button is still the mic and the click below
  // starts a recording instead of sending. The same text must be back after the cancel.
  box->field()->setPlainText(QStringLiteral("my"));
  clock.flush();
  QTest::mouseClick(button(), Qt::LeftButton);
  clock.advance(200ms);
  ASSERT_EQ(container.read(dictationProvider).phase, DictationPhase::recording);
  auto* pill = box->findChild<RecordingPill*>();
  ASSERT_TRUE(pill);
  EXPECT_TRUE(pill->isVisibleTo(box));
  EXPECT_FALSE(box->field()->isVisibleTo(box));
  QTest::mouseClick(pill->findChild<QWidget*>(QStringLiteral("recording-cancel")), Qt::LeftButton);
  clock.advance(200ms);
  EXPECT_EQ(container.read(dictationProvider).phase, DictationPhase::idle);
  EXPECT_TRUE(box->field()->isVisibleTo(box));
  EXPECT_FALSE(pill->isVisibleTo(box));
  EXPECT_EQ(box->field()->toPlainText(), "my");
}

// The field starts at one line and grows with the text up to four, then scrolls; Shift+Enter adds a line
// and Enter sends.
TEST_F(TellVembaBoxTest, TheFieldGrowsFromOneLineToFour) {
  TellVembaField* field = box->field();
  clock.flush();
  EXPECT_EQ(field->shownLines(), 1);
  // Kept as the baseline for the growth check here and for the exact return to one line at the
  // end.
  const int oneLine = field->height();
  field->setFocus();
  QTest::keyClicks(field, QStringLiteral("My cook"));
  QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(field, QStringLiteral("is Ravona"));
  clock.flush();
  EXPECT_EQ(field->shownLines(), 2);
  EXPECT_GT(field->height(), oneLine);
  EXPECT_TRUE(sent.isEmpty());
  // Six lines pass the limit, so the reported count must stop at kMaxLines while the height still
  // has room for four line spacings.
  field->setPlainText(QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix"));
  clock.flush();
  EXPECT_EQ(field->shownLines(), TellVembaField::kMaxLines);
  const int fourLines = field->height();
  EXPECT_GE(fourLines, 4 * field->fontMetrics().lineSpacing());
  EXPECT_GE(box->sizeHint().height(), fourLines) << "the box holds the grown field";
  field->setPlainText(QStringLiteral("short"));
  clock.flush();
  EXPECT_EQ(field->height(), oneLine);
  QTest::keyClick(field, Qt::Key_Return);
  clock.flush();
  EXPECT_EQ(sent, QStringList{"short"});
}

}  // namespace
}  // namespace vemba
