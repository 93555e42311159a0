/*
 * Drives the dictation notifier through starting, recording, transcribing and showing a notice,
 * with a fake clock, recorder and transcriber. The fixture swaps the fakes into a container and
 * reads the notifier and its state back out of it. A start hands back a token and a task, and
 * finish, cancel and release take that token to say which recording they mean. Tasks run as
 * outcomes that a test looks into after advancing or flushing the clock, so delays cost no real
 * time. The last test checks the state value by itself.
 */
#include <gtest/gtest.h>

#include "core/network/api_exception.h"
#include "core/network/network_exception.h"
#include "features/dictation/presentation/dictation_providers.h"
#include "support/fake_clock.h"
#include "support/fake_voice_recorder.h"
#include "support/task_outcome.h"

using namespace std::chrono_literals;

namespace vemba {
namespace {

using P = DictationPhase;

class DictationTest : public ::testing::Test {
protected:
  // The recorder and transcriber are declared above container, so their initialisers have run when
  // the overrides take them. Moving container up would hand over members not yet constructed.
  DictationTest()
      : container(std::make_unique<Container>(std::vector<Override>{
            voiceRecorderProvider.overrideWithValue(recorder), transcriberProvider.overrideWithValue(transcriber)})) {
    dictation = container->read(dictationProvider.notifier());
  }
  DictationState state() { return container->read(dictationProvider); }
  // Starts and lets the microphone come up.
  DictationToken record() {
    // Expects the start to be complete after a flush alone, so a test that sets startDelay calls
    // start() itself. The task is moved out of s, while the token stays behind to be returned.
    DictationStart s = dictation->start();
    auto started = testing::start(std::move(s.started));
    clock.flush();
    EXPECT_TRUE(started->done && *started->value);
    return s.token;
  }

  FakeClock clock;
  std::shared_ptr<FakeVoiceRecorder> recorder = std::make_shared<FakeVoiceRecorder>();
  std::shared_ptr<FakeTranscriber> transcriber = std::make_shared<FakeTranscriber>();
  std::unique_ptr<Container> container;
  // Held apart from the container, so the notifier can still be asked isActive() after the
  // container is gone.
  std::shared_ptr<DictationNotifier> dictation;
};

TEST_F(DictationTest, SlowStartShowsFrom350msUntilTheMicrophoneRuns) {
  struct Case {
    std::chrono::milliseconds delay;
    bool slowAt349;
    bool slowAt400;
  };
  // With a 500ms start the flag is off at 349ms and on at 400ms; with a 100ms start the microphone
  // is already running by 349ms, so the flag must stay off.
  for (const Case& c : {Case{500ms, false, true}, Case{100ms, false, false}}) {
    SCOPED_TRACE(c.delay.count());
    recorder->startDelay = c.delay;
    DictationStart s = dictation->start();
    auto started = testing::start(std::move(s.started));
    EXPECT_EQ(state().phase, P::starting);
    clock.advance(349ms);
    EXPECT_EQ(state().slowStart, c.slowAt349);
    clock.advance(51ms);
    EXPECT_EQ(state().slowStart && state().phase == P::starting, c.slowAt400);
    clock.advance(200ms);
    EXPECT_TRUE(*started->value);
    // Comparing the whole state also shows that slowStart was cleared and that no second has been
    // counted yet: the 100ms start has been recording for just 500ms here.
    EXPECT_EQ(state(), DictationState::of(P::recording));
    // The quiet cancel leaves no notice, so the second case starts from idle with the same
    // notifier.
    auto cancelled = testing::start(dictation->cancel(s.token, /*quiet=*/true));
    clock.flush();
  }
}

TEST_F(DictationTest, StartWhileNotIdleReturnsFalseAndChangesNothing) {
  DictationToken token = record();
  DictationStart again = dictation->start();
  EXPECT_FALSE(again.token);
  auto second = testing::start(std::move(again.started));
  clock.flush();
  EXPECT_FALSE(*second->value);
  EXPECT_EQ(recorder->starts, 1);
  EXPECT_TRUE(dictation->holds(token));
}

TEST_F(DictationTest, TickerCountsSecondsAndLevelsKeepTheNewest34) {
  record();
  clock.advance(3s);
  EXPECT_EQ(state().seconds, 3);
  EXPECT_EQ(state().elapsedLabel(), QStringLiteral("0:03"));
  // Forty levels from 0.05 to 0.44 go in and 34 are kept, so the first six drop out: the oldest
  // left is i = 6, or 0.11, and the newest i = 39, or 0.44.
  for (int i = 0; i < 40; ++i) recorder->level(0.05 + i / 100.0);
  clock.flush();
  ASSERT_EQ(state().levels.size(), 34);
  EXPECT_DOUBLE_EQ(state().levels.first(), 0.05 + 6 / 100.0);
  EXPECT_DOUBLE_EQ(state().levels.last(), 0.05 + 39 / 100.0);
}

TEST_F(DictationTest, FinishTranscribesTrimsAndDeletesTheClip) {
  transcriber->text = QStringLiteral("  buy milk \n");
  transcriber->delay = 1s;
  DictationToken token = record();
  clock.advance(2s);
  auto text = testing::start(dictation->finish(token));
  EXPECT_EQ(state().phase, P::transcribing);
  clock.advance(1s);
  EXPECT_EQ(*text->value, std::optional<QString>(QStringLiteral("buy milk")));
  EXPECT_EQ(state(), DictationState::idle());
  ASSERT_EQ(recorder->clips.size(), 1);
  EXPECT_TRUE(recorder->clips[0]->deleted);
  EXPECT_FALSE(dictation->holds(token));
}

TEST_F(DictationTest, FinishOutcomesBecomeNotices) {
  // The recording runs for the time in after before finish() is called. A clip of nullopt means
  // the recorder yields no file, an empty array a file without bytes; failure, if set, is what the
  // transcriber throws.
  struct Case {
    const char* name;
    std::chrono::milliseconds after;
    std::optional<QByteArray> clip;
    QString text;
    std::exception_ptr failure;
    QString notice;
  };
  const QString unclear = DictationNotifier::kUnclearNotice;
  // The first two rows show which check wins: both last 300ms, but without a file the result is
  // the unclear notice and not the too-short one. A 422 counts as unclear and its own text is
  // dropped, a 503 and a network error pass their text through, and another exception gets a
  // general sentence.
  const Case cases[] = {
      {"short", 300ms, QByteArray("x"), QStringLiteral("hi"), nullptr, DictationNotifier::kTooShortNotice},
      {"short without file", 300ms, std::nullopt, QStringLiteral("hi"), nullptr, unclear},
      {"empty file", 2s, QByteArray(), QStringLiteral("hi"), nullptr, unclear},
      {"empty text", 2s, QByteArray("x"), QStringLiteral("   "), nullptr, unclear},
      {"422", 2s, QByteArray("x"), {}, std::make_exception_ptr(ApiException(QStringLiteral("nope"), 422)), unclear},
      {"503",
       2s,
       QByteArray("x"),
       {},
       std::make_exception_ptr(ApiException(QStringLiteral("Voice isn't set up on this server yet."), 503)),
       QStringLiteral("Voice isn't set up on this server yet.")},
      {"offline",
       2s,
       QByteArray("x"),
       {},
       std::make_exception_ptr(
           NetworkException(QStringLiteral("That didn't send. Check your connection and try again."), nullptr)),
       QStringLiteral("That didn't send. Check your connection and try again.")},
      {"other",
       2s,
       QByteArray("x"),
       {},
       std::make_exception_ptr(std::runtime_error("boom")),
       QStringLiteral("Something went wrong. Try again.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder->clipBytes = c.clip;
    transcriber->text = c.text;
    transcriber->failure = c.failure;
    DictationToken token = record();
    clock.advance(c.after);
    auto text = testing::start(dictation->finish(token));
    clock.flush();
    ASSERT_TRUE(text->done);
    EXPECT_FALSE(text->value->has_value());
    EXPECT_EQ(state().notice, c.notice);
    EXPECT_EQ(dictation->noticeOwner(), token);
    for (const auto& clip : recorder->clips) EXPECT_TRUE(clip->deleted);
    clock.advance(3s);  // the notice goes
  }
}

// A microphone that may not be used keeps the plain notice; a missing one says to connect one.
TEST_F(DictationTest, ARefusedMicrophoneAndAMissingOneSayDifferentThings) {
  struct Case {
    bool refuses, noDevice;
    QString notice;
  } cases[] = {{true, false, QStringLiteral("Vemba needs the microphone to hear you.")},
               {false, true, DictationNotifier::kNoMicrophoneNotice}};
  for (const Case& c : cases) {
    recorder->refuses = c.refuses;
    recorder->noDevice = c.noDevice;
    DictationStart s = dictation->start();
    auto started = testing::start(std::move(s.started));
    clock.flush();
    EXPECT_FALSE(*started->value);
    EXPECT_EQ(state().notice, c.notice);
    clock.advance(3s);
  }
}

TEST_F(DictationTest, NoticeLastsThreeSecondsUnlessReplaced) {
  recorder->refuses = true;
  DictationStart s = dictation->start();
  auto started = testing::start(std::move(s.started));
  clock.flush();
  EXPECT_FALSE(*started->value);
  EXPECT_EQ(state().notice, DictationNotifier::kMicrophoneNotice);
  clock.advance(2999ms);
  EXPECT_TRUE(state().notice.has_value());
  clock.advance(1ms);
  EXPECT_EQ(state(), DictationState::idle());

  // The first notice would run out at 3s. The second replaces it at 2s and gets three seconds of
  // its own, so it is still up at 4s, when a timer left over from the first would have wiped it,
  // and gone at 5s.
  dictation->say(QStringLiteral("first"));
  clock.advance(2s);
  dictation->say(QStringLiteral("second"));
  clock.advance(2s);
  EXPECT_EQ(state().notice, QStringLiteral("second"));
  clock.advance(1s);
  EXPECT_FALSE(state().notice.has_value());
}

TEST_F(DictationTest, CancelDuringTranscribingDropsTheLateTranscript) {
  for (bool quiet : {false, true}) {
    SCOPED_TRACE(quiet);
    // The transcript is due 5s after finish(), and the cancel comes 1s in. The later 5s advance
    // passes that point, so a transcript that was still awaited would show up.
    transcriber->delay = 5s;
    DictationToken token = record();
    clock.advance(1s);
    auto text = testing::start(dictation->finish(token));
    clock.advance(1s);
    auto cancelled = testing::start(dictation->cancel(token, quiet));
    clock.flush();
    EXPECT_EQ(state(),
              quiet ? DictationState::idle() : DictationState::withNotice(DictationNotifier::kCancelledNotice));
    clock.advance(5s);
    EXPECT_TRUE(text->done);
    EXPECT_FALSE(text->value->has_value());
    EXPECT_FALSE(state().notice.has_value() && state().notice != DictationNotifier::kCancelledNotice);
    clock.advance(3s);
  }
  EXPECT_EQ(recorder->cancels, 0);  // already stopped: the recorder was left alone
}

TEST_F(DictationTest, CancelWhileStartingDiscardsTheLateRecording) {
  // The microphone is due at 500ms, the cancel comes at 100ms, and the clock then runs to 1.1s, so
  // the start completes after its recording was given up.
  recorder->startDelay = 500ms;
  DictationStart s = dictation->start();
  auto started = testing::start(std::move(s.started));
  clock.advance(100ms);
  auto cancelled = testing::start(dictation->cancel(s.token));
  clock.advance(1s);
  EXPECT_FALSE(*started->value);
  EXPECT_EQ(state().notice, DictationNotifier::kCancelledNotice);
  EXPECT_EQ(recorder->cancels, 2);  // the cancel, then the recording that came up after it
}

TEST_F(DictationTest, ReleaseIsIdleAtOnceAndTheNextStartWaitsForTheStop) {
  // Stopping takes 1s: at 500ms the old recording is still closing, and at 1.1s the waiting start
  // has gone through.
  recorder->stopDelay = 1s;
  transcriber->text = QString();
  DictationToken token = record();
  clock.advance(2s);
  // The answer comes at once as an optional task, which is empty for a recording that was too
  // short; the caller runs the task to get the words.
  auto pending = dictation->release(token);
  ASSERT_TRUE(pending.has_value());
  EXPECT_EQ(state(), DictationState::idle());
  auto words = testing::start(std::move(*pending));
  DictationStart next = dictation->start();
  auto started = testing::start(std::move(next.started));
  clock.advance(500ms);
  EXPECT_EQ(recorder->log.last(), QStringLiteral("stop"));  // the new start waits
  clock.advance(600ms);
  EXPECT_TRUE(*started->value);
  EXPECT_EQ(recorder->log.mid(recorder->log.size() - 3),
            (QStringList{QStringLiteral("stopped"), QStringLiteral("start"), QStringLiteral("started")}));
  // The empty transcript came back while the new recording runs: no notice disturbs it.
  EXPECT_TRUE(words->done);
  EXPECT_FALSE(words->value->has_value());
  EXPECT_EQ(state().phase, P::recording);
  EXPECT_FALSE(state().notice.has_value());
}

TEST_F(DictationTest, ReleaseOfAShortRecordingSendsNothing) {
  DictationToken token = record();
  clock.advance(300ms);
  EXPECT_FALSE(dictation->release(token).has_value());
  EXPECT_EQ(state().notice, DictationNotifier::kTooShortNotice);
  clock.flush();
  EXPECT_EQ(recorder->cancels, 1);
}

TEST_F(DictationTest, AnotherTokenCanNeitherStopNorCancelNorRelease) {
  DictationToken first = record();
  // Ending the first recording makes its token stale. The three calls made with it below must
  // leave the second recording, which has a token of its own, alone.
  auto cancelled = testing::start(dictation->cancel(first, true));
  clock.flush();
  EXPECT_FALSE(dictation->holds(first));
  DictationToken second = record();
  auto stolen = testing::start(dictation->finish(first));
  auto cancelAgain = testing::start(dictation->cancel(first));
  EXPECT_FALSE(dictation->release(first).has_value());
  clock.flush();
  EXPECT_FALSE(stolen->value->has_value());
  EXPECT_EQ(state().phase, P::recording);
  EXPECT_TRUE(dictation->holds(second));
}

TEST_F(DictationTest, TornDownControllerIsInactive) {
  record();
  EXPECT_TRUE(dictation->isActive());
  container.reset();
  EXPECT_FALSE(dictation->isActive());
}

TEST(DictationStateTest, LabelsTextAndEquality) {
  DictationState s;
  // Seconds are padded to two digits, and minutes do not roll over into hours: 3600 gives 60:00.
  for (auto [seconds, label] : {std::pair{0, "0:00"}, {59, "0:59"}, {60, "1:00"}, {3600, "60:00"}}) {
    s.seconds = seconds;
    EXPECT_EQ(s.elapsedLabel(), QLatin1String(label));
  }
  EXPECT_EQ(DictationState::idle().toString(), QStringLiteral("DictationState(DictationPhase.idle, 0 levels, 0s)"));
  DictationState full = DictationState::withNotice(QStringLiteral("Hi"));
  full.slowStart = true;
  full.levels = {0.5, 0.6};
  EXPECT_EQ(full.toString(), QStringLiteral("DictationState(DictationPhase.idle, 2 levels, 0s, slow, \"Hi\")"));
  DictationState copy = full;
  // A separately built list with the same numbers must compare and hash as equal, so equality goes
  // by content.
  copy.levels = QList<double>{0.5, 0.6};
  EXPECT_EQ(copy, full);
  EXPECT_EQ(qHash(copy), qHash(full));
  copy.notice = QStringLiteral("Other");
  EXPECT_NE(copy, full);
}

}  // namespace
}  // namespace vemba
