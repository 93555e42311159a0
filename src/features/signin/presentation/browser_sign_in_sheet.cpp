/*
 * Draws one app's browser sign-in as a sheet whose column is built anew from the notifier's state.
 * rebuild() watches that state, clears the column and calls the builder for the current step; the
 * buttons call back into the notifier, and its new state brings rebuild() round again. Because a
 * rebuild replaces the widgets, typed text and choices live in the sheet's own fields and are
 * handed to the new widgets. showBrowserSignIn() is the way in: it resets an ended attempt, shows
 * the sheet and turns the way it was closed into a bool.
 */
#include "features/signin/presentation/browser_sign_in_sheet.h"

#include <QHBoxLayout>
#include <QLayoutItem>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/router.h"
#include "core/ui/modal_route.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/pill_button.h"
#include "core/widgets/vault_components.h"
#include "core/widgets/vemba_loader.h"
#include "core/widgets/widget_paint.h"
#include "core/widgets/icon_glyph.h"
#include "features/settings/presentation/me_provider.h"
#include "features/signin/presentation/browser_sign_in_notifier.h"
#include "features/signin/presentation/sign_in_parts.h"
#include "features/settings/presentation/settings_lists.h"

namespace vemba {

namespace {

// The working step's box: loading dots and what the browser is doing.
class NarrationBox : public QWidget {
public:
  NarrationBox(const QString& text, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sign-in-narration"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 18, 16, 18);
    row->setSpacing(12);
    row->addWidget(new VembaLoader(18, role(&AppPalette::ink), this));
    auto* line = new PaletteText(text, {dmSans(15, 500), role(&AppPalette::ink), 1.3, 0}, this);
    // The same text goes out as the accessible name, so that assistive tools can read the line.
    line->setAccessibleName(text);
    row->addWidget(line, 1);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The fill is looked up at paint time, so a repaint is enough to pick up another palette.
    p.setBrush(AppPalette::of(this).secondary);
    p.drawRoundedRect(QRectF(rect()), 20, 20);
  }
};

QWidget* textLine(const QString& text, qreal size, int weight, bool muted, QWidget* parent) {
  auto* line = new PaletteText(text, {dmSans(size, weight), role(muted ? &AppPalette::muted : &AppPalette::ink), 1.35, 0},
                               parent);
  line->setAccessibleName(text);
  return line;
}

}  // namespace

// The order matters: rebuild() casts body_->layout() and fills it, so the sheet is framed first
// and the first rebuild is run by hand last, when app_ and body_ are both set.
BrowserSignInSheet::BrowserSignInSheet(Container& container, BrowserApp app, QWidget* parent)
    : QWidget(parent), watcher_(this, [this] { rebuild(); }, &container), app_(std::move(app)), body_(new QWidget(this)) {
  frameSignInSheet(this, body_, QStringLiteral("browser-sign-in-sheet"), app_);
  watcher_.rebuildNow();
}

// Counts as off until the user has loaded, so the save box is not offered on a guess. Because it
// watches meProvider, a call from buildCode() also brings a rebuild once the user arrives.
bool BrowserSignInSheet::signInChoiceOn() {
  const AsyncValue<AppUser> me = watcher_.watch(meProvider);
  return me.hasValue() && me.value()->signInChoice;
}

void BrowserSignInSheet::rebuild() {
  const BrowserSignIn s = watcher_.watch(browserSignInProvider(app_.id));
  // A new question starts with an empty field; what was typed goes once its step is over.
  if (s.cardId != shownCard_ || s.step != SignInStep::needsCode) codeText_.clear();
  // Remembered for the next rebuild: a rebuild for the same card, such as one where only busy
  // changed, finds the ids equal and keeps the half-typed code.
  shownCard_ = s.cardId;
  auto* column = static_cast<QVBoxLayout*>(body_->layout());
  clearColumn(column);
  // The pill it pointed to belonged to the cleared column. Only the phone form and the code step
  // set it again, so on the other steps it stays null.
  primary_ = nullptr;
  column->addWidget(new SignInHeader(app_, body_));
  switch (s.step) {
    case SignInStep::start: buildStart(column); break;
    case SignInStep::working: buildWorking(column); break;
    case SignInStep::needsCode: buildCode(column); break;
    case SignInStep::needsYou: buildNeedsYou(column); break;
    case SignInStep::done: buildDone(column); break;
    case SignInStep::failed: buildFailed(column); break;
  }
  // These are the steps where an attempt is running. The start, done and failed steps have nothing
  // to stop, and while an answer is being sent (busy) the link is left out too.
  const bool following =
      s.step == SignInStep::working || s.step == SignInStep::needsCode || s.step == SignInStep::needsYou;
  if (following && !s.busy) {
    column->addWidget(signInLink(QStringLiteral("Stop connecting"),
                                 [this] {
                                   // Closing alone would leave the attempt running, since the flow
                                   // lives in the notifier and not in the sheet. The restart ends
                                   // it first; closing with false then tells the caller that
                                   // nothing was connected.
                                   watcher_.read(browserSignInProvider(app_.id).notifier())->restart();
                                   close(false);
                                 },
                                 QStringLiteral("sign-in-stop"), body_),
                      0, Qt::AlignHCenter);
  }
  column->addWidget(new SignInPromise(body_));
}

void BrowserSignInSheet::buildStart(QVBoxLayout* column) {
  // A plain read is enough in the builders: rebuild() has just watched the same entry, so any
  // change to it runs them again.
  const BrowserSignIn s = watcher_.read(browserSignInProvider(app_.id));
  auto* flow = watcher_.read(browserSignInProvider(app_.id).notifier()).get();
  const AsyncValue<AppUser> me = watcher_.watch(meProvider);
  // The password form replaces the whole start step. The flag is set only by the password button
  // further down, so an app that takes an email does not come here.
  if (usePassword_) {
    const auto saved = vaultLoginFor(app_, watcher_.watch(passwordsProvider).valueOr({}));
    column->addWidget(new PasswordSignInStart(
        app_, saved, &starts_,
        [flow](PasswordSignInStart::Values v) {
          fireAndLog(flow->start(SignInMethod::password, {.account = v.account,
                                                          .password = v.password,
                                                          .save = v.save,
                                                          .useSaved = v.useSaved}),
                     QStringLiteral("browser sign-in start"));
        },
        [this] {
          // Only the flag changes. starts_ belongs to the sheet, so what the forms keep there is
          // not lost by switching between the two ways.
          usePassword_ = false;
          watcher_.scheduleRebuild();
        },
        s.error, body_));
    return;
  }
  // An app that takes an email gets this form alone: the return leaves out the phone field, the
  // password way and the Google and Apple buttons.
  if (app_.takesEmail()) {
    if (me.hasValue()) EmailSignInStart::prefill(starts_, *me.value());
    column->addWidget(new EmailSignInStart(
        &starts_,
        [flow](QString address) {
          fireAndLog(flow->start(SignInMethod::email, {.email = address}), QStringLiteral("browser sign-in start"));
        },
        s.error, body_));
    return;
  }
  column->addWidget(new SignInField({.key = QStringLiteral("sign-in-phone"),
                                     .label = QStringLiteral("Mobile number"),
                                     .keyboard = SignInKeyboard::phone,
                                     .autofillHints = {QStringLiteral("telephoneNumber")},
                                     .text = phoneText_,
                                     .onChanged = [this](const QString& t) {
                                       // The text is stored for the next rebuild, but none is
                                       // asked for here: that would replace the field while the
                                       // user types in it. Only the pill is switched in place. It
                                       // is created after the field, which works because primary_
                                       // is read when the text changes, not when this callback is
                                       // made.
                                       phoneText_ = t;
                                       setPillAction(primary_, mobileDigits(t) ? std::function<void()>([this] { startPhone(); })
                                                                           : nullptr);
                                     },
                                     .onSubmitted = [this] { startPhone(); }},
                                    body_));
  if (s.error) column->addWidget(new SignInError(*s.error, body_));
  primary_ = signInPill(true, QStringLiteral("Continue"), nullptr, QStringLiteral("sign-in-continue"), body_);
  // Sets the pill for text kept from an earlier build, because onChanged runs only on a later
  // edit. After a failed start with a full number still in phoneText_, Continue is active at once.
  setPillAction(primary_, mobileDigits(phoneText_) ? std::function<void()>([this] { startPhone(); }) : nullptr);
  column->addWidget(primary_);
  // The predicate lets the user object decide by site, with the app saying whether a given site is
  // its own. Until the user has loaded, the password way is not shown.
  if (me.hasValue() && me.value()->offersPassword([this](const QString& site) { return app_.isOn(site); })) {
    column->addWidget(signInPill(false, QStringLiteral("Use a password · Vemba Vault"),
                                 [this] {
                                   usePassword_ = true;
                                   watcher_.scheduleRebuild();
                                 },
                                 QStringLiteral("sign-in-password-way"), body_));
    column->addWidget(new VaultLine(body_));
  }
  for (const auto& [method, label, key] :
       {std::tuple{SignInMethod::google, "Continue with Google", "sign-in-google"},
        std::tuple{SignInMethod::apple, "Continue with Apple", "sign-in-apple"}}) {
    // Lambdas could not capture a structured binding before C++20, so an ordinary copy is captured
    // instead.
    const SignInMethod m = method;
    column->addWidget(signInPill(false, QString::fromUtf8(label),
                                 [flow, m] { fireAndLog(flow->start(m, {}), QStringLiteral("browser sign-in start")); },
                                 QString::fromUtf8(key), body_));
  }
}

void BrowserSignInSheet::startPhone() {
  // Checked again because Enter in the field calls this directly, whatever state the pill is in.
  // The number is passed on as typed; mobileDigits() serves only as the test here.
  if (!mobileDigits(phoneText_)) return;
  auto flow = watcher_.read(browserSignInProvider(app_.id).notifier());
  fireAndLog(flow->start(SignInMethod::phone, {.phone = phoneText_}), QStringLiteral("browser sign-in start"));
}

void BrowserSignInSheet::buildWorking(QVBoxLayout* column) {
  const BrowserSignIn s = watcher_.read(browserSignInProvider(app_.id));
  // Until the browser reports what it is doing, the box names the app, as in "Signing in to "
  // followed by its name.
  column->addWidget(new NarrationBox(s.narration.value_or(QStringLiteral("Signing in to ") + app_.name), body_));
  column->addWidget(textLine(QStringLiteral("Vemba is signing in on ") + app_.name +
                                 QStringLiteral(" in its own browser. This takes a minute."),
                             14, 400, true, body_));
  // The page is addressed by its conversation, so there is no link until the attempt has an id for
  // it.
  if (s.conversationId)
    column->addWidget(signInLink(QStringLiteral("See the page"), [this] { openBrowserPage(); },
                                 QStringLiteral("sign-in-see-page"), body_),
                      0, Qt::AlignLeft);
}

void BrowserSignInSheet::buildCode(QVBoxLayout* column) {
  const BrowserSignIn s = watcher_.read(browserSignInProvider(app_.id));
  // The secret's kind picks the title, label and keyboard. A password or captcha is tested first;
  // any other kind, or none, is treated as a code. A code's title prefers the masked phone over
  // the question's own wording, and the generic line comes last.
  const QString secret = s.secret.value_or(QString());
  const bool password = secret == QLatin1String("password");
  const bool captcha = secret == QLatin1String("captcha");
  QString title;
  if (password)
    title = QStringLiteral("Enter your ") + app_.name + QStringLiteral(" password");
  else if (captcha)
    title = s.question.value_or(QStringLiteral("Type the characters shown"));
  else if (const auto masked = s.maskedPhone())
    title = QStringLiteral("Enter the code sent to ") + *masked;
  else
    title = s.question.value_or(QStringLiteral("Enter the code ") + app_.name + QStringLiteral(" sent"));
  column->addWidget(textLine(title, 17, 600, false, body_));
  const bool choiceOn = signInChoiceOn();
  // The state is captured as a copy, which stays right because a change of busy rebuilds the step,
  // while codeText_ is read live through this. Two spaces trim to nothing, so the pill stays off.
  auto ready = [this, s] { return !s.busy && !codeText_.trimmed().isEmpty(); };
  column->addWidget(new SignInField(
      {.key = QStringLiteral("sign-in-code"),
       .label = password ? QStringLiteral("Password") : QStringLiteral("Code"),
       .keyboard = password || captcha ? SignInKeyboard::visiblePassword : SignInKeyboard::number,
       .autofillHints = {password ? QStringLiteral("password") : QStringLiteral("oneTimeCode")},
       .hidden = password,
       .autofocus = true,
       .text = codeText_,
       .onChanged = [this, ready](const QString& t) {
         // Stored first, because ready() looks at codeText_ and not at t; the other way round the
         // pill would lag one keystroke behind.
         codeText_ = t;
         setPillAction(primary_, ready() ? std::function<void()>([this] { sendCode(); }) : nullptr);
       },
       .onSubmitted = [this] { sendCode(); }},
      body_));
  // Saving is offered for a password only, and only when the user's setting allows it. While busy
  // the box gets an empty callback, so keep_ cannot change under an answer already on its way.
  if (password && choiceOn) {
    auto* keep = saveToVault(app_.name, keep_, s.busy ? std::function<void(bool)>() : [this](bool on) { keep_ = on; },
                             body_);
    keep->setContentsMargins(0, 6, 0, 0);
    column->addWidget(keep);
  }
  if (s.error) column->addWidget(new SignInError(*s.error, body_));
  primary_ = signInPill(true, s.busy ? QStringLiteral("Sending…") : QStringLiteral("Verify"), nullptr,
                        QStringLiteral("sign-in-verify"), body_);
  setPillAction(primary_, ready() ? std::function<void()>([this] { sendCode(); }) : nullptr);
  column->addWidget(primary_);
  column->addWidget(signInLink(s.method == SignInMethod::phone ? QStringLiteral("Change number") : QStringLiteral("Start again"),
                               [this] { watcher_.read(browserSignInProvider(app_.id).notifier())->restart(); },
                               QStringLiteral("sign-in-change"), body_),
                    0, Qt::AlignLeft);
}

void BrowserSignInSheet::sendCode() {
  // State is read afresh because Enter can arrive while the last answer is still being sent;
  // without the busy test the same code could go out twice.
  const BrowserSignIn s = watcher_.read(browserSignInProvider(app_.id));
  if (s.busy || codeText_.trimmed().isEmpty()) return;
  auto flow = watcher_.read(browserSignInProvider(app_.id).notifier());
  // keep_ starts as true and the box is not always drawn, so the setting is asked again here. With
  // it off, false is sent whatever keep_ holds.
  const bool keep = keep_ && signInChoiceOn();
  fireAndLog(flow->submitCode(codeText_, keep), QStringLiteral("browser sign-in code"));
}

void BrowserSignInSheet::buildNeedsYou(QVBoxLayout* column) {
  const BrowserSignIn s = watcher_.read(browserSignInProvider(app_.id));
  column->addWidget(textLine(s.question.value_or(app_.name + QStringLiteral(" needs something from you.")), 17, 600, false,
                             body_));
  if (s.error) column->addWidget(new SignInError(*s.error, body_));
  auto flow = watcher_.read(browserSignInProvider(app_.id).notifier());
  // A yes or no question is answered right here. Any other needs the browser page or the chat,
  // both reached through the conversation id; without one, only the question and any error are
  // shown.
  if (s.asksApproval) {
    // Builds the action for each pill. While an answer is on its way it returns an empty function,
    // so neither Yes nor No can send a second one.
    auto answer = [flow, busy = s.busy](bool yes) -> std::function<void()> {
      if (busy) return nullptr;
      return [flow, yes] { fireAndLog(flow->answerApproval(yes), QStringLiteral("browser sign-in approval")); };
    };
    column->addWidget(signInPill(true, QStringLiteral("Yes, continue"), answer(true), QStringLiteral("sign-in-approve"), body_));
    column->addWidget(signInPill(false, QStringLiteral("No"), answer(false), QStringLiteral("sign-in-deny"), body_));
  } else if (s.conversationId) {
    column->addWidget(signInPill(true, QStringLiteral("Open Vemba's browser"), [this] { openBrowserPage(); },
                                 QStringLiteral("sign-in-open-browser"), body_));
    column->addWidget(signInPill(false, QStringLiteral("Answer in chat"), [this] { openChat(); },
                                 QStringLiteral("sign-in-answer-in-chat"), body_));
  }
}

void BrowserSignInSheet::buildDone(QVBoxLayout* column) {
  auto* row = new QWidget(body_);
  auto* across = new QHBoxLayout(row);
  across->setContentsMargins(0, 0, 0, 0);
  across->setSpacing(8);
  across->addWidget(new IconGlyph(QStringLiteral("check_circle"), role(&AppPalette::success), 22, row));
  across->addWidget(textLine(app_.name + QStringLiteral(" is connected"), 17, 600, false, row), 1);
  column->addWidget(row);
  column->addWidget(textLine(QStringLiteral("Vemba stays signed in, so it can get things done on ") + app_.name +
                                 QStringLiteral(" without asking you to log in."),
                             14, 400, true, body_));
  // The only place that closes with true, which is what showBrowserSignIn() reports as connected.
  column->addWidget(signInPill(true, QStringLiteral("Done"), [this] { close(true); }, QStringLiteral("sign-in-done"), body_));
}

void BrowserSignInSheet::buildFailed(QVBoxLayout* column) {
  const BrowserSignIn s = watcher_.read(browserSignInProvider(app_.id));
  column->addWidget(new SignInError(s.error.value_or(QStringLiteral("Vemba couldn't sign in. Try again.")), body_));
  // Unlike the stop link, this leaves the sheet open: the restart puts the state back to the start
  // step and the watcher redraws it.
  column->addWidget(signInPill(true, QStringLiteral("Try again"),
                               [this] { watcher_.read(browserSignInProvider(app_.id).notifier())->restart(); },
                               QStringLiteral("sign-in-retry"), body_));
  if (s.conversationId)
    column->addWidget(signInPill(false, QStringLiteral("See what happened"), [this] { openChat(); },
                                 QStringLiteral("sign-in-what-happened"), body_));
}

// The sheet is not closed here, whereas openChat() closes it before it leaves for the thread.
void BrowserSignInSheet::openBrowserPage() {
  const auto conversation = watcher_.read(browserSignInProvider(app_.id)).conversationId;
  if (!conversation) return;
  if (Router* router = Router::of(this)) fireAndLog(router->push(AppRoutes::browser(*conversation)), QStringLiteral("open browser"));
}

void BrowserSignInSheet::openChat() {
  const auto conversation = watcher_.read(browserSignInProvider(app_.id)).conversationId;
  if (!conversation) return;
  // The router is looked up from this widget before the sheet closes, as it may no longer be
  // reachable from here afterwards. The QPointer turns null if closing destroys the router.
  QPointer<Router> router = Router::of(this);
  close(false);
  if (router) fireAndLog(router->push(AppRoutes::thread(*conversation)), QStringLiteral("open chat"));
}

void BrowserSignInSheet::close(bool result) {
  if (ModalRoute* route = ModalRoute::of(this)) route->close(QVariant(result));
}

QCoro::Task<bool> showBrowserSignIn(const QWidget* context, Container& container, BrowserApp app) {
  // Done before the sheet is built, so that it does not open on the done or failed step of the
  // last attempt. An attempt still running is left alone and the sheet joins it.
  container.read(browserSignInProvider(app.id).notifier())->freshIfEnded();
  // Drops the cached user so that the sign-in settings and the phone or password offers are read
  // anew for this sheet.
  container.invalidate(meProvider);
  // The builder keeps a pointer, not a copy, so the container has to outlive the sheet.
  Container* held = &container;
  auto content = [held, app] { return static_cast<QWidget*>(new BrowserSignInSheet(*held, app)); };
  QCoro::Task<std::optional<QVariant>> shown = showVembaSheet(context, content);
  const std::optional<QVariant> result = co_await std::move(shown);
  // A sheet dismissed without a result gives no value and counts as false, just like an explicit
  // close(false).
  co_return result && result->toBool();
}

}  // namespace vemba
#include "moc_browser_sign_in_sheet.cpp"
