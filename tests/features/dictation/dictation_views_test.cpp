/*
 * Checks the drawing helpers and the recording pill with direct calls, then drives the
 * microphone-or-send control inside a host window. The control's fixture replaces the recorder,
 * transcriber, sign-in, preferences and app lifecycle with fakes. Controls built on one host page
 * share a single dictation state through the container, and the token a control holds tells it
 * whether the running recording is its own. Clicks go to the real button, and the fake clock then
 * carries the recording, the transcript and the notices forward.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "core/network/connection_supervisor.h"
#include "features/auth/domain/auth_providers.h"
#include "features/dictation/presentation/dictation_providers.h"
#include "features/dictation/presentation/widgets/composer_action_button.h"
#include "features/dictation/presentation/widgets/mic_or_send.h"
#include "features/dictation/presentation/widgets/recording_pill.h"
#include "features/dictation/presentation/widgets/typing_dots.h"
#include "features/dictation/presentation/widgets/waveform.h"
#include "support/fake_auth_service.h"
#include "support/fake_clock.h"
#include "support/fake_lifecycle.h"
#include "support/fake_voice_recorder.h"
#include "support/in_memory_preference_store.h"
#include "support/overlay_window.h"

using namespace std::chrono_literals;

namespace vemba {
namespace {

TEST(WaveformPainterTest, BarsAreRightAlignedNewestLast) {
  QList<double> many(34, 0.5);
  // Bars sit 6 apart and the first centre is at 1.5, so a width of 60 holds ten and the 24 oldest
  // of the 34 levels are left out. The last bar stays at 55.5 with fewer levels too: four of them
  // begin at 37.5 and leave the left side empty.
  QList<QLineF> bars = WaveformPainter::bars(many, QSizeF(60, 28));
  ASSERT_EQ(bars.size(), 10);
  EXPECT_DOUBLE_EQ(bars.first().x1(), 1.5);
  EXPECT_DOUBLE_EQ(bars.last().x1(), 55.5);
  bars = WaveformPainter::bars({0.5, 0.5, 0.5, 1.0}, QSizeF(60, 28));
  QList<qreal> xs;
  for (const QLineF& b : bars) xs << b.x1();
  EXPECT_EQ(xs, (QList<qreal>{37.5, 43.5, 49.5, 55.5}));
  // Full level gives 25 in a height of 28, that is 3 short of it. A length of 3 is also the least,
  // so a height of 4 still yields 3 and not 1.
  EXPECT_DOUBLE_EQ(bars.last().length(), 25);
  EXPECT_DOUBLE_EQ(WaveformPainter::bars({0.05}, QSizeF(60, 28)).first().length(), 3);  // a quiet input is a dot
  EXPECT_DOUBLE_EQ(WaveformPainter::bars({1.0}, QSizeF(60, 4)).first().length(), 3);
  EXPECT_TRUE(WaveformPainter::bars({}, QSizeF(60, 28)).isEmpty());
  EXPECT_TRUE(WaveformPainter::bars({0.5}, QSizeF(0, 28)).isEmpty());
}

TEST(WaveformPainterTest, RepaintsForANewListOrColour) {
  QList<double> levels{0.5};
  WaveformPainter a(levels, Qt::black);
  // What counts is whether it is the same list, not whether the numbers match: levels passed again
  // needs no repaint, while a separately built list with the same 0.5 does.
  EXPECT_FALSE(WaveformPainter(levels, Qt::black).shouldRepaint(a));
  EXPECT_TRUE(WaveformPainter(QList<double>{0.5}, Qt::black).shouldRepaint(a));
  EXPECT_TRUE(WaveformPainter(levels, Qt::white).shouldRepaint(a));
}

TEST(TypingDotsTest, DotsPulseAThirdOfAPeriodApart) {
  // Dot n peaks n thirds of a period in, and half a period after its peak dot 0 is down to 0.25.
  EXPECT_DOUBLE_EQ(TypingDots::opacityAt(0, 0), 1.0);
  EXPECT_NEAR(TypingDots::opacityAt(0, 0.5), 0.25, 1e-9);
  EXPECT_NEAR(TypingDots::opacityAt(1, 1.0 / 3), 1.0, 1e-9);
  EXPECT_NEAR(TypingDots::opacityAt(2, 2.0 / 3), 1.0, 1e-9);
}

TEST(RecordingPillTest, SwitchesToTranscribingAtTheSameHeight) {
  FakeClock clock;
  int cancels = 0;
  DictationState recording = DictationState::of(DictationPhase::recording);
  recording.seconds = 65;
  RecordingPill pill(recording, [&] { ++cancels; });
  // The hint is applied once, before the state changes; the second check of 58 then shows that
  // setState() leaves the height alone.
  pill.resize(360, pill.sizeHint().height());
  pill.show();
  EXPECT_EQ(pill.height(), 58);
  EXPECT_EQ(pill.findChild<QLabel*>(QStringLiteral("recording-elapsed"))->text(), QStringLiteral("1:05"));
  EXPECT_EQ(pill.accessibleName(), QStringLiteral("Recording. Send or cancel."));
  pill.setState(DictationState::of(DictationPhase::transcribing));
  EXPECT_EQ(pill.height(), 58);
  EXPECT_TRUE(pill.findChild<QLabel*>(QStringLiteral("recording-transcribing"))->isVisible());
  EXPECT_EQ(pill.accessibleName(), QStringLiteral("Transcribing"));
  QTest::mouseClick(pill.findChild<QWidget*>(QStringLiteral("recording-cancel")), Qt::LeftButton);
  EXPECT_EQ(cancels, 1);
}

class MicOrSendTest : public ::testing::Test {
protected:
  // Consent for u1 is stored before sign-in, so a click goes straight to recording; the consent
  // test takes it away again.
  MicOrSendTest() {
    prefs->setBool(PrefsAiConsentStore::keyFor(QStringLiteral("u1")), true);
    auth->signInAs(QStringLiteral("u1"));
    container.attachTo(&host.window);
    // Escape is a window shortcut: it reaches only the active window.
    QApplication::setActiveWindow(&host.window);
    host.page->show();
    clock.flush();
  }
  ComposerActionButton* button(MicOrSend& c) { return c.button(); }
  void click(MicOrSend& c) {
    QTest::mouseClick(c.button(), Qt::LeftButton);
    clock.flush();
  }
  DictationState state() { return container.read(dictationProvider); }

  FakeClock clock;
  test::OverlayWindow host{QSize(420, 500)};
  std::shared_ptr<FakeVoiceRecorder> recorder = std::make_shared<FakeVoiceRecorder>();
  std::shared_ptr<FakeTranscriber> transcriber = std::make_shared<FakeTranscriber>();
  std::shared_ptr<FakeAuthService> auth = std::make_shared<FakeAuthService>();
  std::shared_ptr<InMemoryPreferenceStore> prefs = std::make_shared<InMemoryPreferenceStore>();
  std::shared_ptr<FakeLifecycle> lifecycle = std::make_shared<FakeLifecycle>();
  // Being the last member, it is destroyed first, while the fakes in its overrides and the host
  // window are still there.
  Container container{std::vector<Override>{
      voiceRecorderProvider.overrideWithValue(recorder), transcriberProvider.overrideWithValue(transcriber),
      authServiceProvider.overrideWithValue(auth), sharedPreferencesProvider.overrideWithValue(prefs),
      appLifecycleProvider.overrideWithValue(lifecycle)}};
};

TEST_F(MicOrSendTest, MicUntilTheFieldHoldsEnoughLetters) {
  QLineEdit field(host.page);
  int sends = 0;
  MicOrSend control(
      &field, [&] { ++sends; }, true, false, 3, QStringLiteral("answer-mic"), QStringLiteral("answer-send"), host.page);
  // Surrounding spaces do not count towards the three letters: two letters between two pairs of
  // spaces make six characters but still give the microphone.
  for (auto [text, action] : {std::pair{"", ComposerAction::mic},
                              {"ab", ComposerAction::mic},
                              {"  ab  ", ComposerAction::mic},
                              {"abc", ComposerAction::send}}) {
    field.setText(QLatin1String(text));
    clock.flush();
    EXPECT_EQ(button(control)->action(), action) << text;
  }
  EXPECT_EQ(button(control)->objectName(), QStringLiteral("answer-send"));
  click(control);
  EXPECT_EQ(sends, 1);
  field.clear();
  clock.flush();
  EXPECT_EQ(button(control)->toolTip(), QStringLiteral("Click to talk to Vemba"));
}

TEST_F(MicOrSendTest, StopPutsTheTranscriptAfterTheTypedTextAndSends) {
  QLineEdit field(host.page);
  QStringList sent;
  MicOrSend control(
      &field, [&] { sent << field.text(); }, true, false, 1, QStringLiteral("mic"), QStringLiteral("send"), host.page);
  field.setText(QStringLiteral("Call  "));
  // Emptied again, since with one letter in the field the button would be send and the click would
  // not record.
  field.setText(QString());
  click(control);
  EXPECT_EQ(state().phase, DictationPhase::recording);
  field.setText(QStringLiteral("Call  "));
  clock.advance(2s);
  // While recording the button reads send, and this click ends the recording before anything is
  // sent. The transcript then follows the typed text after one space, though the typed text ends
  // in two.
  EXPECT_EQ(button(control)->action(), ComposerAction::send);
  click(control);
  EXPECT_EQ(sent, QStringList{QStringLiteral("Call hello there")});
  EXPECT_FALSE(control.token());
}

TEST_F(MicOrSendTest, ACancelledControlNeitherShowsNorSendsNorCancelsAnothersRecording) {
  QLineEdit fieldA(host.page), fieldB(host.page);
  int sendsA = 0, sendsB = 0;
  MicOrSend a(
      &fieldA, [&] { ++sendsA; }, true, false, 1, QStringLiteral("a-mic"), QStringLiteral("a-send"), host.page);
  MicOrSend b(
      &fieldB, [&] { ++sendsB; }, true, false, 1, QStringLiteral("b-mic"), QStringLiteral("b-send"), host.page);
  a.show();
  b.show();
  click(a);
  const DictationToken first = a.token();
  ASSERT_TRUE(first);
  QTest::keyClick(&host.window, Qt::Key_Escape);  // Escape cancels a's recording
  clock.flush();
  EXPECT_EQ(state().notice, DictationNotifier::kCancelledNotice);
  clock.advance(3s);

  // The delay keeps b in the transcribing phase long enough to be seen; without it the flush after
  // the pause would already finish the job.
  transcriber->delay = 1s;
  click(b);
  clock.advance(2s);
  EXPECT_EQ(state().phase, DictationPhase::recording);
  EXPECT_EQ(button(a)->action(), ComposerAction::mic);  // a shows no stop button for b's recording
  EXPECT_FALSE(a.token());
  lifecycle->move(AppLifecycleState::paused);
  clock.flush();
  EXPECT_EQ(state().phase, DictationPhase::transcribing);  // b stopped its own
  clock.advance(1s);
  EXPECT_EQ(fieldB.text(), QStringLiteral("hello there"));
  EXPECT_EQ(sendsA + sendsB, 0);  // hiding the window puts the words in the field and sends nothing
  EXPECT_TRUE(fieldA.text().isEmpty());
}

TEST_F(MicOrSendTest, DecliningConsentRecordsNothingAndAsksAgain) {
  prefs->remove(PrefsAiConsentStore::keyFor(QStringLiteral("u1")));
  clock.flush();
  QLineEdit field(host.page);
  MicOrSend control(
      &field, [] {}, true, false, 1, QStringLiteral("mic"), QStringLiteral("send"), host.page);
  // Two rounds, because a refusal must not be remembered: the second click has to ask again.
  for (int round = 0; round < 2; ++round) {
    click(control);
    QWidget* decline = host.window.findChild<QWidget*>(QStringLiteral("ai-consent-decline"));
    ASSERT_TRUE(decline) << round;
    QTest::mouseClick(decline, Qt::LeftButton);
    clock.advance(1s);
    EXPECT_EQ(recorder->starts, 0);
    EXPECT_EQ(state().notice, DictationNotifier::kDeclinedNotice);
    clock.advance(3s);
  }
  click(control);
  QTest::mouseClick(host.window.findChild<QWidget*>(QStringLiteral("ai-consent-agree")), Qt::LeftButton);
  clock.advance(1s);
  EXPECT_EQ(recorder->starts, 1);
  // The key is spelled out instead of built with keyFor, so a changed key format, which would lose
  // stored consents, fails here.
  EXPECT_EQ(prefs->getBool(QStringLiteral("vemba.dictation.aiConsent.u1")), std::optional<bool>(true));
}

}  // namespace
}  // namespace vemba
