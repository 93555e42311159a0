/*
 * Shows the signed-in user's row and, in a section that opens beneath it, the sign-out and delete
 * actions. With a session, rebuild() fills the texts from the session and the account record,
 * while taps set expanded_, confirming_ or deleting_. Either kind of change is applied by sync(),
 * which turns the flags into visibility and enabled states and then has the section run to its new
 * height. Sign-out and deletion run as tasks that hold their own actions object, since the card
 * may be gone before they finish.
 */
#include "app/shell/drawer_account_card.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/ui/accessibility.h"
#include "core/ui/animation_controller.h"
#include "core/widgets/run_for.h"
#include "core/widgets/initial_avatar.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/auth/domain/auth_providers.h"
#include "features/auth/presentation/account_actions.h"
#include "features/settings/presentation/me_provider.h"

namespace vemba {
namespace {

// Returns the first value that still has text after trimming, in its trimmed form; a missing or
// blank entry is passed over. For {none, "  ", " Ann "} the result is "Ann", and an empty string
// comes back when nothing qualifies.
QString firstFilled(std::initializer_list<std::optional<QString>> values) {
  for (const auto& v : values)
    if (v && !v->trimmed().isEmpty()) return v->trimmed();
  return QString();
}

// A text action: its label in size 12, optionally underlined in its own colour.
class TextLink : public QAbstractButton {
public:
  // `color` names a palette member rather than a colour, so each paint looks it up in the current
  // palette.
  TextLink(const QString& label, QColor AppPalette::*color, bool underline, std::function<void()> onTap,
           QWidget* parent)
      : QAbstractButton(parent), color_(color), underline_(underline) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
  }
  QSize sizeHint() const override {
    const QFontMetrics m(font12());
    return {m.horizontalAdvance(text()) + 2, m.height() + 8};
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QColor c = AppPalette::of(this).*color_;
    if (!isEnabled()) c.setAlphaF(c.alphaF() * 0.4);
    QFont f = font12();
    f.setUnderline(underline_);
    p.setFont(f);
    p.setPen(c);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
  }

private:
  static QFont font12() { return dmSans(12); }
  QColor AppPalette::*color_;
  bool underline_;
};

// The filled stadium of the delete choice: `danger` with `onPrimary` text.
class DangerPill : public PillButton {
public:
  using PillButton::PillButton;
  Colors colors() const override {
    const AppPalette& p = AppPalette::of(this);
    QColor fill = p.danger;
    if (!isEnabled()) fill.setAlphaF(0.6);
    return {fill, fill, p.onPrimary};
  }
};

// The actions are held by the task itself: the card may go while it runs.
QCoro::Task<> signOutWith(std::shared_ptr<AccountActions> actions) { co_await actions->signOut(); }
QCoro::Task<> deleteWith(std::shared_ptr<AccountActions> actions) { co_await actions->deleteAccount(); }

PillOptions choiceOptions() {
  PillOptions o;
  o.expand = false;
  o.height = 36;
  o.fontSize = 13;
  o.padding = QMargins(18, 0, 18, 0);
  return o;
}

// The account row: avatar, name over "You", a people icon; tapping flips the card.
class AccountRow : public QAbstractButton {
public:
  AccountRow(std::function<void()> onTap, QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("account-row"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
  }
  QSize sizeHint() const override { return {240, 40}; }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = AppPalette::of(this);
    if (underMouse()) {
      QColor fill = palette.secondary;
      fill.setAlphaF(fill.alphaF() * 0.5);
      p.setPen(Qt::NoPen);
      p.setBrush(fill);
      p.drawRoundedRect(QRectF(rect()), 16, 16);
    }
    // The icon ends 4 px from the right edge: at 240×40 it sits at x 218, y 11. The row layout's
    // right margin of 30 keeps the name 8 px clear of it.
    drawIcon(p, QRectF(width() - 18 - 4, (height() - 18) / 2.0, 18, 18), QStringLiteral("people_outline_rounded"),
             palette.muted);
  }
};

}  // namespace

// Clips its body to a height that runs towards the body's own (or nothing, closed) over 180 ms, the body
// anchored at the top. Closing keeps the body shown while it shrinks, so nothing vanishes at once.
class DrawerAccountCard::Section : public QWidget {
public:
  explicit Section(QWidget* parent) : QWidget(parent), motion_(std::chrono::milliseconds(180), this) {
    setObjectName(QStringLiteral("account-section"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The fixed height starts at 0 to agree with shown_, because showHeight() skips a height that
    // shown_ already holds.
    setFixedHeight(0);
    body_ = new QWidget(this);
    body_->hide();
    connect(&motion_, &AnimationController::valueChanged, this,
            [this](qreal v) { showHeight(from_ + (to_ - from_) * v); });
    connect(&motion_, &AnimationController::statusChanged, this, [this](AnimationController::Status s) {
      // The body is hidden only once a closing run has completed. If the section was reopened
      // meanwhile, open_ is true and the body stays.
      if (s == AnimationController::Status::completed && !open_) body_->hide();
    });
  }

  QWidget* body() const { return body_; }

  // Runs from the height shown now to the one `open` asks for; also after the body's content changed.
  void setOpen(bool open) {
    open_ = open;
    if (open) body_->show();
    const int target = targetHeight();
    placeBody();
    // A run in progress is compared by its goal, a resting section by its height, so repeated
    // calls with nothing changed do not restart the motion. Opening a 60 px body from rest gives
    // from_ 0 and to_ 60; closing it when 30 px show starts a run from 30 to 0.
    if (motion_.isAnimating() ? target == to_ : target == shown_) {
      // Reached when already closed at rest, as in the card's first sync(), where no animation
      // will complete to hide the body.
      if (!open_ && !motion_.isAnimating()) body_->hide();
      return;
    }
    // Both ends are set before the controller moves, since its valueChanged handler blends between
    // them.
    from_ = shown_;
    to_ = target;
    motion_.setValue(0);
    motion_.forward();
  }

  QSize sizeHint() const override { return {body_->sizeHint().width(), shown_}; }
  QSize minimumSizeHint() const override { return {body_->minimumSizeHint().width(), 0}; }

protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // showHeight() changes the height and so leads back here; only a change of width alters how
    // the body wraps. Without this return, each step of a run would measure the body again and
    // could shift its goal.
    if (event->size().width() == event->oldSize().width()) return;
    placeBody();
    // A new width may wrap the body differently: settle on its height, or run towards it.
    if (motion_.isAnimating())
      to_ = targetHeight();
    else
      showHeight(targetHeight());
  }

private:
  int bodyHeight() const {
    // Children may have been hidden or given new text since the last measurement, so the layout's
    // cached sizes are dropped first. While the section has no width yet, the body's preferred
    // width stands in.
    body_->layout()->invalidate();
    const int w = width() > 0 ? width() : body_->sizeHint().width();
    return body_->hasHeightForWidth() ? body_->heightForWidth(w) : body_->sizeHint().height();
  }
  int targetHeight() const { return open_ ? bodyHeight() : 0; }
  // The body gets its full height even while the section is shorter; the section, as its parent,
  // clips the rest.
  void placeBody() { body_->setGeometry(0, 0, width(), bodyHeight()); }
  void showHeight(qreal height) {
    const int h = qRound(height);
    if (h == shown_) return;
    shown_ = h;
    setFixedHeight(h);
  }

  AnimationController motion_;
  QWidget* body_ = nullptr;
  bool open_ = false;
  int shown_ = 0;
  int from_ = 0;
  int to_ = 0;
};

DrawerAccountCard::DrawerAccountCard(Container& container, std::function<void()> beforeSignOut,
                                     QPointer<QWidget> errorContext, QWidget* parent)
    : QWidget(parent),
      beforeSignOut_(std::move(beforeSignOut)),
      errorContext_(std::move(errorContext)),
      watcher_(this, [this] { rebuild(); }, &container) {
  setObjectName(QStringLiteral("account-card"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* row = new AccountRow([this] { toggleExpanded(); }, this);
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(0, 4, 30, 4);
  rowLayout->setSpacing(12);
  avatar_ = new InitialAvatar(QString(), 32, role(&AppPalette::primary), role(&AppPalette::onPrimary), row);
  avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
  rowLayout->addWidget(avatar_);
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  nameText_ = new PaletteText(QString(), {dmSans(14, 500), role(&AppPalette::ink)}, row);
  nameText_->setObjectName(QStringLiteral("account-name"));
  nameText_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* you = new PaletteText(QStringLiteral("You"), {dmSans(11), role(&AppPalette::muted)}, row);
  you->setAttribute(Qt::WA_TransparentForMouseEvents);
  names->addWidget(nameText_);
  names->addWidget(you);
  rowLayout->addLayout(names, 1);
  column->addWidget(row);

  section_ = new Section(this);
  QWidget* body = section_->body();
  // The section measures its body through this layout, so it must exist before the first sync().
  auto* sectionLayout = new QVBoxLayout(body);
  // 44 is the avatar's 32 plus the row spacing of 12, so the e-mail and the actions line up under
  // the name.
  sectionLayout->setContentsMargins(44, 10, 0, 0);
  sectionLayout->setSpacing(0);
  emailText_ = new PaletteText(QString(), {dmSans(11), role(&AppPalette::muted)}, body);
  emailText_->setObjectName(QStringLiteral("account-email"));
  sectionLayout->addWidget(emailText_);
  sectionLayout->addSpacing(6);

  actions_ = new QWidget(body);
  auto* actionsRow = new QHBoxLayout(actions_);
  actionsRow->setContentsMargins(0, 0, 0, 0);
  actionsRow->setSpacing(16);
  signOut_ = new TextLink(
      QStringLiteral("Sign out"), &AppPalette::ink, false, [this] { signOut(); }, actions_);
  signOut_->setObjectName(QStringLiteral("drawer-sign-out"));
  auto* askDelete = new TextLink(
      QStringLiteral("Delete account"), &AppPalette::danger, true, [this] { this->askDelete(); }, actions_);
  askDelete->setObjectName(QStringLiteral("delete-account"));
  actionsRow->addWidget(signOut_);
  actionsRow->addWidget(askDelete);
  actionsRow->addStretch(1);
  sectionLayout->addWidget(actions_);

  choice_ = new QWidget(body);
  auto* choiceLayout = new QVBoxLayout(choice_);
  choiceLayout->setContentsMargins(0, 0, 0, 0);
  choiceLayout->setSpacing(10);
  warning_ = new PaletteText(QString(), {dmSans(11), role(&AppPalette::ink, 0.8), 1.45, 0}, choice_);
  warning_->setObjectName(QStringLiteral("delete-warning"));
  choiceLayout->addWidget(warning_);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  confirm_ = new DangerPill(
      QStringLiteral("Delete account"), [this] { confirmDelete(); }, choiceOptions(), choice_);
  confirm_->setObjectName(QStringLiteral("confirm-delete-account"));
  keep_ = new OutlinePill(
      QStringLiteral("Keep it"), [this] { keepAccount(); }, choiceOptions(), choice_);
  keep_->setObjectName(QStringLiteral("keep-account"));
  buttons->addWidget(confirm_);
  buttons->addWidget(keep_);
  buttons->addStretch(1);
  choiceLayout->addLayout(buttons);
  sectionLayout->addWidget(choice_);
  column->addWidget(section_);
  // rebuild() returns before its own sync() when there is no session, so this call sets the first
  // state: collapsed, with the actions chosen over the delete warning.
  sync();
  watcher_.rebuildNow();
}

QString DrawerAccountCard::displayName(const std::optional<AppUser>& user, const AuthSession& session) {
  return firstFilled({user ? user->name : std::nullopt, session.displayName, session.uid});
}

QString DrawerAccountCard::email(const std::optional<AppUser>& user, const AuthSession& session) {
  return firstFilled({user ? user->email : std::nullopt, session.email});
}

QString DrawerAccountCard::deleteWarning(const QString& email) {
  return QStringLiteral("Delete ") + (email.isEmpty() ? QStringLiteral("this account") : email) +
         QStringLiteral(
             " and everything in it: your chats, memories, routines, rules, saved passwords and app "
             "connections. This cannot be undone.");
}

void DrawerAccountCard::rebuild() {
  const std::optional<AuthSession> session = watcher_.watch(authSessionProvider);
  if (!session) {
    // Nothing to show without a session.
    setVisible(false);
    // The account record is not watched in this pass; a later session change runs rebuild() again.
    return;
  }
  const AsyncValue<AppUser> me = watcher_.watch(meProvider);
  name_ = displayName(me.value(), *session);
  email_ = email(me.value(), *session);
  avatar_->setName(name_);
  nameText_->setText(name_);
  // The row reads as what it shows: the name and "You"; it opens the account's actions.
  avatar_->parentWidget()->setAccessibleName(name_ + QStringLiteral(", you"));
  emailText_->setText(email_);
  warning_->setText(deleteWarning(email_));
  setVisible(true);
  // The new texts can change the body's height, so sync() comes after them.
  sync();
}

// Applies the three flags and email_ to the widgets; every method that changes a flag calls it
// afterwards. Visibility and texts are settled before setOpen(), which measures the body: the
// other way round, the section would run to the height of the previous content.
void DrawerAccountCard::sync() {
  emailText_->setVisible(!email_.isEmpty());
  actions_->setVisible(!confirming_);
  choice_->setVisible(confirming_);
  avatar_->parentWidget()->setAccessibleDescription(expanded_ ? QStringLiteral("Account actions shown")
                                                              : QStringLiteral("Shows the account's actions"));
  setAccessibleBusy(confirm_, deleting_);
  signOut_->setEnabled(!deleting_);
  confirm_->setEnabled(!deleting_);
  keep_->setEnabled(!deleting_);
  confirm_->setText(deleting_ ? QStringLiteral("Deleting\u2026") : QStringLiteral("Delete account"));
  confirm_->updateGeometry();
  section_->setOpen(expanded_);
  updateGeometry();
}

void DrawerAccountCard::toggleExpanded() {
  expanded_ = !expanded_;
  // Collapsing drops an open confirmation, so the next opening starts at "Sign out" and "Delete
  // account".
  if (!expanded_) confirming_ = false;
  sync();
}

void DrawerAccountCard::askDelete() {
  confirming_ = true;
  sync();
}

void DrawerAccountCard::keepAccount() {
  if (deleting_) return;
  confirming_ = false;
  sync();
}

void DrawerAccountCard::signOut() {
  if (deleting_) return;
  Container& container = watcher_.container();
  // The drawer (and this card) goes first; a failure shows on the page that stays.
  QPointer<QWidget> context = errorContext_ ? errorContext_ : QPointer<QWidget>(this);
  // The actions and the context are fetched into locals first, because beforeSignOut_ may destroy
  // this card; no member is used after it.
  auto actions = container.read(accountActionsProvider);
  if (beforeSignOut_) beforeSignOut_();
  if (context) runFor(context.data(), signOutWith(actions));
}

void DrawerAccountCard::confirmDelete() {
  if (deleting_) return;
  // Set before the task starts, so a second tap returns at the guard above and both pills are
  // disabled. Only the error callback clears it again.
  deleting_ = true;
  sync();
  auto actions = watcher_.container().read(accountActionsProvider);
  // Success signs out, and the router takes the user to the login screen.
  runFor(this, deleteWith(actions), nullptr, [this](std::exception_ptr e) {
    // A failure returns the card to its plain actions, enabled again, before the error is shown on
    // it.
    deleting_ = false;
    confirming_ = false;
    sync();
    showError(this, e);
  });
}

}  // namespace vemba
#include "moc_drawer_account_card.cpp"
