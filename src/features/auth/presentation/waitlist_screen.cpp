/*
 * Runs the page for a signed-in account without access: it explains why, takes an invite code,
 * checks again, and offers sign-out and deletion. rebuild() turns the watched access and session
 * into wording plus disabled_ and canRedeem_, then calls sync(), which sets what shows and what
 * can be pressed from those and from the flags of running work. An action sets its flag, calls
 * sync() and starts its task through runFor. Redeeming and checking clear their flag when done,
 * while leaving_, shared by sign-out and deletion, is cleared only on failure.
 */
#include "features/auth/presentation/waitlist_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/async/task_result.h"
#include "core/design/text_style.h"
#include "core/network/describe_error.h"
#include "core/platform/shared_preferences_provider.h"
#include "core/widgets/run_for.h"
#include "core/widgets/app_logo.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/mascot_orb.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/auth/data/pending_invite.h"
#include "features/auth/domain/account_push.h"
#include "features/auth/domain/auth_providers.h"
#include "features/auth/presentation/account_access_provider.h"
#include "features/auth/presentation/account_actions.h"
#include "features/auth/presentation/widgets/page_scroll.h"
#include "features/auth/presentation/widgets/text_button.h"

namespace vemba {

namespace {

PillOptions pillOptions() {
  PillOptions options;
  options.height = 48;
  options.fontSize = 15;
  options.padding = QMargins(22, 0, 22, 0);
  return options;
}

}  // namespace

WaitlistScreen::WaitlistScreen(Container& container, QWidget* parent)
    : QWidget(parent), watcher_(this, [this] { rebuild(); }, &container) {
  setObjectName(QStringLiteral("waitlist-screen"));
  auto* page = new PageScroll(420, QMargins(28, 16, 28, 20), true, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page);
  QVBoxLayout* column = page->column();
  QWidget* host = column->parentWidget();

  column->addWidget(new AppLogo(40, host), 0, Qt::AlignLeft);
  column->addWidget(verticalGap(28, host));
  mascot_ = new MascotOrb(MascotState::needsYou, 120, host);
  column->addWidget(mascot_, 0, Qt::AlignHCenter);
  column->addWidget(verticalGap(28, host));
  const TextStyle titleStyle = displayStyle(QColor(), 30).withWeight(400);
  title_ = new PaletteText(QString(), {titleStyle.font(), role(&AppPalette::ink), titleStyle.height.value_or(1.25), 0},
                           host);
  title_->setObjectName(QStringLiteral("waitlist-title"));
  title_->setHeading();
  column->addWidget(title_);
  column->addWidget(verticalGap(12, host));
  body_ = new PaletteText(QString(), {dmSans(15), role(&AppPalette::muted), 1.55, 0}, host);
  body_->setObjectName(QStringLiteral("waitlist-body"));
  column->addWidget(body_);
  // Kept as a member so that the gap disappears together with the identity line when there is no
  // session.
  identityGap_ = verticalGap(10, host);
  column->addWidget(identityGap_);
  identity_ = new PaletteText(QString(), {dmSans(13), role(&AppPalette::muted), 0, 1}, host);
  column->addWidget(identity_);
  column->addWidget(verticalGap(28, host));

  codeBlock_ = new QWidget(host);
  auto* code = new QVBoxLayout(codeBlock_);
  code->setContentsMargins(0, 0, 0, 0);
  code->setSpacing(0);
  VembaField::Options fieldOptions;
  fieldOptions.hint = QStringLiteral("Have an invite code?");
  fieldOptions.key = QStringLiteral("waitlist-code");
  // Enter takes the same path as the pill, so redeem() has to check the state itself: a disabled
  // pill does not stop the key.
  fieldOptions.onSubmitted = [this](const QString&) { redeem(); };
  field_ = new VembaField(fieldOptions, codeBlock_);
  // The cast gives null if the editor is another kind of widget, and the hints are then skipped.
  // They ask on-screen keyboards not to capitalise or complete the code.
  if (auto* edit = qobject_cast<QLineEdit*>(field_->editor())) {
    edit->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
  }
  code->addWidget(field_);
  fieldError_ = new PaletteText(QString(), {dmSans(12), role(&AppPalette::danger), 1.4, 0}, codeBlock_);
  fieldError_->setObjectName(QStringLiteral("waitlist-code-error"));
  fieldError_->setContentsMargins(16, 6, 16, 0);
  code->addWidget(fieldError_);
  code->addWidget(verticalGap(10, codeBlock_));
  redeemPill_ = new OutlinePill(
      QStringLiteral("Use code"), [this] { redeem(); }, pillOptions(), codeBlock_);
  redeemPill_->setObjectName(QStringLiteral("waitlist-redeem"));
  code->addWidget(redeemPill_);
  code->addWidget(verticalGap(12, codeBlock_));
  column->addWidget(codeBlock_);

  checkPill_ = new InkPill(
      QStringLiteral("Check again"), [this] { check(); }, pillOptions(), host);
  checkPill_->setObjectName(QStringLiteral("waitlist-check"));
  column->addWidget(checkPill_);
  column->addWidget(verticalGap(18, host));

  auto* actions = new QHBoxLayout;
  actions->setSpacing(20);
  actions->addStretch(1);
  signOut_ = new TextButton(
      QStringLiteral("Sign out"), role(&AppPalette::ink), 14, [this] { signOut(); }, host);
  signOut_->setObjectName(QStringLiteral("waitlist-sign-out"));
  delete_ = new TextButton(
      QStringLiteral("Delete account"), role(&AppPalette::danger), 14, [this] { deleteAccount(); }, host);
  delete_->setObjectName(QStringLiteral("waitlist-delete"));
  actions->addWidget(signOut_);
  actions->addWidget(delete_);
  actions->addStretch(1);
  column->addLayout(actions);
  // A pending code from a join link first, else the one the server refused, so the user can retry it.
  const std::shared_ptr<PreferenceStore> store = watcher_.read(sharedPreferencesProvider);
  // This only fills the field; nothing is redeemed until the user submits. With neither code the
  // field stays empty.
  if (std::optional<QString> prefill =
          PendingInvite::pending(store) ? PendingInvite::pending(store) : PendingInvite::refused(store))
    field_->setText(*prefill);

  // Comes after all the widgets, which rebuild() uses unchecked, and before the timer below, which
  // reads the disabled_ it sets.
  watcher_.rebuildNow();

  // Runs once control is back in the event loop, after the constructor. With this as context, Qt
  // drops the call if the screen is destroyed first.
  QTimer::singleShot(0, this, [this] {
    if (disabled_) return;
    if (std::shared_ptr<AccountPush> push = watcher_.read(accountPushProvider))
      fireAndLog(push->askPermission(), QStringLiteral("[waitlist] push permission"));
  });
}

QString WaitlistScreen::code() const { return field_->text(); }

void WaitlistScreen::rebuild() {
  const AsyncValue<AccountAccess> access = watcher_.watch(accountAccessProvider);
  const std::optional<AuthSession> session = watcher_.watch(authSessionProvider);
  // Until a first access value arrives the page shows the waitlist wording without the code block,
  // so the field never appears and then vanishes for an account that may not redeem.
  AccountAccess shown;
  shown.state = AccessState::waitlisted;
  shown.canRedeemInvite = false;
  if (access.hasValue()) shown = *access.value();
  disabled_ = shown.state == AccessState::disabled;
  // Being disabled wins over the right to redeem, which hides the code block whatever the access
  // says.
  canRedeem_ = shown.canRedeemInvite && !disabled_;

  mascot_->setState(disabled_ ? MascotState::thinking : MascotState::needsYou);
  title_->setText(disabled_ ? QStringLiteral("This account is turned off.") : QStringLiteral("You're on the list."));
  if (disabled_)
    body_->setText(
        QStringLiteral("Vemba has turned this account off. If you think that's a mistake, get in touch with us."));
  else
    body_->setText(
        shown.message && !shown.message->isEmpty()
            ? *shown.message
            : QStringLiteral("Vemba is letting people in a few at a time. We'll let you know as soon as you're in."));
  QString who;
  // Takes the first one present of email, display name and uid; an account with only a uid shows
  // that.
  if (session) who = session->email.value_or(session->displayName.value_or(session->uid));
  identityGap_->setVisible(session.has_value());
  identity_->setVisible(session.has_value());
  identity_->setText(QStringLiteral("Signed in as ") + who);
  sync();
}

// Safe to call after any change, as it sets each widget from the flags. Work that ends while other
// work runs therefore leaves the other's label and lock alone.
void WaitlistScreen::sync() {
  codeBlock_->setVisible(canRedeem_);
  checkPill_->setVisible(!disabled_);
  fieldError_->setVisible(codeError_.has_value());
  fieldError_->setText(codeError_.value_or(QString()));
  QWidget* editor = field_->editor();
  // Style sheets look at a dynamic property only when a widget is polished, so a change needs the
  // unpolish and polish below. A property not yet set reads as false, which matches having no
  // error, so the first run skips it.
  if (editor && editor->property("error").toBool() != codeError_.has_value()) {
    editor->setProperty("error", codeError_.has_value());
    editor->style()->unpolish(editor);
    editor->style()->polish(editor);
  }
  redeemPill_->setText(redeeming_ ? QStringLiteral("Checking…") : QStringLiteral("Use code"));
  // Redeeming and checking do not lock each other; only leaving_ disables all four controls.
  redeemPill_->setEnabled(!redeeming_ && !leaving_);
  checkPill_->setText(checking_ ? QStringLiteral("Checking…") : QStringLiteral("Check again"));
  checkPill_->setEnabled(!checking_ && !leaving_);
  signOut_->setEnabled(!leaving_);
  delete_->setEnabled(!leaving_);
}

void WaitlistScreen::redeem() {
  if (redeeming_ || leaving_ || !canRedeem_) return;
  const QString code = field_->text().trimmed();
  // Counted after trimming, so three characters with spaces around them are refused here without a
  // request, and four go on to the server.
  if (code.size() < 4) {
    codeError_ = kEnterCode;
    sync();
    return;
  }
  redeeming_ = true;
  // The old error goes before the request starts, so it is not shown beside the pill's checking
  // label.
  codeError_.reset();
  sync();
  runFor(this, resultOf(watcher_.read(accountAccessProvider.notifier())->redeemInvite(code)),
         [this](TaskResult outcome) {
           // Success needs nothing more here: changed access reaches the page through the watch in
           // rebuild().
           if (outcome.failure) codeError_ = describeError(outcome.failure);
           redeeming_ = false;
           sync();
         });
}

void WaitlistScreen::check() {
  if (checking_ || leaving_) return;
  checking_ = true;
  sync();
  runFor(this, watcher_.read(accountAccessProvider.notifier())->refresh(), [this] {
    checking_ = false;
    sync();
    // Read after the refresh has ended, so the toast judges the new state. It appears for a known
    // state other than active; with no value, or with active, nothing is said.
    const AsyncValue<AccountAccess> access = watcher_.read(accountAccessProvider);
    if (access.hasValue() && access.value()->state != AccessState::active) VembaToast::show(this, kNotYet);
  });
}

void WaitlistScreen::signOut() {
  if (leaving_) return;
  // Set before the task starts, so a second press or a deletion cannot begin beside it.
  leaving_ = true;
  sync();
  // On success the router replaces this screen; a failure gives the buttons back and says why.
  runFor(this, watcher_.read(accountActionsProvider)->signOut(SignOutReason::user), nullptr,
         [this](std::exception_ptr failure) {
           leaving_ = false;
           sync();
           showError(this, failure);
         });
}

void WaitlistScreen::deleteAccount() {
  // leaving_ is only tested here and not set, because the user may still say no in the dialog and
  // the page must stay usable.
  if (leaving_) return;
  runFor(this, confirmAndDelete());
}

QCoro::Task<> WaitlistScreen::confirmAndDelete() {
  // The screen can be destroyed while the dialog waits for an answer. The guarded pointer turns
  // null then, so after the co_await members are reached only through self.
  QPointer<WaitlistScreen> self(this);
  QCoro::Task<bool> asking =
      confirm(this, QStringLiteral("Delete"), QStringLiteral("Delete your account?"),
              QStringLiteral("This deletes your Vemba account and your sign-in. It cannot be undone."), true);
  const bool confirmed = co_await std::move(asking);
  // leaving_ is tested again because a sign-out may have started while the dialog was open. self
  // comes before it in the chain, so a destroyed screen is never read.
  if (!confirmed || !self || self->leaving_) co_return;
  self->leaving_ = true;
  self->sync();
  // Not awaited: this coroutine ends here and the deletion runs on by itself. No success handler
  // is given, so leaving_ stays set and the controls stay disabled after a deletion that worked.
  runFor(self, self->watcher_.read(accountActionsProvider)->deleteAccount(), nullptr,
         [self](std::exception_ptr failure) {
           if (!self) return;
           self->leaving_ = false;
           self->sync();
           showError(self, failure);
         });
}

}  // namespace vemba
#include "moc_waitlist_screen.cpp"
