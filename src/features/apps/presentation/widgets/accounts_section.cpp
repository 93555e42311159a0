/*
 * Shows the accounts behind a connected mail or calendar app and lets the user regroup, add or
 * disconnect them. The section and the sheet both watch accountsProvider and redraw their rows
 * from it, while changes go out through its notifier. Taps in a row come back as signals of the
 * section, which its constructor ties to setAccountGroup() and showAccountSheet(). Longer work
 * sets a flag, adding_ or busy_, that blocks a second start and disables buttons until a rebuild
 * after it is cleared. Handlers hold a QPointer, since a widget may be destroyed before its
 * request ends.
 */
#include "features/apps/presentation/widgets/accounts_section.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/text/readable_text.h"
#include "core/ui/accessibility.h"
#include "core/ui/modal_route.h"
#include "core/widgets/empty_layout.h"
#include "core/widgets/run_for.h"
#include "core/utils/debug_log.h"
#include "core/utils/error_text.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/row_card.h"
#include "core/widgets/section_caps.h"
#include "core/widgets/segmented_pills.h"
#include "core/widgets/soft_circle.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/apps/domain/app_errors.h"
#include "features/apps/presentation/apps_notifier.h"
#include "features/apps/presentation/widgets/connector_row.h"
#include "features/apps/presentation/connect_feedback.h"

namespace vemba {

namespace {

const QString kChangeFailed = QStringLiteral("Couldn't change that just now. Please try again.");

AccountGroup otherGroup(AccountGroup group) {
  return group == AccountGroup::work ? AccountGroup::personal : AccountGroup::work;
}

// A small fully rounded chip with the group's label.
class GroupTag : public QWidget {
public:
  explicit GroupTag(const QString& label, QWidget* parent = nullptr) : QWidget(parent), label_(label) {
    // The width is the label's measured width plus 18, which leaves 9 on each side of the centred
    // text. The font must match the one in paintEvent(), or the label may not fit.
    setFixedSize(QFontMetrics(dmSans(11, 500)).horizontalAdvance(label) + 18, 20);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& p = AppPalette::of(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(p.sunken);
    // A radius of half the height rounds the ends fully: 10 for the fixed height of 20.
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.setFont(dmSans(11, 500));
    painter.setPen(p.ink);
    painter.drawText(rect(), Qt::AlignCenter, label_);
  }

private:
  QString label_;
};

// The tappable top of an account row.
class AccountLine : public QWidget {
public:
  AccountLine(const Account& account, std::function<void()> onOpen, QWidget* parent = nullptr)
      : QWidget(parent), onOpen_(std::move(onOpen)) {
    auto* across = new QHBoxLayout(this);
    across->setContentsMargins(0, 0, 0, 0);
    across->setSpacing(12);
    across->addWidget(new SoftCircle({QStringLiteral("person"), std::nullopt, role(&AppPalette::ink)}, 36,
                                     role(&AppPalette::sunken), this));
    // The stretch of 1 gives the address the spare width and pushes the tag and the arrow to the
    // right edge.
    across->addWidget(new PaletteText(account.address, {dmSans(15, 500), role(&AppPalette::ink), 0, 1}, this), 1,
                      Qt::AlignVCenter);
    across->addWidget(new GroupTag(AccountGroups::label(account.group), this));
    across->addWidget(new PaletteText(QStringLiteral("›"), {dmSans(20), role(&AppPalette::muted), 0, 1}, this));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // The line paints no button of its own, so assistive tools are told its role here, with
    // address and group joined as one name.
    setAccessibleRole(this, QAccessible::Button, account.address + QStringLiteral(", ") + AccountGroups::label(account.group));
  }

protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Counts on release and inside the line, so a press can be called off by dragging away before
    // letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onOpen_();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
      onOpen_();
      return;
    }
    // Other keys go to the base class, which ignores them so that a parent can handle them, as
    // with Tab or Escape.
    QWidget::keyPressEvent(event);
  }

private:
  std::function<void()> onOpen_;
};

// Builds one account's row, with a question below the top line while the group is unconfirmed. The
// account is copied into each callback, because the list it comes from is local to rebuild() and
// gone by the time of a tap.
QWidget* accountRow(const Account& account, AccountsSection* section) {
  auto* row = new QWidget;
  auto* column = new QVBoxLayout(row);
  column->setContentsMargins(16, 12, 16, 12);
  column->setSpacing(10);
  column->addWidget(new AccountLine(account, [section, account] { emit section->accountOpened(account); }, row));
  if (!account.groupConfirmed) {
    const bool work = account.group == AccountGroup::work;
    column->addWidget(new PaletteText(work ? QStringLiteral("Looks like a work account. Keep it under Work?")
                                           : QStringLiteral("Looks like a personal account. Keep it under Personal?"),
                                      {dmSans(13), role(&AppPalette::muted), 1.35, 0}, row));
    auto* choices = new QHBoxLayout;
    const PillOptions small = compactPill(32, 13, 14);
    // Keep sends the group the account already has, and the other pill sends the opposite one.
    // Both answers travel by the same signal and the same setGroup() call.
    auto* keep = new OutlinePill(QStringLiteral("Keep"), [section, account] {
      emit section->groupChosen(account, account.group);
    }, small, row);
    keep->setAccessibleName(QStringLiteral("Keep under ") + AccountGroups::label(account.group));
    const AccountGroup other = otherGroup(account.group);
    auto* move = new OutlinePill(AccountGroups::label(other), [section, account, other] {
      emit section->groupChosen(account, other);
    }, small, row);
    move->setAccessibleName(QStringLiteral("Move to ") + AccountGroups::label(other));
    choices->addWidget(keep);
    choices->addWidget(move);
    choices->addStretch(1);
    column->addLayout(choices);
  }
  return row;
}

std::optional<QList<AccountRef>> refsOf(const ConnectedApp& app) { return app.accounts; }

}  // namespace

// Tells whether an app gets this section: it must be connected and be one of these two slugs. A
// gmail app that is not connected gives false.
bool AccountsSection::applies(const ConnectedApp& app) {
  return app.connected && (app.slug == u"gmail" || app.slug == u"googlecalendar");
}

// Shared by the section's question and the sheet's switch. Nothing is done on success, as both
// callers watch accountsProvider. On failure the log line is written even when the widget is gone,
// and the toast only while it exists.
void setAccountGroup(QWidget* context, Container& container, const QString& accountId, AccountGroup group) {
  QCoro::Task<> change = container.read(accountsProvider.notifier())->setGroup(accountId, group);
  runFor(context, std::move(change), nullptr, [context = QPointer<QWidget>(context), accountId](std::exception_ptr e) {
    debugLog(QStringLiteral("[accounts] group ") + accountId + QStringLiteral(" failed: ") + errorText(e));
    if (context) VembaToast::error(context, kChangeFailed);
  });
}

AccountsSection::AccountsSection(Container& container, ConnectedApp app, QWidget* fallback, QWidget* parent)
    : QWidget(parent), watcher_(this, [this] { rebuild(); }, &container), app_(std::move(app)), fallback_(fallback) {
  setObjectName(QStringLiteral("accounts-section"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The section becomes the owner of the fallback, which must not be null. It stays in the column
  // for good, and rebuild() only shows or hides it.
  fallback_->setParent(this);
  column->addWidget(fallback_);
  body_ = new QWidget(this);
  new QVBoxLayout(body_);
  body_->layout()->setContentsMargins(0, 0, 0, 0);
  body_->layout()->setSpacing(0);
  column->addWidget(body_);
  // The button sits outside body_, so emptying the body on a rebuild leaves it alive to show its
  // "Opening…" state.
  add_ = new OutlinePill(QStringLiteral("Add another account"), [this] { emit addAnotherRequested(); },
                         widePill(44, QStringLiteral("add")), this);
  add_->setObjectName(QStringLiteral("accounts-add-another"));
  add_->setAccessibleName(QStringLiteral("Add another account"));
  column->addSpacing(12);
  column->addWidget(add_);
  connect(this, &AccountsSection::addAnotherRequested, this, &AccountsSection::addAnother);
  connect(this, &AccountsSection::groupChosen, this, [this](const Account& account, AccountGroup group) {
    setAccountGroup(this, watcher_.container(), account.id, group);
  });
  connect(this, &AccountsSection::accountOpened, this, [this](const Account& account) {
    fireAndLog(showAccountSheet(this, watcher_.container(), account), QStringLiteral("[accounts] sheet"));
  });
  // Runs last, since rebuild() touches the fallback, the body and the button.
  watcher_.rebuildNow();
}

void AccountsSection::setApp(const ConnectedApp& app) {
  // An equal app is dropped here, so passing the same one again does not throw away and remake the
  // rows.
  if (app == app_) return;
  app_ = app;
  watcher_.scheduleRebuild();
}

void AccountsSection::rebuild() {
  const AsyncValue<QList<Account>> held = watcher_.watch(accountsProvider);
  // A list not loaded yet counts as empty, so the fallback shows until accounts that belong to
  // this app arrive.
  const QList<Account> accounts =
      accountsForApp(app_.slug, held.hasValue() ? *held.value() : QList<Account>(), refsOf(app_));
  fallback_->setVisible(accounts.isEmpty());
  body_->setVisible(!accounts.isEmpty());
  add_->setVisible(!accounts.isEmpty());
  add_->setText(adding_ ? QStringLiteral("Opening…") : QStringLiteral("Add another account"));
  add_->setEnabled(!adding_);
  emptyLayout(body_->layout());
  // Returns after the body was emptied, so no old rows are left in it while it is hidden.
  if (accounts.isEmpty()) return;
  body_->layout()->addWidget(new SectionCaps(accounts.size() == 1 ? QStringLiteral("Connected account")
                                                                  : QStringLiteral("Connected accounts"),
                                             QMargins(4, 0, 0, 10), 0.12, body_));
  QList<QWidget*> rows;
  for (const Account& account : accounts) rows.append(accountRow(account, this));
  body_->layout()->addWidget(new RowCard(rows, 24, QMargins(), true, body_));
}

// Starts adding an account and marks the button until the outcome is in. Both handlers clear
// adding_; without that the button would stay disabled at "Opening…".
void AccountsSection::addAnother() {
  if (adding_) return;
  adding_ = true;
  watcher_.scheduleRebuild();
  // Copied before the request, because setApp() may replace app_ while it runs, and the messages
  // must name the app it was started for.
  const QString slug = app_.slug;
  const QString name = app_.name;
  QPointer<AccountsSection> self(this);
  auto done = [self, name](std::pair<std::optional<QString>, AddAccountOutcome> result) {
    if (!self) return;
    // Some outcomes have no feedback and give no toast. A kind that is neither success nor error
    // is shown as info.
    if (auto feedback = addAccountFeedback(name, result.first, result.second))
      VembaToast::show(self, feedback->text,
                       feedback->kind == ConnectFeedback::Kind::success ? ToastKind::success
                       : feedback->kind == ConnectFeedback::Kind::error ? ToastKind::error
                                                                        : ToastKind::info);
    self->adding_ = false;
    self->watcher_.scheduleRebuild();
  };
  auto failed = [self, slug, name](std::exception_ptr error) {
    logAppError(AppAction::connect, error, slug);
    if (!self) return;
    VembaToast::error(self, addAccountFailure(error, name));
    self->adding_ = false;
    self->watcher_.scheduleRebuild();
  };
  runFor(this, watcher_.read(accountsProvider.notifier())->addAnother(slug, AppEntry::appPage), done, failed);
}

// Keeps the account it was opened with and leaves all drawing to rebuild(), which refills body_
// each time.
AccountSheet::AccountSheet(Container& container, Account account, QWidget* parent)
    : QWidget(parent), watcher_(this, [this] { rebuild(); }, &container), account_(std::move(account)) {
  setObjectName(QStringLiteral("account-sheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  body_ = new QWidget(this);
  auto* inner = new QVBoxLayout(body_);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->setSpacing(14);
  column->addWidget(body_);
  watcher_.rebuildNow();
}

void AccountSheet::rebuild() {
  const AsyncValue<QList<Account>> held = watcher_.watch(accountsProvider);
  const QList<Account> accounts = held.hasValue() ? *held.value() : QList<Account>();
  // Starts from the account given at opening and takes the list's copy with the same id when there
  // is one. So an account opened as personal and since moved to work shows as work, and the sheet
  // still has content when the list is empty or lacks the account.
  Account shown = account_;
  for (const Account& a : accounts)
    if (a.id == account_.id) shown = a;
  QLayout* inner = body_->layout();
  emptyLayout(inner);
  inner->addWidget(new PaletteText(shown.address, {dmSans(20, 500), role(&AppPalette::ink), 0, 1}, body_));
  // The order must match the labels on the next line, as the pills deal in positions: personal is
  // 0 and work is 1.
  const QList<AccountGroup> groups{AccountGroup::personal, AccountGroup::work};
  auto* choice = new SegmentedPills({AccountGroups::label(AccountGroup::personal), AccountGroups::label(AccountGroup::work)},
                                    int(groups.indexOf(shown.group)),
                                    [this, shown, groups](int index) {
                                      // Ignores a tap while busy, a position outside the list, and
                                      // the group already shown, so no request goes out without a
                                      // change.
                                      if (busy_ || index < 0 || index >= groups.size()) return;
                                      if (groups[index] == shown.group) return;
                                      setAccountGroup(this, watcher_.container(), shown.id, groups[index]);
                                    },
                                    {}, body_);
  choice->setObjectName(QStringLiteral("account-group"));
  choice->setAccessibleName(QStringLiteral("Account group"));
  inner->addWidget(choice);
  for (const AccountFallback& fallback : shown.fallbacks) {
    const Account* standIn = nullptr;
    for (const Account& a : accounts)
      if (a.id == fallback.use) standIn = &a;
    if (!standIn) continue;
    auto* line = new QWidget(body_);
    auto* across = new QHBoxLayout(line);
    across->setContentsMargins(0, 0, 0, 0);
    across->addWidget(new PaletteText(toolkitName(fallback.app) + QStringLiteral(": using ") + standIn->address +
                                          QStringLiteral("'s until you connect one"),
                                      {dmSans(13), role(&AppPalette::muted), 1.35, 0}, line),
                      1);
    auto* stop = new QPushButton(QStringLiteral("Stop"), line);
    stop->setProperty("variant", QStringLiteral("text"));
    stop->setCursor(Qt::PointingHandCursor);
    stop->setAccessibleName(QStringLiteral("Stop using ") + standIn->address + QStringLiteral(" for ") +
                            toolkitName(fallback.app));
    stop->setEnabled(!busy_);
    // The click handler outlives this loop, so it takes its own copy of the app's name.
    const QString app = fallback.app;
    connect(stop, &QPushButton::clicked, this, [this, app] { stopFallback(app); });
    across->addWidget(stop);
    inner->addWidget(line);
  }
  auto* disconnectPill = new OutlinePill(QStringLiteral("Disconnect"), [this] { disconnect(); }, widePill(44), body_);
  disconnectPill->setObjectName(QStringLiteral("account-disconnect"));
  disconnectPill->setAccessibleName(QStringLiteral("Disconnect ") + shown.address);
  disconnectPill->setEnabled(!busy_);
  inner->addWidget(disconnectPill);
}

// Ends one fallback of this account. busy_ also blocks the group switch and Disconnect meanwhile,
// and clear() lifts it on success as well as after the failure toast.
void AccountSheet::stopFallback(const QString& app) {
  if (busy_) return;
  busy_ = true;
  watcher_.scheduleRebuild();
  QPointer<AccountSheet> self(this);
  const QString id = account_.id;
  auto clear = [self] {
    if (!self) return;
    self->busy_ = false;
    self->watcher_.scheduleRebuild();
  };
  runFor(this, watcher_.read(accountsProvider.notifier())->stopFallback(id, app), clear,
         [self, id, app, clear](std::exception_ptr e) {
           debugLog(QStringLiteral("[accounts] stop fallback ") + id + QStringLiteral(" ") + app +
                    QStringLiteral(" failed: ") + errorText(e));
           if (self) VembaToast::error(self, kChangeFailed);
           clear();
         });
}

// Asks first and sends the request after a yes. busy_ is set only then, so cancelling the question
// leaves the sheet as it was.
void AccountSheet::disconnect() {
  if (busy_) return;
  QPointer<AccountSheet> self(this);
  // Values come in as parameters, which the coroutine keeps in its frame; captures would be lost
  // with this local lambda when disconnect() returns during the question.
  auto ask = [](QPointer<AccountSheet> self, QString id, QString address) -> QCoro::Task<> {
    const bool yes = co_await confirm(self, QStringLiteral("Disconnect"),
                                      QStringLiteral("Disconnect ") + address + QStringLiteral("?"),
                                      QStringLiteral("Vemba will stop reading its mail and calendar. Your other accounts stay."),
                                      true);
    // While the question was open the sheet may have been destroyed or a stopFallback() begun, so
    // both are checked again.
    if (!yes || !self || self->busy_) co_return;
    self->busy_ = true;
    self->watcher_.scheduleRebuild();
    runFor(self, self->watcher_.read(accountsProvider.notifier())->disconnect(id),
           [self] {
             // busy_ stays set after success: the sheet asks to close, and its buttons remain
             // disabled until it has.
             if (self) emit self->closeRequested();
           },
           [self, id](std::exception_ptr e) {
             logAppError(AppAction::disconnect, e, id);
             if (!self) return;
             // After a failure the sheet stays open and its buttons work again, so the user can
             // retry.
             self->busy_ = false;
             self->watcher_.scheduleRebuild();
             VembaToast::error(self, QStringLiteral("Couldn't disconnect that account just now. Please try again."));
           });
  };
  QCoro::Task<> asked = ask(self, account_.id, account_.address);
  fireAndLog(std::move(asked), QStringLiteral("[accounts] disconnect"));
}

QCoro::Task<> showAccountSheet(QWidget* context, Container& container, Account account) {
  // The content callback and the sheet use the container by pointer, so it has to outlive the
  // sheet; the account is copied.
  Container* c = &container;
  auto content = [c, account]() -> QWidget* {
    auto* sheet = new AccountSheet(*c, account);
    QObject::connect(sheet, &AccountSheet::closeRequested, sheet, [sheet] {
      // The sheet does not know how it is presented, so its request to close is passed to the
      // route around it, if there is one.
      if (ModalRoute* route = ModalRoute::of(sheet)) route->close();
    });
    return sheet;
  };
  QCoro::Task<std::optional<QVariant>> shown = showVembaSheet(context, content);
  co_await std::move(shown);
}

}  // namespace vemba
#include "moc_accounts_section.cpp"
