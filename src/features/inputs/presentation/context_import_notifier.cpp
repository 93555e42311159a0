/*
 * Drives the import from picking an assistant through pasting and review to the saved result.
 * Methods copy the state, change the copy and publish it with setState; those that alter the
 * pasted text then schedule a delayed draft write. The requests in read and save set busy first,
 * and after each wait check that the notifier still exists before touching its state. draftSerial_
 * ties a draft note to the latest change, so a late write cannot overwrite a newer note. The
 * functions at the end copy the prompt, open the assistant and report both outcomes to choose.
 */
#include "features/inputs/presentation/context_import_notifier.h"

#include <QPointer>
#include <QWidget>

#include "core/async/fire_and_log.h"
#include "core/network/describe_error.h"
#include "core/platform/clipboard.h"
#include "core/platform/url_opener_provider.h"
#include "core/utils/debug_log.h"
#include "core/utils/error_text.h"
#include "features/auth/domain/auth_providers.h"
#include "features/inputs/data/memory_import_api.h"
#include "features/profile/presentation/profile_providers.h"
#include "features/settings/presentation/settings_lists.h"

namespace vemba {

namespace {

const QString kCopiedOther = QStringLiteral("Prompt copied. Paste it into the AI you already use and press Send.");
const QString kCopiedOpened = QStringLiteral("Prompt copied. Paste it into your AI and press Send.");
const QString kCopiedNotOpened = QStringLiteral("Prompt copied. Use Open assistant below to paste it there.");
const QString kNotCopied = QStringLiteral("The prompt couldn't be copied. Copy it from below.");
const QString kNothingFound =
    QStringLiteral("No personal details found. Paste the full response, or add your context as a list.");

// Writes the draft and tells whether it reached the store; a failure is only a debug line.
QCoro::Task<> writeDraft(std::shared_ptr<ImportDraftStore> store, ImportDraft draft, std::function<void(bool)> landed) {
  // Callers do not await this task, so a failure has to be turned into a result here. The
  // arguments are taken by value and live in the coroutine, which lets a write outlast the
  // notifier. A missing store or user reports false without a debug line.
  bool ok = false;
  if (store && store->available()) {
    try {
      co_await store->write(std::move(draft));
      ok = true;
    } catch (...) {
      debugLog(QStringLiteral("import draft not saved: ") + errorText(std::current_exception()));
    }
  }
  if (landed) landed(ok);
}

}  // namespace

bool ContextImportState::hasPaste() const {
  for (const QString& p : parts)
    if (!p.trimmed().isEmpty()) return true;
  return false;
}

ContextImportState ContextImportNotifier::build() {
  drafts_ = ref().read(importDraftStoreProvider);
  ref().onDispose([this] {
    // An active timer means the last change has not been written yet. It is cancelled and the
    // draft written at once, so closing within the delay does not lose the text.
    if (draftTimer_.isActive()) {
      draftTimer_.cancel();
      writePending();
    }
  });
  ContextImportState initial;
  const std::optional<ImportDraft> stored = drafts_ ? drafts_->read() : std::nullopt;
  if (!stored) return initial;
  ContextImportState restored = initial;
  // The parts list is given at least one entry, so there is a box to type in.
  restored.parts = stored->parts.isEmpty() ? QStringList{QString()} : stored->parts;
  // A draft can be stored with blank parts, for example after choose alone. Such a draft is
  // ignored and the import starts from the beginning.
  if (!restored.hasPaste()) return initial;
  restored.stage = ImportStage::paste;
  restored.assistant = assistantFor(stored->assistant);
  restored.draftNote = kDraftSaved;
  return restored;
}

void ContextImportNotifier::writePending() {
  if (!pendingDraft_) return;
  // The sheet is going: the write still lands, and there is no note left to change.
  writeDraft(drafts_, *pendingDraft_, {});
  pendingDraft_.reset();
}

// Restarts the delay on each call, so a burst of edits leads to one write holding the last of
// them. Callers have to publish their change first, because the draft is taken from state().
void ContextImportNotifier::scheduleDraft() {
  draftTimer_.cancel();
  pendingDraft_ = ImportDraft{state().assistant.id, state().parts};
  const int serial = ++draftSerial_;
  ContextImportState next = state();
  next.draftNote = kDraftSaving;
  setState(std::move(next));
  const Lifetime::Guard alive = lifetime().guard();
  draftTimer_ = Clock::current().startTimer(kDraftDelay, [this, alive, serial] {
    // The guard is tested before any member is used, since the timer can outlive the notifier.
    if (!alive || !pendingDraft_) return;
    ImportDraft draft = *pendingDraft_;
    // The draft is taken out before writing starts, so the same one is not left behind as pending.
    pendingDraft_.reset();
    writeDraft(drafts_, std::move(draft), [this, alive, serial](bool ok) {
      // If write 4 is still running when an edit raises the serial to 5, the result of 4 is
      // ignored and the note keeps describing the newer change.
      if (!alive || serial != draftSerial_) return;
      ContextImportState after = state();
      after.draftNote = ok ? kDraftSaved : kDraftNotKept;
      setState(std::move(after));
    });
  });
}

// Chooses the status from what worked: a failed copy comes first, then an assistant without a web
// address, then whether it could be opened. The prompt itself is shown only when copying failed.
void ContextImportNotifier::choose(ImportAssistant assistant, bool copied, bool opened) {
  ContextImportState next = state();
  if (!copied)
    next.status = kNotCopied;
  else if (!assistant.webUrl)
    next.status = kCopiedOther;
  else
    next.status = opened ? kCopiedOpened : kCopiedNotOpened;
  next.stage = ImportStage::paste;
  // Moved only now, because the status above still needs the assistant's webUrl.
  next.assistant = std::move(assistant);
  next.showPrompt = !copied;
  next.error.reset();
  setState(std::move(next));
  scheduleDraft();
}

// Goes straight to pasting with Other AI, as the source is not known. No draft is scheduled here;
// the assistant is stored along with the next change that schedules one.
void ContextImportNotifier::alreadyHaveResponse() {
  ContextImportState next = state();
  next.stage = ImportStage::paste;
  next.assistant = otherAssistant();
  next.status.clear();
  next.showPrompt = false;
  next.error.reset();
  setState(std::move(next));
}

// Only the stage and the error change, so pasted parts are still there after another assistant is
// chosen.
void ContextImportNotifier::changeAssistant() {
  ContextImportState next = state();
  next.stage = ImportStage::pick;
  next.error.reset();
  setState(std::move(next));
}

void ContextImportNotifier::promptCopied(bool copied) {
  ContextImportState next = state();
  next.status = copied ? kCopiedOpened : kNotCopied;
  next.showPrompt = !copied;
  setState(std::move(next));
}

void ContextImportNotifier::paste(QString text) {
  if (text.trimmed().isEmpty()) return;
  ContextImportState next = state();
  // While there is only blank input, the pasted text replaces it, so no empty box is left in
  // front. Later pastes become further parts, up to the limit.
  if (!next.hasPaste())
    next.parts = QStringList{text};
  else if (next.parts.size() < kMaxImportParts)
    next.parts.append(text);
  next.error.reset();
  setState(std::move(next));
  scheduleDraft();
}

void ContextImportNotifier::setPart(int index, QString text) {
  if (index < 0 || index >= state().parts.size()) return;
  ContextImportState next = state();
  next.parts[index] = std::move(text);
  next.error.reset();
  setState(std::move(next));
  scheduleDraft();
}

// An empty box adds nothing worth storing, so no draft is scheduled until it gets text.
void ContextImportNotifier::addPart() {
  if (state().parts.size() >= kMaxImportParts) return;
  ContextImportState next = state();
  next.parts.append(QString());
  setState(std::move(next));
}

void ContextImportNotifier::clearInput() {
  // The timer and the pending draft go first, or the delayed write would bring the text back.
  // Raising the serial keeps a write already under way from replacing the cleared note.
  draftTimer_.cancel();
  pendingDraft_.reset();
  ++draftSerial_;
  ContextImportState next = state();
  next.parts = QStringList{QString()};
  next.draftNote = kDraftCleared;
  next.error.reset();
  setState(std::move(next));
  if (drafts_) fireAndLog(drafts_->clear(), QStringLiteral("import draft not cleared"));
}

// Sends the joined parts for review and, when facts come back, moves on to the review stage. It
// does nothing while another request is running or when the text is outside the length limits.
QCoro::Task<> ContextImportNotifier::read() {
  if (state().busy || !canReadParts(state().parts)) co_return;
  const Lifetime::Guard alive = lifetime().guard();
  // Asks for the auto-disposing provider to be kept while the request is under way.
  KeepAliveLink hold = ref().keepAlive();
  ContextImportState next = state();
  next.busy = true;
  next.error.reset();
  setState(std::move(next));
  auto api = ref().read(memoryImportApiProvider);
  const ImportAssistant assistant = state().assistant;
  const QString text = joinedParts(state().parts);
  std::optional<ImportReview> review;
  // The error is only recorded in the catch block, so success and failure both pass the same check
  // of the guard before the state is used.
  std::optional<QString> failure;
  try {
    review = co_await api->review(assistant, text);
  } catch (...) {
    failure = describeError(std::current_exception()) + QStringLiteral(" Your draft is safe.");
  }
  if (!alive) co_return;
  // The state is fetched again because it may have changed during the wait; publishing the earlier
  // copy would undo those changes.
  ContextImportState after = state();
  after.busy = false;
  if (failure) {
    after.error = failure;
  } else if (review->items.isEmpty()) {
    after.error = kNothingFound;
  } else {
    after.choices.clear();
    // One fresh choice per item in the same order lets choiceFor find it by index. This has to
    // come before review is moved into the state.
    for (const ReviewItem& item : review->items) after.choices.emplace_back(item.id, ReviewChoice::freshFor(item));
    after.stage = ImportStage::review;
    after.review = std::move(review);
  }
  setState(std::move(after));
}

// Applies the edit to the first choice with this id and publishes the result. With an unknown id
// nothing is published.
void ContextImportNotifier::change(const QString& id, const std::function<void(ReviewChoice&)>& apply) {
  ContextImportState next = state();
  for (auto& [key, choice] : next.choices) {
    if (key != id) continue;
    apply(choice);
    setState(std::move(next));
    return;
  }
}

void ContextImportNotifier::select(QString id, bool value) {
  change(id, [value](ReviewChoice& c) { c.selected = value; });
}

void ContextImportNotifier::confirm(QString id, bool value) {
  change(id, [value](ReviewChoice& c) { c.confirmed = value; });
}

// Sets the tick together with the approval, as willKeep needs both for a sensitive fact.
// Withdrawing approval therefore unticks it as well.
void ContextImportNotifier::approveSensitive(QString id, bool value) {
  change(id, [value](ReviewChoice& c) {
    c.approvedSensitive = value;
    c.selected = value;
  });
}

void ContextImportNotifier::resolve(QString id, ConflictChoice choice) {
  change(id, [choice](ReviewChoice& c) { c.conflict = choice; });
}

void ContextImportNotifier::edit(QString id, QString text) {
  // Capturing by reference works because change calls the function before it returns.
  change(id, [&text](ReviewChoice& c) { c.text = text; });
}

void ContextImportNotifier::selectNonSensitive() {
  if (!state().review) return;
  ContextImportState next = state();
  next.choices = withNonSensitiveSelected(next.review->items, next.choices);
  setState(std::move(next));
}

// Drops the review and its choices but keeps the parts, so the text can be edited and read again.
void ContextImportNotifier::backToPaste() {
  ContextImportState next = state();
  next.stage = ImportStage::paste;
  next.review.reset();
  next.choices.clear();
  next.error.reset();
  setState(std::move(next));
}

// Saves the approved facts, then removes the draft, refreshes what depends on the memories and
// shows the done stage. If the request fails, the review and choices stay as they are for another
// attempt.
QCoro::Task<> ContextImportNotifier::save() {
  if (state().busy || !state().review) co_return;
  const QList<ImportFact> facts = approvedFacts(state().review->items, state().choices);
  if (facts.isEmpty()) co_return;
  const Lifetime::Guard alive = lifetime().guard();
  KeepAliveLink hold = ref().keepAlive();
  ContextImportState next = state();
  next.busy = true;
  next.error.reset();
  setState(std::move(next));
  auto api = ref().read(memoryImportApiProvider);
  const ImportAssistant assistant = state().assistant;
  std::optional<int> saved;
  std::optional<QString> failure;
  try {
    // Counts the memories returned by the server, which may differ from the number of facts sent.
    saved = int((co_await api->save(assistant, facts)).size());
  } catch (...) {
    failure = describeError(std::current_exception()) + QStringLiteral(" Try again: anything already saved won't be added twice.");
  }
  if (!alive) co_return;
  if (failure) {
    ContextImportState after = state();
    after.busy = false;
    after.error = failure;
    setState(std::move(after));
    co_return;
  }
  // Stops a delayed write before the stored draft is removed, as it would otherwise store the
  // imported text again. busy stays true until the removal ends, which holds off a second read or
  // save.
  draftTimer_.cancel();
  pendingDraft_.reset();
  ++draftSerial_;
  if (auto drafts = drafts_) {
    try {
      co_await drafts->clear();
    } catch (...) {
      // The facts are already saved by now, so a draft that could not be removed is logged and the
      // import still ends as done.
      debugLog(QStringLiteral("import draft not cleared: ") + errorText(std::current_exception()));
    }
  }
  // Removing the draft was another wait, so the guard has to be checked again.
  if (!alive) co_return;
  // Both are invalidated only after a successful save, so they do not go on showing values from
  // before the import.
  ref().invalidate(memoriesProvider);
  ref().invalidate(profileProvider);
  ContextImportState after = state();
  after.busy = false;
  after.stage = ImportStage::done;
  after.saved = *saved;
  after.parts = QStringList{QString()};
  after.review.reset();
  after.choices.clear();
  setState(std::move(after));
}

void ContextImportNotifier::startOver() {
  // Without this the timer could still store the old parts after the reset.
  draftTimer_.cancel();
  pendingDraft_.reset();
  setState(ContextImportState());
}

// --- hand-off ---

const AsyncProvider<QString> importPromptProvider =
    AsyncProvider<QString>("importPromptProvider", [](Ref& ref) -> QCoro::Task<QString> {
      // The value is not used; watching it makes the prompt depend on the current user.
      ref.watch(currentUidProvider);
      auto api = ref.watch(memoryImportApiProvider);
      co_return co_await api->prompt();
    });

// Reports that no app was opened, which sends openAssistant on to the web address.
QCoro::Task<bool> openAssistantApp(ImportAssistant) { co_return false; }

QCoro::Task<bool> copyImportPrompt(Container& container) {
  Container* c = &container;
  try {
    const QString prompt = co_await c->future(importPromptProvider);
    std::shared_ptr<Clipboard> clipboard = c->read(clipboardProvider);
    // Thrown to reach the catch below, so a missing clipboard ends in false like a failed request
    // for the prompt.
    if (!clipboard) throw std::runtime_error("no clipboard");
    clipboard->setText(prompt);
    co_return true;
  } catch (...) {
    debugLog(QStringLiteral("import prompt not copied: ") + errorText(std::current_exception()));
  }
  co_return false;
}

QCoro::Task<bool> openAssistant(QWidget* context, Container& container, ImportAssistant assistant) {
  // QPointer becomes null when the widget is destroyed, which can happen while the app opener is
  // awaited. It is therefore checked again before the web address is opened.
  QPointer<QWidget> sheet(context);
  Container* c = &container;
  AssistantAppOpener app = c->read(assistantAppOpenerProvider);
  if (app && co_await app(assistant)) co_return true;
  if (!assistant.webUrl || !sheet) co_return false;
  UrlOpener opener = c->read(urlOpenerProvider);
  if (!opener) co_return false;
  co_return co_await opener(sheet.data(), *assistant.webUrl);
}

QCoro::Task<> handOffTo(QWidget* context, Container& container, ImportAssistant assistant) {
  QPointer<QWidget> sheet(context);
  Container* c = &container;
  // Copying finishes before the assistant opens, so the prompt is ready to paste there. A failed
  // copy does not stop the opening; choose is told of it instead.
  const bool copied = co_await copyImportPrompt(*c);
  bool opened = false;
  if (sheet) opened = co_await openAssistant(sheet.data(), *c, assistant);
  // Reading the provider would create a new notifier if the old one were gone, so its existence is
  // checked first.
  if (!sheet || !c->exists(contextImportProvider)) co_return;
  c->read(contextImportProvider.notifier())->choose(std::move(assistant), copied, opened);
}

// A missing clipboard, one without text and a failed read all give an empty string, which
// ContextImportNotifier::paste ignores.
QString clipboardText(Container& container) {
  try {
    std::shared_ptr<Clipboard> clipboard = container.read(clipboardProvider);
    return clipboard ? clipboard->text().value_or(QString()) : QString();
  } catch (...) {
    debugLog(QStringLiteral("clipboard unreadable: ") + errorText(std::current_exception()));
  }
  return {};
}

// With autoDispose the notifier goes once it is no longer used, and the handler set in build then
// writes a draft still waiting.
const NotifierProvider<ContextImportNotifier> contextImportProvider =
    NotifierProvider<ContextImportNotifier>("contextImportProvider").autoDispose();

const Provider<AssistantAppOpener> assistantAppOpenerProvider = Provider<AssistantAppOpener>(
    "assistantAppOpenerProvider", [](Ref&) { return AssistantAppOpener(openAssistantApp); });

}  // namespace vemba
