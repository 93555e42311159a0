/*
 * Runs the sign-in sheet of a chat thread, either for one question message or early, before a
 * question has come. rebuild() watches the thread, the task and the user and shows input fields, a
 * waiting note or a sent note. send() checks the typed text and passes it to answer() when a
 * question is pending; an early number is held instead, while choose() asks the tasks API to sign
 * in. answerHeld() then gives the held number to the phone question when it appears.
 * openChatSignIn() keeps it to one sheet per conversation.
 */
#include "features/signin/presentation/chat_sign_in_sheet.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/ui/modal_route.h"
#include "core/widgets/run_for.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/pill_button.h"
#include "core/widgets/vemba_loader.h"
#include "core/widgets/widget_paint.h"
#include "features/conversations/presentation/thread_notifier.h"
#include "core/widgets/icon_glyph.h"
#include "features/settings/presentation/me_provider.h"
#include "features/tasks/data/browser_task_notifier.h"
#include "features/tasks/data/tasks_api.h"
#include "features/signin/presentation/sign_in_parts.h"

namespace vemba {

namespace {

// Conversations with a sheet open. openChatSignIn() adds and removes the ids, and
// chatSignInShowing() lets others ask.
QSet<QString>& showing() {
  static QSet<QString> ids;
  return ids;
}

bool finished(TaskStatus status) {
  return status == TaskStatus::done || status == TaskStatus::failed || status == TaskStatus::cancelled ||
         status == TaskStatus::interrupted;
}

}  // namespace

SignInNote::SignInNote(bool done, const QString& text, QWidget* parent) : QWidget(parent) {
  setObjectName(done ? QStringLiteral("sign-in-note-done") : QStringLiteral("sign-in-note"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(10);
  if (done)
    row->addWidget(new IconGlyph(QStringLiteral("check_circle"), role(&AppPalette::success), 20, this), 0, Qt::AlignTop);
  else
    row->addWidget(new VembaLoader(18, role(&AppPalette::ink), this), 0, Qt::AlignTop);
  auto* line = new PaletteText(text, {dmSans(15), role(&AppPalette::ink), 1.4, 0}, this);
  line->setAccessibleName(text);
  row->addWidget(line, 1);
}

ChatSignInSheet::ChatSignInSheet(Container& container, BrowserApp app, QString conversationId,
                                 std::optional<QString> messageId, QWidget* parent)
    : QWidget(parent),
      watcher_(this, [this] { rebuild(); }, &container),
      app_(std::move(app)),
      conversationId_(std::move(conversationId)),
      messageId_(std::move(messageId)),
      body_(new QWidget(this)) {
  // Framing comes before the first rebuild, which casts body_->layout() and fills it.
  frameSignInSheet(this, body_, QStringLiteral("chat-sign-in-sheet"), app_);
  watcher_.read(browserTaskProvider(conversationId_).notifier())->refreshSoon(true);
  watcher_.rebuildNow();
}

// Stops a pending automatic close from outliving the sheet.
ChatSignInSheet::~ChatSignInSheet() { closeTimer_.cancel(); }

// The question as it stands now. An early sheet has no message of its own and takes whichever
// sign-in question is pending; otherwise the given id is looked up, and the result may be empty.
// *messageId_ is read only when early() is false.
std::optional<Message> ChatSignInSheet::message() {
  const ThreadState thread = watcher_.read(threadProvider(conversationId_));
  if (early()) return pendingSignIn(thread.messages);
  return thread.messageById(*messageId_);
}

void ChatSignInSheet::rebuild() {
  const ThreadState thread = watcher_.watch(threadProvider(conversationId_));
  const std::optional<TaskSnapshot> task = watcher_.watch(browserTaskProvider(conversationId_));
  const AsyncValue<AppUser> me = watcher_.watch(meProvider);
  const std::optional<Message> shown = early() ? pendingSignIn(thread.messages) : thread.messageById(*messageId_);

  if (early() && !done_) {
    // The assistant asked something else, or its task ended: this sheet has nothing left to do.
    const bool quiet = !busy_ && main_.trimmed().isEmpty() && account_.trimmed().isEmpty();
    // The last condition gives up on a sheet that turned out not to be needed. With 4 steps taken,
    // no question and nothing typed or being sent it closes; at 3 steps, or with a single digit in
    // the field, it stays.
    if (pendingOtherQuestion(thread.messages) || (task && finished(task->task.status)) ||
        (task && task->stepsTaken() > 3 && !shown && quiet)) {
      close();
      return;
    }
  }
  const std::optional<QString> shownId = shown ? std::optional<QString>(shown->id) : std::nullopt;
  // Acts only when the question itself changes, so the many rebuilds for other reasons do not try
  // to send the held number again.
  if (shownId != lastMessageId_) {
    lastMessageId_ = shownId;
    if (early()) answerHeld();
  }

  auto* column = static_cast<QVBoxLayout*>(body_->layout());
  clearColumn(column);
  // The old pill went with the cleared column; a null pointer keeps nothing from pointing at it
  // until addFields() makes a new one.
  sendPill_ = nullptr;
  column->addWidget(new SignInHeader(app_, body_));
  const std::optional<SignInAsk> ask = shown && shown->card ? signInAskOf(*shown->card) : std::nullopt;
  const std::optional<QString> ending = early() && me.hasValue() ? me.value()->phoneEnding : std::nullopt;
  // Besides a finished answer, this covers a sheet opened for a question that no longer asks, for
  // instance because it was answered elsewhere. The next branch shows the fields, except for a
  // phone question that a held number is meant to answer; what remains is an early sheet with
  // something to wait for or to choose.
  if (done_ || (!early() && !ask)) {
    column->addWidget(new SignInNote(true, QStringLiteral("Sent. Vemba is signing in to ") + app_.name +
                                               QStringLiteral(" and carrying on."),
                                     body_));
  } else if (ask && !(*ask == SignInAsk::phone && heldPhone_)) {
    addFields(column, *ask, *shown->card);
  } else {
    // A failed request leaves nothing to wait for: the form stays, the number (when held) waits for the question.
    const SignInWait wait = requestFailed_ ? SignInWait::ask
                                           : signInWait(app_, method_, ending, heldPhone_ && !method_, waitingCode_);
    if (wait == SignInWait::ask) {
      // No card is passed, since no question is behind this form. send() finds no pending question
      // either and takes the early route through choose().
      addFields(column, SignInAsk::phone, std::nullopt);
      if (requestFailed_ && heldPhone_)
        column->addWidget(new PaletteText(QStringLiteral("Vemba will use ") + *heldPhone_ + QStringLiteral(" when ") +
                                              app_.name + QStringLiteral(" asks for your number."),
                                          {dmSans(13), role(&AppPalette::muted), 1.35, 0}, body_));
      addChoices(column, ending);
    } else {
      QString text;
      // The order decides the wording: a chosen method first, then the known number, then opening,
      // and the code as the rest. While waiting for a code, the number's ending is named only if
      // usingKnown_ is set; after typing a different number the general line is shown.
      if (wait == SignInWait::method && method_) {
        text = QStringLiteral("Signing in to ") + app_.name + QStringLiteral(" with ") + label(*method_) +
               QStringLiteral(". Vemba asks here if it needs anything.");
      } else if (ending && (wait == SignInWait::usingKnown || (wait == SignInWait::code && usingKnown_))) {
        text = QStringLiteral("Signing in with your number ending ") + *ending + QStringLiteral(". Waiting for the code ") +
               app_.name + QStringLiteral(" sends…");
      } else if (wait == SignInWait::opening) {
        text = QStringLiteral("Opening ") + app_.name + QStringLiteral("'s sign-in…");
      } else {
        text = QStringLiteral("Waiting for the code ") + app_.name + QStringLiteral(" sends…");
      }
      column->addWidget(new SignInNote(false, text, body_));
    }
  }
  column->addWidget(new SignInPromise(body_));
}

// The card is empty for an early phone form, so every use of it is tested first. Text, keyboard
// and autofill hint follow the ask, and the defaults above the switch serve the cases that do not
// set their own.
void ChatSignInSheet::addFields(QVBoxLayout* column, SignInAsk ask, const std::optional<MessageCard>& card) {
  QString heading, fieldLabel, button = QStringLiteral("Verify"), hint;
  SignInKeyboard keyboard = SignInKeyboard::phone;
  switch (ask) {
    case SignInAsk::phone:
      heading = QStringLiteral("Your mobile number for ") + app_.name;
      fieldLabel = QStringLiteral("Mobile number");
      hint = QStringLiteral("telephoneNumber");
      button = QStringLiteral("Continue");
      break;
    case SignInAsk::password:
      heading = QStringLiteral("Your ") + app_.name + QStringLiteral(" password");
      fieldLabel = QStringLiteral("Password");
      keyboard = SignInKeyboard::visiblePassword;
      hint = QStringLiteral("password");
      break;
    case SignInAsk::code:
      // A title made only of spaces counts as missing and gives the general heading.
      heading = card && !card->title.trimmed().isEmpty() ? card->title.trimmed()
                                                         : QStringLiteral("The code ") + app_.name + QStringLiteral(" sent");
      fieldLabel = QStringLiteral("Code");
      keyboard = SignInKeyboard::number;
      hint = QStringLiteral("oneTimeCode");
      break;
  }
  auto* title = new PaletteText(heading, {dmSans(17, 600), role(&AppPalette::ink), 1.3, 0}, body_);
  title->setAccessibleName(heading);
  column->addWidget(title);
  const bool password = ask == SignInAsk::password;
  // The account field appears only when the question wants a user name along with the password.
  if (password && card && card->askUsername) {
    column->addWidget(new SignInField({.key = QStringLiteral("chat-sign-in-account"),
                                       .label = QStringLiteral("Email or mobile number"),
                                       .keyboard = SignInKeyboard::email,
                                       .autofillHints = {QStringLiteral("username")},
                                       .text = account_,
                                       .onChanged = [this](const QString& t) { account_ = t; }},
                                      body_));
  }
  column->addWidget(new SignInField({.key = QStringLiteral("chat-sign-in-field"),
                                     .label = fieldLabel,
                                     .keyboard = keyboard,
                                     .autofillHints = {hint},
                                     .hidden = password,
                                     .autofocus = true,
                                     .text = main_,
                                     .onChanged = [this, ask](const QString& t) {
                                       // Kept in main_ so that a rebuild can fill the new field.
                                       // The pill is switched in place, because a rebuild on each
                                       // keystroke would replace the field being typed in.
                                       main_ = t;
                                       setPillAction(sendPill_, busy_ || t.trimmed().isEmpty() ? std::function<void()>() : [this, ask] { send(ask); });
                                     },
                                     .onSubmitted = [this, ask] { send(ask); }},
                                    body_));
  // Without a site on the card there is nothing to save the password for, so the box is left out;
  // answer() applies the same test.
  if (password && card && card->site)
    column->addWidget(saveToVault(app_.name, save_, busy_ ? std::function<void(bool)>() : [this](bool on) { save_ = on; },
                                  body_));
  if (error_) column->addWidget(new SignInError(*error_, body_));
  sendPill_ = signInPill(true, busy_ ? QStringLiteral("Sending…") : button, nullptr, QStringLiteral("chat-sign-in-send"), body_);
  // Sets the first state from the kept text, as onChanged runs only on an edit.
  setPillAction(sendPill_, busy_ || main_.trimmed().isEmpty() ? std::function<void()>() : [this, ask] { send(ask); });
  column->addWidget(sendPill_);
}

void ChatSignInSheet::addChoices(QVBoxLayout* column, const std::optional<QString>& knownEnding) {
  auto pill = [this, column](const QString& text, const QString& key, SignInMethod method) {
    // No number is passed, even for the known phone. That absence is how choose() tells "use my
    // number" from a number typed here.
    column->addWidget(signInPill(false, text, busy_ ? std::function<void()>() : [this, method] { choose(method, std::nullopt); },
                                 key, body_));
  };
  if (knownEnding)
    pill(QStringLiteral("Use my number ending ") + *knownEnding, QStringLiteral("sign-in-known-phone"), SignInMethod::phone);
  for (SignInMethod m : app_.otherMethods())
    pill(QStringLiteral("Continue with ") + label(m), QStringLiteral("sign-in-") + wireName(m), m);
}

void ChatSignInSheet::send(SignInAsk ask) {
  // Enter in the field also ends up here, so the busy and empty tests cannot be left to the pill.
  if (busy_) return;
  QString value = main_.trimmed();
  if (value.isEmpty()) return;
  if (ask == SignInAsk::phone) {
    const std::optional<QString> digits = mobileDigits(value);
    if (!digits) {
      error_ = QStringLiteral("Enter a 10-digit mobile number.");
      watcher_.scheduleRebuild();
      return;
    }
    // From here on the digits are used instead of the typed form, both for the answer and for the
    // number that is held.
    value = *digits;
  }
  // Looked up at the moment of sending, because a question may have arrived since the form was
  // drawn.
  const std::optional<Message> now = message();
  const std::optional<MessageCard> card = now && now->card ? std::optional<MessageCard>(*now->card) : std::nullopt;
  // An account is demanded only if the password is to be saved and the question asks for one. With
  // the box unticked, the same empty field passes.
  if (ask == SignInAsk::password && save_ && card && card->site && card->askUsername && account_.trimmed().isEmpty()) {
    error_ = QStringLiteral("Add the account you sign in with.");
    watcher_.scheduleRebuild();
    return;
  }
  // A live question always goes first. Only when there is none does an early number get held for
  // later and start the phone sign-in.
  if (now && card && signInAskOf(*card)) return answer(*now, ask, value);
  if (early() && ask == SignInAsk::phone) {
    heldPhone_ = value;
    main_.clear();
    choose(SignInMethod::phone, value);
  }
}

void ChatSignInSheet::answer(Message message, SignInAsk ask, QString value) {
  busy_ = true;
  error_.reset();
  watcher_.scheduleRebuild();
  // All three must hold. save_ may still be set from a password form while a code or a number is
  // being sent, and those are not to be saved.
  const bool save = save_ && ask == SignInAsk::password && message.card && message.card->site;
  const std::optional<QString> username =
      account_.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(account_.trimmed());
  auto thread = watcher_.read(threadProvider(conversationId_).notifier());
  runFor(
      this, thread->resolveCard(message, CardChoice::answer, value, save, username),
      [this, ask] {
        // The typed text is cleared only on success; after a failure it stays in the field for
        // another try.
        main_.clear();
        busy_ = false;
        heldPhone_.reset();
        // After an early phone number the sheet stays, because a code is expected next. Any other
        // answer ends its work: an early code gives waitingCode_ false and done_ true, so the note
        // is shown and the timer starts.
        waitingCode_ = early() && ask == SignInAsk::phone;
        done_ = !waitingCode_;
        if (done_) {
          // The timer's callback holds a QPointer, so it does nothing if the sheet is gone when it
          // runs.
          QPointer<ChatSignInSheet> self(this);
          closeTimer_ = Clock::current().startTimer(kCloseAfter, [self] {
            if (self) self->close();
          });
        }
        watcher_.scheduleRebuild();
      },
      [this](std::exception_ptr) {
        busy_ = false;
        // Also dropped on failure: rebuild() hides the phone field while a number is held, so
        // keeping it would leave no way to enter one again.
        heldPhone_.reset();
        error_ = QStringLiteral("That didn't go through. Try again.");
        watcher_.scheduleRebuild();
      });
}

void ChatSignInSheet::choose(SignInMethod method, std::optional<QString> phone) {
  const std::optional<TaskSnapshot> task = watcher_.read(browserTaskProvider(conversationId_));
  busy_ = true;
  error_.reset();
  requestFailed_ = false;
  watcher_.scheduleRebuild();
  // Shared by the missing task and the failed request. With a number held no error is set, as
  // rebuild() then says that the number will be used when the app asks for it.
  auto failed = [this](std::exception_ptr) {
    busy_ = false;
    requestFailed_ = true;
    if (!heldPhone_) error_ = QStringLiteral("That didn't go through. Try again.");
    watcher_.scheduleRebuild();
  };
  // A sign-in request needs a task id, so without one it ends like a failed request, which also
  // clears busy_.
  if (!task || task->task.id.isEmpty()) return failed(nullptr);
  auto api = watcher_.read(tasksApiProvider);
  runFor(
      this, api->signIn(task->task.id, wireName(method), phone),
      [this, method, phone] {
        busy_ = false;
        // Set only once the request has gone through; until then rebuild() sees a held number
        // without a method, which it passes to signInWait() as its own case.
        method_ = method;
        // True for the phone method without a number, as from "Use my number ending"; a typed
        // number makes it false.
        usingKnown_ = method == SignInMethod::phone && !phone;
        watcher_.scheduleRebuild();
      },
      failed);
}

// Does nothing while a request is running or when the pending question asks for something else, so
// a held number is never given as a password or a code.
void ChatSignInSheet::answerHeld() {
  if (!heldPhone_ || busy_) return;
  const std::optional<Message> now = message();
  if (!now || !now->card || signInAskOf(*now->card) != SignInAsk::phone) return;
  answer(*now, SignInAsk::phone, *heldPhone_);
}

void ChatSignInSheet::close() {
  // The sheet may be closing for another reason with the timer still set, so the timer is stopped
  // first.
  closeTimer_.cancel();
  if (ModalRoute* route = ModalRoute::of(this)) route->close();
}

bool chatSignInShowing(const QString& conversationId) { return showing().contains(conversationId); }

void openChatSignIn(QWidget* context, Container& container, const BrowserApp& app, const QString& conversationId,
                    const std::optional<QString>& messageId) {
  if (showing().contains(conversationId)) return;
  // Marked before the sheet is shown, so that a second call in the meantime returns at the test
  // above.
  showing().insert(conversationId);
  Container* held = &container;
  auto content = [held, app, conversationId, messageId] {
    return static_cast<QWidget*>(new ChatSignInSheet(*held, app, conversationId, messageId));
  };
  // The lambda captures nothing on purpose: a coroutine's parameters are moved into its own frame,
  // while captures would stay in the lambda object, which is gone when this function returns.
  auto shown = [](QCoro::Task<std::optional<QVariant>> sheet, QString id) -> QCoro::Task<> {
    // Whatever ends the wait, the id must be removed, or this conversation could not open a sheet
    // again until the app restarts.
    try {
      co_await std::move(sheet);
    } catch (...) {
    }
    showing().remove(id);
  };
  fireAndLog(shown(showVembaSheet(context, content), conversationId), QStringLiteral("chat sign-in sheet"));
}

}  // namespace vemba
#include "moc_chat_sign_in_sheet.cpp"
