/*
 * Builds the payment page, where the Link wallet's row follows live data and the rest is fixed
 * text. The row watches linkWalletProvider and hides itself when that gives no wallet. A tap emits
 * a signal, which leads to runConnect() or runRemove() and from there to guard(), which sends the
 * request. When the request ends, guard() invalidates the provider, so the row redraws from a
 * fresh fetch and not from a guess at the outcome.
 */
#include "features/apps/presentation/wallet_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "core/analytics/analytics_provider.h"
#include "core/analytics/track_product_event.h"
#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/widgets/run_for.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/page_header.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/row_card.h"
#include "core/widgets/section_caps.h"
#include "core/widgets/soft_circle.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/apps/domain/app_errors.h"
#include "features/apps/presentation/apps_notifier.h"
#include "features/apps/presentation/widgets/connector_row.h"
#include "features/apps/presentation/link_wallet.h"
#include "features/auth/presentation/widgets/page_scroll.h"

namespace vemba {

namespace {

const QString kLink = QStringLiteral("link");

QWidget* walletRow(const QString& icon, PaletteText* title, PaletteText* line, QWidget* trailing) {
  return softCircleRow(icon, role(&AppPalette::ink), role(&AppPalette::sunken), 40, title, line, trailing);
}

}  // namespace

LinkWalletRow::LinkWalletRow(Container& container, QWidget* parent)
    : QWidget(parent), watcher_(this, [this] { rebuild(); }, &container) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* buttons = new QWidget;
  auto* pair = new QHBoxLayout(buttons);
  pair->setContentsMargins(0, 0, 0, 0);
  const PillOptions small = compactPill(38, 14, 18);
  connect_ = new InkPill(QStringLiteral("Connect"), [this] { emit connectRequested(); }, small, buttons);
  connect_->setObjectName(QStringLiteral("link-wallet-connect"));
  connect_->setAccessibleName(QStringLiteral("Connect Link wallet"));
  remove_ = new OutlinePill(QStringLiteral("Remove"), [this] { emit removeRequested(); }, small, buttons);
  remove_->setObjectName(QStringLiteral("link-wallet-remove"));
  remove_->setAccessibleName(QStringLiteral("Remove Link wallet"));
  pair->addWidget(connect_);
  pair->addWidget(remove_);
  line_ = new PaletteText(QString(), {dmSans(13), role(&AppPalette::muted), 1.35, 0});
  auto* title = new PaletteText(QStringLiteral("Link wallet"), {dmSans(15, 500), role(&AppPalette::ink), 0, 1});
  QWidget* row = walletRow(QStringLiteral("account_balance_wallet"), title, line_, buttons);
  card_ = new RowCard({row}, 28, QMargins(), false, this);
  card_->setObjectName(QStringLiteral("link-wallet-row"));
  column->addWidget(card_);
  // The pills do no more than emit these signals, so emitting one from elsewhere takes the same
  // path as a tap.
  connect(this, &LinkWalletRow::connectRequested, this, &LinkWalletRow::runConnect);
  connect(this, &LinkWalletRow::removeRequested, this, &LinkWalletRow::runRemove);
  // A consent finished in the browser shows up when the app comes back.
  QPointer<LinkWalletRow> self(this);
  // Invalidating drops the fetched wallet, and the watch in rebuild() brings in the new one.
  resume_ = std::make_unique<ResumeListener>(container, [self] {
    if (self) self->watcher_.container().invalidate(linkWalletProvider);
  });
  // Comes last because rebuild() uses the line and both pills made above.
  watcher_.rebuildNow();
}

void LinkWalletRow::rebuild() {
  const AsyncValue<std::optional<ConnectedApp>> wallet = watcher_.watch(linkWalletProvider);
  // A wallet held beside an error counts as none, so the row hides after a failed fetch. The
  // single dereference opens the outer optional; the inner one may still be empty, meaning there
  // is no such wallet.
  const std::optional<ConnectedApp> app = wallet.hasValue() && !wallet.hasError() ? *wallet.value() : std::nullopt;
  setVisible(bool(app));
  if (!app) return;
  // A connected wallet without an account name falls back to the plain word "Connected".
  line_->setText(app->connected ? app->account.value_or(QStringLiteral("Connected"))
                                : QStringLiteral("Pay US and Canadian checkouts, approved in your Link app."));
  connect_->setVisible(!app->connected);
  remove_->setVisible(app->connected);
  connect_->setEnabled(!busy_);
  remove_->setEnabled(!busy_);
}

// Runs one request with the row marked busy. Callers check busy_ first, as nothing here refuses a
// second run. Success and failure both end in finish(), which frees the pills again.
void LinkWalletRow::guard(bool connecting) {
  busy_ = true;
  watcher_.scheduleRebuild();
  Container& c = watcher_.container();
  const AppAction action = connecting ? AppAction::connect : AppAction::disconnect;
  // The lambda captures nothing and takes its values as parameters: a coroutine copies those into
  // its own frame, while captures would live in the lambda object, which is gone once guard()
  // returns.
  auto work = [](Container* c, bool connecting) -> QCoro::Task<> {
    if (connecting) {
      // The result is not shown here: the row changes once the wallet is fetched again.
      co_await c->read(appsProvider.notifier())->connectInApp(kLink, AppEntry::wallet);
      co_return;
    }
    // Both are read before the wait, so the container is not needed after the request; the event
    // is tracked only if disconnect() did not throw.
    auto api = c->read(appsApiProvider);
    auto analytics = c->read(analyticsProvider);
    co_await api->disconnect(kLink);
    track(*analytics, QStringLiteral("app_disconnected"), Json{{"app", "link"}});
  };
  QPointer<LinkWalletRow> self(this);
  // The row may be destroyed during the request, hence the check. The wallet is fetched again
  // after a failure too, so the row shows what the back-end now holds.
  auto finish = [self] {
    if (!self) return;
    self->watcher_.container().invalidate(linkWalletProvider);
    self->busy_ = false;
    self->watcher_.scheduleRebuild();
  };
  runFor(this, work(&c, connecting), finish, [self, action, finish](std::exception_ptr error) {
    // Logged even when the row is gone; the toast needs the row.
    logAppError(action, error, kLink);
    if (self) VembaToast::error(self, appErrorMessage(error, action, QStringLiteral("Link")));
    finish();
  });
}

void LinkWalletRow::runConnect() {
  if (busy_) return;
  guard(true);
}

void LinkWalletRow::runRemove() {
  if (busy_) return;
  QPointer<LinkWalletRow> self(this);
  auto ask = [](QPointer<LinkWalletRow> self) -> QCoro::Task<> {
    const bool yes = co_await confirm(self, QStringLiteral("Remove"), QStringLiteral("Remove your Link wallet?"),
                                      QStringLiteral("Vemba won't be able to pay with Link until you connect it again."),
                                      true);
    // busy_ is not set while the question is open, so a connect may have started meanwhile. It is
    // checked again here, along with whether the row still exists.
    if (yes && self && !self->busy_) self->guard(false);
  };
  QCoro::Task<> asked = ask(self);
  fireAndLog(std::move(asked), QStringLiteral("[apps] wallet confirm"));
}

WalletScreen::WalletScreen(Container& container, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("wallet-screen"));
  QVBoxLayout* column = scrollingColumn(this, pagePadding(this));
  // The page's widgets get the column's own host as parent, not the screen, so that they scroll
  // with it.
  QWidget* host = column->parentWidget();
  PageHeaderOptions header;
  header.titleSize = 18;
  column->addWidget(new PageHeader(PageHeaderVariant::back, QStringLiteral("Payment options"), header, host));
  column->addWidget(verticalGap(12, host));
  column->addWidget(new PaletteText(QStringLiteral("Everything I can pay with. Pick a default and I'll use the best "
                                                   "option for each order — or fall back to your wallet balance."),
                                    {dmSans(15), role(&AppPalette::muted), 1.45, 0}, host));
  column->addWidget(verticalGap(20, host));
  column->addWidget(new LinkWalletRow(container, host));
  column->addWidget(verticalGap(24, host));
  column->addWidget(new SectionCaps(QStringLiteral("Saved methods"), QMargins(4, 0, 0, 10), 0.12, host));
  column->addWidget(new RowCard(
      {walletRow(QStringLiteral("credit_card"),
                 new PaletteText(QStringLiteral("No saved methods"), {dmSans(15, 500), role(&AppPalette::ink), 0, 1}),
                 new PaletteText(QStringLiteral("Vemba doesn't keep card numbers. When it's time to pay, I stop at the "
                                                "payment page and you finish it."),
                                 {dmSans(13), role(&AppPalette::muted), 1.35, 0}),
                 nullptr)},
      28, QMargins(), false, host));
  column->addWidget(verticalGap(16, host));
  // The pill has an empty callback. Its accessible name says "coming soon", which the line below
  // tells those who see the page.
  auto* add = new OutlinePill(QStringLiteral("+ Add a card or UPI ID"), {}, widePill(48), host);
  add->setObjectName(QStringLiteral("wallet-add"));
  add->setAccessibleName(QStringLiteral("Add a card or UPI ID, coming soon"));
  column->addWidget(add);
  column->addWidget(verticalGap(8, host));
  QFont italic = dmSans(12);
  italic.setItalic(true);
  column->addWidget(new PaletteText(QStringLiteral("Coming soon"), {italic, role(&AppPalette::muted), 0, 1, Qt::AlignHCenter}, host));
  // The stretch takes up spare height and keeps the content at the top.
  column->addStretch(1);
}

}  // namespace vemba
#include "moc_wallet_screen.cpp"
