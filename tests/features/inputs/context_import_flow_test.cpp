/*
 * Drives the context import from the pasted answer to the saved facts through its notifier, with
 * scripted HTTP replies and a clock that moves only when a test moves it. A test scripts its
 * replies, opens the flow by listening to the provider, acts through flow(), and then checks the
 * state, the stored draft and the recorded requests. Coroutines are started without being awaited,
 * so their results are there only after the clock has been flushed or advanced. The hand-off
 * fixture at the end swaps in the toolkit clipboard and an opener that records addresses.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "core/container/container.h"
#include "core/platform/clipboard.h"
#include "core/platform/url_opener_provider.h"
#include "core/utils/debug_log.h"
#include "features/inputs/data/memory_import_api.h"
#include "features/inputs/presentation/context_import_notifier.h"
#include "features/settings/presentation/settings_lists.h"
#include "support/fake_clock.h"
#include "support/signed_in_container.h"
#include "support/task_outcome.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;

// Spelled out here rather than taken from the notifier, so a change of key, which would leave
// drafts already on a device unread, makes these tests fail.
const QString kDraftKey = QStringLiteral("vemba.import.draft.u1");
// 51 characters with no blank margin: over the 30 that canReadParts asks for, and equal to its own
// trimmed form when compared with a request body.
const QString kLongAnswer = QStringLiteral("I live in Pune and I work as a teacher at a school.");

// One fact of each kind: f1 is confirmed and is kept once ticked, f2 is only inferred and needs a
// tick and a confirmation.
Json reviewReply() {
  return Json{{"items",
               {Json{{"id", "f1"}, {"text", "Lives in Pune"}, {"certainty", "confirmed"}, {"category", "profile"}},
                Json{{"id", "f2"}, {"text", "Works as a teacher"}, {"certainty", "inferred"}, {"category", "work"}}}},
              {"excludedSecrets", 0}};
}

struct ContextImportFlowTest : ::testing::Test {
  // The extra overrides have to come in here because the container takes its overrides when it is
  // built. The default prompt has blanks around it, so a test that compares the copied text also
  // checks the trimming.
  explicit ContextImportFlowTest(std::vector<Override> extra = {})
      : container(services.overrides(std::move(extra))) {
    services.http->on("GET", "/v1/memories/import/prompt", Reply::json(Json{{"prompt", " Tell me what you know. "}}));
  }

  // The held subscription stands for the open sheet and keeps the provider alive; the flush runs
  // the work that opening has queued.
  void open() {
    keep = container.listen(contextImportProvider, [](const auto&) {});
    clock.flush();
  }
  // Assigning an empty Subscription drops the listener. The flush is needed for the disposal, and
  // the draft write that goes with it, to happen before the next check.
  void close() {
    keep = Subscription();
    clock.flush();
  }
  // Read anew on each call, so that after close() and open() a test talks to the current notifier
  // and not to one it kept from before.
  std::shared_ptr<ContextImportNotifier> flow() { return container.read(contextImportProvider.notifier()); }
  ContextImportState state() { return container.read(contextImportProvider); }
  // Gives nullopt when the key is absent, which is how the tests tell a removed draft from an
  // empty one. Text that isn't JSON makes parse throw and so fails the test.
  std::optional<Json> storedDraft() {
    auto text = services.store->getString(kDraftKey);
    if (!text) return std::nullopt;
    return Json::parse(text->toStdString());
  }
  Json draftOf(const char* assistant, QStringList parts) {
    Json p = Json::array();
    for (const QString& s : parts) p.push_back(s.toStdString());
    return Json{{"assistant", assistant}, {"parts", p}};
  }

  // Built in this order and destroyed in reverse: the container's overrides come from services,
  // and the subscription has to go before the container it listens to.
  FakeClock clock;
  test::SignedInServices services;
  Container container;
  Subscription keep;
};

// Each edit starts the half second again. The edits fall at 0, 200 and 400 ms, so the write is due
// at 900 ms: at 899 ms the store is still empty, and one millisecond later it holds just the last
// text.
TEST_F(ContextImportFlowTest, EditsAreSavedOnceHalfASecondAfterTheLastAndOnlyThenSaidSaved) {
  open();
  flow()->setPart(0, "a");
  clock.advance(200ms);
  flow()->setPart(0, "ab");
  clock.advance(200ms);
  flow()->setPart(0, "abc");
  EXPECT_EQ(state().draftNote, ContextImportNotifier::kDraftSaving);
  clock.advance(499ms);
  EXPECT_FALSE(storedDraft());
  clock.advance(1ms);
  EXPECT_EQ(storedDraft(), draftOf("other", {"abc"}));
  EXPECT_EQ(state().draftNote, "Draft saved on this device");
}

TEST_F(ContextImportFlowTest, AFailedDraftWriteIsNeverCalledSaved) {
  open();
  services.store->setFailWrites(true);
  // Has to exist before the write is tried, as the log line is looked for in what it captured. The
  // 600 ms below take the clock past the half-second wait.
  DebugLogCapture log;
  flow()->paste(kLongAnswer);
  clock.advance(600ms);
  EXPECT_FALSE(storedDraft());
  EXPECT_NE(state().draftNote, "Draft saved on this device");
  EXPECT_EQ(state().draftNote, ContextImportNotifier::kDraftNotKept);
  EXPECT_TRUE(log.contains("import draft not saved: "));
}

// At 100 ms the delayed write is still pending, so the draft can reach the store only because
// closing writes it at once. Reopening then skips the pick and goes straight to the paste step.
TEST_F(ContextImportFlowTest, ClosingRightAfterAnEditStillWritesTheDraftAndReopeningRestoresIt) {
  open();
  flow()->paste(kLongAnswer);
  clock.advance(100ms);
  close();
  EXPECT_EQ(storedDraft(), draftOf("other", {kLongAnswer}));
  open();
  EXPECT_EQ(state().stage, ImportStage::paste);
  EXPECT_EQ(state().parts, (QStringList{kLongAnswer}));
  EXPECT_EQ(state().draftNote, "Draft saved on this device");
}

// A stored assistant alone doesn't resume the flow: without readable text in the parts, "claude"
// is dropped too and the user picks again.
TEST_F(ContextImportFlowTest, AStoredDraftWithoutTextOrUnreadableStartsAtThePick) {
  const struct {
    const char* name;
    QString stored;
  } cases[] = {
      {"parts not a list", QStringLiteral(R"({"assistant":"claude","parts":"text"})")},
      {"blank parts", QStringLiteral(R"({"assistant":"claude","parts":["  "]})")},
      {"not JSON", QStringLiteral("{oops")},
  };
  for (const auto& c : cases) {
    // Seeded before the fresh container is built, since the draft is read when the flow starts.
    // Sharing one container would let the first case's state answer for the others.
    services.seed(kDraftKey, c.stored);
    Container fresh(services.overrides());
    Subscription sub = fresh.listen(contextImportProvider, [](const auto&) {});
    EXPECT_EQ(fresh.read(contextImportProvider).stage, ImportStage::pick) << c.name;
  }
}

TEST_F(ContextImportFlowTest, PastedAnswerGoesToReviewAndApprovedFactsAreSaved) {
  services.http->on("POST", "/v1/memories/import/review", Reply::json(reviewReply()));
  // Two entries come back but the second has an empty id and isn't counted, hence the saved count
  // of 1 below although two facts were sent.
  services.http->on("POST", "/v1/memories/import/save",
                    Reply::json(Json{{"saved", {{{"id", "m1"}, {"text", "Lives in Pune"}}, {{"id", ""}}}}}));
  services.http->on("GET", "/v1/memories", Reply::json(Json{{"items", Json::array()}}));
  // Keeps the memories alive as the page behind the sheet would: this listener causes the first
  // GET, and the save causes the second.
  Subscription memories = container.listen(memoriesProvider, [](const auto&) {});
  open();
  flow()->alreadyHaveResponse();
  flow()->paste(QStringLiteral("  \n") + kLongAnswer);
  auto read = testing::start(flow()->read());
  clock.flush();
  ASSERT_TRUE(read->done && !read->error);
  ASSERT_EQ(state().stage, ImportStage::review);
  const HttpRequest review = services.http->requestsTo("POST", "/v1/memories/import/review").first();
  EXPECT_EQ(Json::parse(review.body.toStdString()), (Json{{"source", "other"}, {"text", kLongAnswer.toStdString()}}));

  // Ticks f1 only, as f2 is inferred. Ticking f2 by hand still leaves one approved fact; it counts
  // once it is confirmed as well, and the later edit of its text doesn't take that confirmation
  // back.
  flow()->selectNonSensitive();
  flow()->select("f2", true);
  EXPECT_EQ(approvedFacts(state().review->items, state().choices).size(), 1);
  flow()->confirm("f2", true);
  flow()->edit("f2", "Teaches at a school");
  auto save = testing::start(flow()->save());
  clock.flush();
  ASSERT_TRUE(save->done && !save->error);
  const HttpRequest saved = services.http->requestsTo("POST", "/v1/memories/import/save").first();
  EXPECT_EQ(Json::parse(saved.body.toStdString()),
            (Json{{"source", "other"}, {"facts", {{{"text", "Lives in Pune"}}, {{"text", "Teaches at a school"}}}}}));
  EXPECT_EQ(state().stage, ImportStage::done);
  EXPECT_EQ(state().saved, 1);
  EXPECT_FALSE(state().hasPaste());
  EXPECT_FALSE(storedDraft());
  // The memories are fetched again for the pages behind the sheet.
  EXPECT_EQ(services.http->requestsTo("GET", "/v1/memories").size(), 2);
}

TEST_F(ContextImportFlowTest, ReviewAndSaveFailuresKeepTheDraftAndSayWhy) {
  // The replies are used up in order, one for each read(): a refusal, a review without items, and
  // a usable review.
  services.http->on("POST", "/v1/memories/import/review",
                    {Reply::json(Json{{"error", {{"message", "Too busy"}}}}, 400), Reply::json(Json{{"items", Json::array()}}),
                     Reply::json(reviewReply())});
  services.http->on("POST", "/v1/memories/import/save", Reply::json(Json{{"error", {{"message", "Not now"}}}}, 400));
  open();
  flow()->alreadyHaveResponse();
  flow()->paste(kLongAnswer);
  testing::start(flow()->read());
  // A full second rather than a flush, so that the half-second draft wait has passed too and the
  // stored draft can be checked.
  clock.advance(1s);
  EXPECT_EQ(state().stage, ImportStage::paste);
  EXPECT_EQ(state().error, "Too busy Your draft is safe.");
  EXPECT_EQ(storedDraft(), draftOf("other", {kLongAnswer}));
  testing::start(flow()->read());
  clock.flush();
  // A successful reply with no items counts as an error for the user, and the next read() may
  // simply try again.
  EXPECT_EQ(state().error, "No personal details found. Paste the full response, or add your context as a list.");
  testing::start(flow()->read());
  clock.flush();
  flow()->select("f1", true);
  testing::start(flow()->save());
  clock.flush();
  EXPECT_EQ(state().stage, ImportStage::review);
  // The server's message comes first and the flow's own hint is put after it. The stage stays at
  // review, so the choices needn't be made again.
  EXPECT_EQ(state().error, "Not now Try again: anything already saved won't be added twice.");
  EXPECT_TRUE(storedDraft());
}

// The reply never comes, so only the time limit can end the read. It is still busy at 239 s and
// finished at 241 s, and the single recorded request shows that a time-out isn't followed by a
// second try.
TEST_F(ContextImportFlowTest, TheReviewMayTakeFourMinutesAndIsNotRepeated) {
  services.http->on("POST", "/v1/memories/import/review", Reply::never());
  open();
  flow()->paste(kLongAnswer);
  auto read = testing::start(flow()->read());
  clock.advance(239s);
  EXPECT_FALSE(read->done);
  EXPECT_TRUE(state().busy);
  // Closing the sheet meanwhile keeps the flow until the answer.
  close();
  clock.advance(2s);
  ASSERT_TRUE(read->done);
  EXPECT_EQ(services.http->requestsTo("POST", "/v1/memories/import/review").size(), 1);
}

// A paste goes into an empty part if there is one, and a blank paste changes nothing. With "first"
// in place, 40 more pastes would make 41 parts, but the list stops at kMaxImportParts, for
// addPart() as well.
TEST_F(ContextImportFlowTest, PastingFillsABlankPartThenAppendsUpToThirty) {
  open();
  flow()->addPart();
  flow()->paste("first");
  EXPECT_EQ(state().parts, (QStringList{"first"}));
  flow()->paste("   ");
  EXPECT_EQ(state().parts, (QStringList{"first"}));
  for (int i = 0; i < 40; ++i) flow()->paste("more");
  EXPECT_EQ(state().parts.size(), kMaxImportParts);
  flow()->addPart();
  EXPECT_EQ(state().parts.size(), kMaxImportParts);
  flow()->clearInput();
  // Long enough for a delayed write left over from the pastes to show itself: it must neither
  // bring the draft back nor change the note. Clearing leaves one empty part, not an empty list.
  clock.advance(1s);
  EXPECT_EQ(state().parts, (QStringList{QString()}));
  EXPECT_EQ(state().draftNote, "Pasted draft cleared");
  EXPECT_FALSE(storedDraft());
}

TEST_F(ContextImportFlowTest, APromptThatFailsToArriveIsNotCopied) {
  // Takes the place of the prompt scripted by the fixture. A prompt of blanks is treated as none
  // at all.
  services.http->on("GET", "/v1/memories/import/prompt", Reply::json(Json{{"prompt", "   "}}));
  open();
  DebugLogCapture log;
  auto copied = testing::start(copyImportPrompt(container));
  clock.flush();
  ASSERT_TRUE(copied->done);
  // The task ends normally with the value false; the failure is told by the result and the log,
  // not by an exception.
  EXPECT_FALSE(*copied->value);
  EXPECT_TRUE(log.contains("import prompt not copied: The server sent no prompt."));
  EXPECT_FALSE(services.clipboard->content);
}

struct HandOffTest : ContextImportFlowTest {
  HandOffTest()
      : ContextImportFlowTest({clipboardProvider.overrideWith([](Ref&) { return applicationClipboard(); }),
                               urlOpenerProvider.overrideWithValue(UrlOpener([this](QWidget*, QString address) -> QCoro::Task<bool> {
                                 opened.append(address);
                                 co_return openResult;
                               }))}) {}
  QStringList opened;
  bool openResult = true;
};

TEST_F(HandOffTest, ThePromptMakesTheRoundTripThroughTheToolkitClipboard) {
  QWidget sheet;
  open();
  testing::start(handOffTo(&sheet, container, assistantFor("claude")));
  clock.flush();
  EXPECT_EQ(opened, (QStringList{"https://claude.ai/new"}));
  EXPECT_EQ(state().stage, ImportStage::paste);
  EXPECT_EQ(state().assistant.id, "claude");
  EXPECT_EQ(state().status, "Prompt copied. Paste it into your AI and press Send.");
  EXPECT_EQ(clipboardText(container), "Tell me what you know.");
  // The prompt itself is pasted back as if it were the answer, which shows that reading and
  // writing go through the same clipboard.
  flow()->paste(clipboardText(container));
  EXPECT_EQ(state().parts, (QStringList{"Tell me what you know."}));

  // The prompt is copied even when no page opens, and only the status line differs: a failed open
  // points to the button, while the other assistant, having no web address, gets its own wording.
  openResult = false;
  testing::start(handOffTo(&sheet, container, assistantFor("chatgpt")));
  clock.flush();
  EXPECT_EQ(state().status, "Prompt copied. Use Open assistant below to paste it there.");
  testing::start(handOffTo(&sheet, container, otherAssistant()));
  clock.flush();
  EXPECT_EQ(state().status, "Prompt copied. Paste it into the AI you already use and press Send.");
  clock.advance(1s);
  // The draft carries the assistant chosen last, and the text pasted under an earlier choice is
  // kept.
  EXPECT_EQ(storedDraft(), draftOf("other", {"Tell me what you know."}));
}

}  // namespace
}  // namespace vemba
