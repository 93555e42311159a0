/*
 * Provides the two opening forms of a sign-in: account with password, and email alone. Each form
 * writes every edit straight into a SignInStartTexts owned by the caller, so a form built again
 * from the same object shows what was typed before. After an edit the form decides anew whether
 * its pill has an action. Submitting checks the texts again and hands the result to the caller's
 * callback.
 */
#include "features/signin/presentation/sign_in_starts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/widgets/one_password_mark.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/pill_button.h"
#include "core/widgets/widget_paint.h"
#include "features/signin/presentation/sign_in_parts.h"

namespace vemba {

// The texts are kept by pointer and must outlive the form. Parts are added top to bottom: the
// saved login if there is one, the two fields, the vault choice, an error if given, then the pill
// and the code link.
PasswordSignInStart::PasswordSignInStart(const BrowserApp& app, std::optional<SavedPassword> saved,
                                         SignInStartTexts* texts, std::function<void(Values)> onSignIn,
                                         std::function<void()> onCodeInstead, std::optional<QString> error,
                                         QWidget* parent)
    : QWidget(parent), texts_(texts), onSignIn_(std::move(onSignIn)) {
  setObjectName(QStringLiteral("password-sign-in-start"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  if (saved) {
    // Sends just the useSaved flag; anything typed in the fields below is not part of this
    // request.
    column->addWidget(signInPill(true, QStringLiteral("Use saved login"),
                                 [this] { onSignIn_(Values{.useSaved = true}); }, QStringLiteral("sign-in-use-saved"),
                                 this));
    auto* from = new QWidget(this);
    auto* row = new QHBoxLayout(from);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addStretch();
    row->addWidget(new OnePasswordMark(13, from));
    row->addWidget(new PaletteText(maskedAccount(saved->username) + QStringLiteral(" · from Vemba Vault, secured by 1Password"),
                                   {dmSans(12), role(&AppPalette::muted), 1.3, 2}, from));
    row->addStretch();
    column->addWidget(from);
    column->addWidget(new PaletteText(QStringLiteral("Or sign in with another account"),
                                      {dmSans(13), role(&AppPalette::muted), 1.3, 1, Qt::AlignHCenter}, this));
  }
  // An empty action draws the pill disabled, so it can be pressed only while the texts are ready.
  // The pill is looked up through the member on each call, which lets the fields capture this
  // before the pill exists.
  auto refresh = [this] { setPillAction(signInPill_, ready(*texts_) ? std::function<void()>([this] { signIn(); }) : nullptr); };
  column->addWidget(new SignInField({.key = QStringLiteral("sign-in-account"),
                                     .label = QStringLiteral("Email or mobile number"),
                                     .keyboard = SignInKeyboard::email,
                                     .autofillHints = {QStringLiteral("username")},
                                     .text = texts_->account,
                                     .onChanged = [this, refresh](const QString& t) {
                                       texts_->account = t;
                                       refresh();
                                     }},
                                    this));
  // Return in this field submits the form, whereas the account field sets no submit handler.
  column->addWidget(new SignInField({.key = QStringLiteral("sign-in-password"),
                                     .label = QStringLiteral("Password"),
                                     .keyboard = SignInKeyboard::visiblePassword,
                                     .autofillHints = {QStringLiteral("password")},
                                     .hidden = true,
                                     .text = texts_->password,
                                     .onChanged = [this, refresh](const QString& t) {
                                       texts_->password = t;
                                       refresh();
                                     },
                                     .onSubmitted = [this] { signIn(); }},
                                    this));
  column->addWidget(saveToVault(app.name, texts_->keep, [this](bool on) { texts_->keep = on; }, this));
  if (error) column->addWidget(new SignInError(*error, this));
  // Filled only when there is no saved login, so the form shows one main action: with a saved
  // login that pill is the filled one and this one is outlined. It starts without an action, which
  // the refresh at the end supplies.
  signInPill_ = signInPill(!saved, QStringLiteral("Sign in"), nullptr, QStringLiteral("sign-in-with-password"), this);
  column->addWidget(signInPill_);
  column->addWidget(signInLink(QStringLiteral("Use a code instead"), std::move(onCodeInstead),
                               QStringLiteral("sign-in-use-code"), this),
                    0, Qt::AlignLeft);
  // The fields do not report their starting text, so the pill needs this first pass; texts kept
  // from an earlier form can enable it at once. It has to come after the pill is created.
  refresh();
}

void PasswordSignInStart::signIn() {
  // Return in the password field comes here without going through the pill, so its disabled state
  // does not cover this path.
  if (!ready(*texts_)) return;
  // Copied before the password is cleared below. The account loses surrounding spaces, so " ana "
  // becomes "ana", but the password is passed exactly as typed because spaces can belong to it.
  Values values{texts_->account.trimmed(), texts_->password, texts_->keep, false};
  // Handed over once: the typed password is not kept by the form after this.
  texts_->password.clear();
  onSignIn_(std::move(values));
}

EmailSignInStart::EmailSignInStart(SignInStartTexts* texts, std::function<void(QString)> onContinue,
                                   std::optional<QString> error, QWidget* parent)
    : QWidget(parent), texts_(texts), onContinue_(std::move(onContinue)) {
  setObjectName(QStringLiteral("email-sign-in-start"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // Uses the same address check as next(), so the pill and the Return key accept the same input.
  auto refresh = [this] {
    setPillAction(continuePill_, emailAddress(texts_->email) ? std::function<void()>([this] { next(); }) : nullptr);
  };
  column->addWidget(new SignInField({.key = QStringLiteral("sign-in-email"),
                                     .label = QStringLiteral("Email"),
                                     .keyboard = SignInKeyboard::email,
                                     .autofillHints = {QStringLiteral("email")},
                                     .text = texts_->email,
                                     .onChanged = [this, refresh](const QString& t) {
                                       texts_->email = t;
                                       // Marks the email as the user's own, which stops prefill
                                       // from replacing it. The starting text does not set this,
                                       // as the field is filled before its signal is connected.
                                       texts_->emailTyped = true;
                                       refresh();
                                     },
                                     .onSubmitted = [this] { next(); }},
                                    this));
  if (error) column->addWidget(new SignInError(*error, this));
  continuePill_ = signInPill(true, QStringLiteral("Continue"), nullptr, QStringLiteral("sign-in-continue"), this);
  column->addWidget(continuePill_);
  // Enables the pill right away when the email was prefilled or kept from an earlier form.
  refresh();
}

// Run this before building the form, since the field reads its text once, in the constructor. Text
// that is already there is never replaced. If the user types an address and then deletes it, the
// email is empty but emailTyped is still true, so the field stays empty.
void EmailSignInStart::prefill(SignInStartTexts& texts, const AppUser& me) {
  if (texts.emailTyped || !texts.email.isEmpty()) return;
  // Only an account whose provider is Google supplies the address; with any other provider, or
  // without an email, the field is left blank.
  if (me.provider == QLatin1String("google.com") && me.email && !me.email->isEmpty()) texts.email = *me.email;
}

void EmailSignInStart::next() {
  // Passes on the address returned by the check rather than the raw text. Return on an incomplete
  // address does nothing.
  if (const auto address = emailAddress(texts_->email)) onContinue_(*address);
}

}  // namespace vemba
#include "moc_sign_in_starts.cpp"
