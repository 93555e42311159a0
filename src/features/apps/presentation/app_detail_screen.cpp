/*
 * Builds the page of one app, runs its connect and disconnect actions, and reports that such a
 * page was opened. The watcher calls rebuild, which finds the app by slug in the watched list,
 * sums up what is to be shown in a key, and makes the content again only when that key differs.
 * The buttons emit signals that lead to runConnect and runDisconnect, and from there to guard,
 * which holds busy_ while the work runs and schedules a rebuild on either side of it. waiting_
 * covers the time between opening the consent page outside and the connection showing up in the
 * list.
 */
#include "features/apps/presentation/app_detail_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/analytics/analytics_provider.h"
#include "core/analytics/track_product_event.h"
#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/router.h"
#include "core/widgets/run_for.h"
#include "core/widgets/back_circle.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/dotted_list.h"
#include "core/widgets/empty_view.h"
#include "core/widgets/error_view.h"
#include "core/widgets/go_back.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/loading_view.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/row_card.h"
#include "core/widgets/section_caps.h"
#include "core/widgets/soft_circle.h"
#include "core/widgets/styled_text.h"
#include "core/widgets/vemba_loader.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/apps/domain/app_errors.h"
#include "features/apps/domain/connectors.h"
#include "features/apps/presentation/apps_notifier.h"
#include "features/apps/presentation/widgets/connector_row.h"
#include "features/apps/presentation/connect_feedback.h"
#include "features/apps/presentation/widgets/accounts_section.h"
#include "features/apps/presentation/widgets/app_logo_views.h"
#include "features/apps/presentation/widgets/inbox_controls_section.h"
#include "features/auth/presentation/widgets/page_scroll.h"

namespace vemba {

namespace {

// The returned box has no parent yet, so the caller must place it in a layout or hand it to a
// widget that does.
QWidget* oneAccount(const ConnectedApp& app) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new SectionCaps(QStringLiteral("Connected account"), QMargins(4, 0, 0, 10), 0.12, box));
  auto* row = new QWidget;
  auto* across = new QHBoxLayout(row);
  across->setContentsMargins(16, 14, 16, 14);
  across->setSpacing(12);
  across->addWidget(new SoftCircle({app.connected ? QStringLiteral("person") : QStringLiteral("link_off"), std::nullopt,
                                    role(&AppPalette::ink)},
                                   36, role(&AppPalette::sunken), row));
  // The account name is used only when connected and not empty. A connected app without one reads
  // "Connected", and a name left on a disconnected app is not shown.
  const QString text = app.connected ? (app.account && !app.account->isEmpty() ? *app.account : QStringLiteral("Connected"))
                                     : QStringLiteral("Not connected");
  across->addWidget(new PaletteText(text, {dmSans(15, 500), role(app.connected ? &AppPalette::ink : &AppPalette::muted), 0, 1}, row), 1,
                    Qt::AlignVCenter);
  row->setAccessibleName(QStringLiteral("Connected account: ") + text);
  column->addWidget(new RowCard({row}, 24, QMargins(), false, box));
  return box;
}

}  // namespace

// With "gmail" and a known list of two slugs that includes it, app_connected is true and the count
// is 2. A known but empty list gives false and 0, while an unknown list leaves both keys out, so
// the two cases stay apart in the data.
Json appOpenedProperties(const QString& slug, const std::optional<QStringList>& connectedSlugs, AppEntry entry) {
  Json out{{"app", slug.toStdString()}, {"source", wireName(entry).toStdString()}};
  if (connectedSlugs) {
    out["app_connected"] = connectedSlugs->contains(slug);
    out["connected_apps_count"] = connectedSlugs->size();
  }
  return out;
}

void reportAppOpened(Container& container, const QString& slug, AppEntry entry) {
  std::optional<QStringList> connected;
  // The exists check comes first because reading the notifier would otherwise create the app list
  // just to report on it.
  if (container.exists(appsProvider)) connected = container.read(appsProvider.notifier())->linkedSlugs();
  track(*container.read(analyticsProvider), QStringLiteral("app_opened"), appOpenedProperties(slug, connected, entry));
}

void openAppPage(Router* router, Container& container, const QString& slug, AppEntry entry) {
  // Reports before navigating, so the list is taken as it stood when the page was asked for. A
  // null router still reports but opens nothing.
  reportAppOpened(container, slug, entry);
  if (router)
    fireAndLog(router->push(AppRoutes::app(slug)), QStringLiteral("[apps] open page"));
}

AppDetailScreen::AppDetailScreen(Container& container, QString slug, QWidget* parent)
    : QWidget(parent), watcher_(this, [this] { rebuild(); }, &container), slug_(std::move(slug)) {
  setObjectName(QStringLiteral("app-detail-screen"));
  QVBoxLayout* column = scrollingColumn(this, pagePadding(this));
  QWidget* host = column->parentWidget();
  auto* back = new BackCircle([this] { goBack(this, QStringLiteral("/connectors")); }, 36, host);
  back->setAccessibleName(QStringLiteral("Back"));
  column->addWidget(back, 0, Qt::AlignLeft);
  column->addWidget(verticalGap(16, host));
  // body_ stays for the life of the screen and keeps its place in the column. Only content_ inside
  // it is swapped by rebuild.
  body_ = new QWidget(host);
  new QVBoxLayout(body_);
  body_->layout()->setContentsMargins(0, 0, 0, 0);
  column->addWidget(body_);
  column->addStretch(1);
  // The screen listens to its own signals, so emitting one from elsewhere starts the same action
  // as the button does.
  connect(this, &AppDetailScreen::connectRequested, this, &AppDetailScreen::runConnect);
  connect(this, &AppDetailScreen::disconnectRequested, this, &AppDetailScreen::runDisconnect);
  QPointer<AppDetailScreen> self(this);
  // Reloading the list here lets a connection finished in the browser reach rebuild, which then
  // ends the waiting state.
  resume_ = std::make_unique<ResumeListener>(container, [self] {
    if (self) fireAndLog(self->watcher_.read(appsProvider.notifier())->refresh(), QStringLiteral("[apps] resume"));
  });
  // Must come last, since rebuild adds its widgets to body_.
  watcher_.rebuildNow();
}

void AppDetailScreen::rebuild() {
  const AsyncValue<QList<ConnectedApp>> apps = watcher_.watch(appsProvider);
  // A copy, so the rest of the build doesn't depend on the list staying unchanged.
  std::optional<ConnectedApp> app;
  if (apps.hasValue())
    for (const ConnectedApp& a : *apps.value())
      if (a.slug == slug_) {
        app = a;
        break;
      }
  // A connection that shows up ends the wait for the browser.
  if (!app || app->connected) waiting_ = false;
  // The setting is watched only once the app is known. Until then neither the loading nor the
  // error view depends on it.
  const bool multi = app ? watcher_.watch(multiAccountOnProvider) : false;
  // The whole body is made again only when what it shows changed.
  // The accounts section follows a changed app record in place, so an add-another running in it goes on.
  const bool sectioned = app && multi && AccountsSection::applies(*app);
  // The key stands for everything the body shows. An idle app on the single-account path gives its
  // JSON followed by "|s|i", and waiting for the browser adds "|w". Any new state that changes the
  // body must be added here, or the page will keep showing the old content.
  QString key;
  if (app) {
    Json shown = app->toJson();
    // Without its accounts the record keeps the same key when only they change, so the section is
    // updated through setApp instead of being made again.
    if (sectioned) shown.erase("accounts");
    key = QString::fromStdString(shown.dump()) + (multi ? QStringLiteral("|m") : QStringLiteral("|s")) +
          (busy_ ? QStringLiteral("|b") : QStringLiteral("|i")) + (waiting_ ? QStringLiteral("|w") : QString());
  } else if (!apps.hasValue() && apps.hasError()) {
    // Chosen only when there is no value at all. An error that comes with a value still shows the
    // app from that value.
    key = QStringLiteral("error");
  } else {
    // A loaded list without this slug means the app is missing, which is different from a list
    // that hasn't come yet.
    key = apps.hasValue() ? QStringLiteral("missing") : QStringLiteral("loading");
  }
  // shownKey_ starts empty and no key built above is empty, so the first call gets past this
  // check.
  if (key == shownKey_) {
    if (sectioned && accounts_) accounts_->setApp(*app);
    return;
  }
  shownKey_ = key;
  // The section belongs to the old content, so the pointer is dropped before that content goes and
  // can't be used by a later setApp.
  accounts_ = nullptr;
  if (content_) {
    // Hidden at once so that old and new content don't show together. Deletion waits for the event
    // loop, because a handler of one of the old widgets may still be running.
    content_->hide();
    content_->deleteLater();
  }
  content_ = new QWidget(body_);
  body_->layout()->addWidget(content_);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (!app) {
    if (key == u"loading") {
      column->addWidget(new LoadingView(content_));
    } else if (key == u"error") {
      column->addWidget(new ErrorView(
          std::make_exception_ptr(friendlyAppError(apps.error())),
          [this] { fireAndLog(watcher_.read(appsProvider.notifier())->refresh(), QStringLiteral("[apps] retry")); },
          content_));
    } else {
      column->addWidget(new EmptyView(QStringLiteral("That app isn't available."), std::nullopt, VembaPose::confused, content_));
    }
    return;
  }
  Container& container = watcher_.container();
  // Header: logo, name, status.
  auto* logo = new AppLogoCircle(container, *app, 52, content_);
  column->addWidget(logo, 0, Qt::AlignLeft);
  column->addWidget(verticalGap(14, content_));
  auto* title = new StyledText(app->name, pageTitleStyle(this, 28), &AppPalette::ink, content_);
  title->setAccessibleName(app->name);
  title->setHeading();
  column->addWidget(title);
  column->addWidget(verticalGap(6, content_));
  auto* status = new PaletteText(app->connected ? QStringLiteral("✓ Connected") : QStringLiteral("Not connected"),
                                 {dmSans(13, 500), role(app->connected ? &AppPalette::success : &AppPalette::muted), 0, 1},
                                 content_);
  status->setObjectName(QStringLiteral("app-status"));
  column->addWidget(status);
  column->addWidget(verticalGap(24, content_));
  // Account area.
  if (sectioned) {
    // The pointer is kept so that later rebuilds with the same key can pass the new record on.
    accounts_ = new AccountsSection(container, *app, oneAccount(*app), content_);
    column->addWidget(accounts_);
  } else
    column->addWidget(oneAccount(*app));
  column->addWidget(verticalGap(24, content_));
  const AppCapabilities capabilities = AppCapabilities::of(app->slug, app->name);
  column->addWidget(new PaletteText(capabilities.summary, {dmSans(15), role(&AppPalette::ink), 1.45, 0}, content_));
  column->addWidget(verticalGap(24, content_));
  // The inbox switches concern mail, so they appear for Gmail alone, and only while it is
  // connected.
  if (app->slug == u"gmail" && app->connected) {
    column->addWidget(new InboxControlsSection(container, content_));
    column->addWidget(verticalGap(24, content_));
  }
  column->addWidget(new SectionCaps(QStringLiteral("What Vemba can use"), QMargins(4, 0, 0, 10), 0.12, content_));
  column->addWidget(new DottedList(capabilities.lines, content_));
  column->addWidget(verticalGap(28, content_));
  if (app->connected) {
    // The loader takes the place of the button, so a second disconnect can't be clicked while work
    // is under way.
    if (busy_) {
      column->addWidget(new VembaLoader(20, role(&AppPalette::muted), content_), 0, Qt::AlignHCenter);
    } else {
      auto* off = new QPushButton(QStringLiteral("Disconnect ") + app->name, content_);
      off->setObjectName(QStringLiteral("app-disconnect"));
      off->setAccessibleName(off->text());
      off->setProperty("variant", QStringLiteral("text"));
      off->setCursor(Qt::PointingHandCursor);
      connect(off, &QPushButton::clicked, this, [this] { emit disconnectRequested(); });
      column->addWidget(off, 0, Qt::AlignHCenter);
    }
  } else if (waiting_ && !busy_) {
    // The consent page is in the browser: say so until the connection shows up, and let the user stop waiting.
    auto* wait = new QWidget(content_);
    wait->setObjectName(QStringLiteral("app-waiting"));
    auto* across = new QHBoxLayout(wait);
    across->setContentsMargins(0, 0, 0, 0);
    across->setSpacing(10);
    across->addWidget(new VembaLoader(18, role(&AppPalette::muted), wait), 0, Qt::AlignVCenter);
    const QString said = QStringLiteral("Finish signing in to ") + app->name + QStringLiteral(" in your browser, then come back.");
    auto* line = new PaletteText(said, {dmSans(14), role(&AppPalette::muted), 1.4, 0}, wait);
    line->setObjectName(QStringLiteral("app-waiting-text"));
    across->addWidget(line, 1, Qt::AlignVCenter);
    wait->setAccessibleName(said);
    column->addWidget(wait);
    column->addWidget(verticalGap(12, content_));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), content_);
    cancel->setObjectName(QStringLiteral("app-waiting-cancel"));
    cancel->setAccessibleName(QStringLiteral("Stop waiting for ") + app->name);
    cancel->setProperty("variant", QStringLiteral("text"));
    cancel->setCursor(Qt::PointingHandCursor);
    // Ends only the waiting shown here. The consent page in the browser is not touched, and a
    // connection completed there later still turns the page to connected once the list has it.
    connect(cancel, &QPushButton::clicked, this, [this] {
      waiting_ = false;
      watcher_.scheduleRebuild();
    });
    column->addWidget(cancel, 0, Qt::AlignHCenter);
  } else {
    // While busy the pill gets an empty function, so a click has no action to run. Its accessible
    // name keeps naming the app although the text changes.
    auto* on = new InkPill(busy_ ? QStringLiteral("Opening…") : QStringLiteral("Connect ") + app->name,
                           busy_ ? std::function<void()>() : [this] { emit connectRequested(); }, PillOptions{}, content_);
    on->setObjectName(QStringLiteral("app-connect"));
    on->setAccessibleName(QStringLiteral("Connect ") + app->name);
    column->addWidget(on);
  }
}

// Runs one connect or disconnect. Callers check busy_ first, since guard itself doesn't, and both
// outcomes pass through clear so that the page leaves its busy state.
void AppDetailScreen::guard(bool connecting) {
  busy_ = true;
  watcher_.scheduleRebuild();
  std::optional<ConnectedApp> app;
  const AsyncValue<QList<ConnectedApp>> apps = watcher_.read(appsProvider);
  if (apps.hasValue())
    for (const ConnectedApp& a : *apps.value())
      if (a.slug == slug_) app = a;
  // The name is only for messages, so a list that isn't loaded doesn't stop the action.
  const QString name = app ? app->name : QStringLiteral("The app");
  // Copied out of the screen because the failure handler may need it after the screen is gone.
  const QString slug = slug_;
  const AppAction action = connecting ? AppAction::connect : AppAction::disconnect;
  // The callbacks hold a QPointer, which turns null when the screen is deleted, and check it
  // before they touch any member.
  QPointer<AppDetailScreen> self(this);
  auto clear = [self] {
    if (!self) return;
    self->busy_ = false;
    self->watcher_.scheduleRebuild();
  };
  auto failed = [self, slug, name, action, clear](std::exception_ptr error) {
    // The failure is logged even when the screen has gone. Only the toast needs it to be there.
    logAppError(action, error, slug);
    if (self) VembaToast::error(self, appErrorMessage(error, action, name));
    clear();
  };
  if (connecting) {
    QCoro::Task<ConnectResult> work = connectAndTell(this, watcher_.container(), slug, name, AppEntry::appPage);
    runFor(this, std::move(work), [self, clear](ConnectResult result) {
      // Set before clear, so the rebuild that clear schedules sees both flags in their final
      // state. Any other result resets the wait, and rebuild drops it if the app is already
      // connected.
      if (self) self->waiting_ = result == ConnectResult::openedOutside;
      clear();
    }, failed);
  } else {
    runFor(this, watcher_.read(appsProvider.notifier())->disconnect(slug), clear, failed);
  }
}

void AppDetailScreen::runConnect() {
  // A repeated request while work is running is ignored.
  if (!busy_) guard(true);
}

void AppDetailScreen::runDisconnect() {
  if (busy_) return;
  const AsyncValue<QList<ConnectedApp>> apps = watcher_.read(appsProvider);
  // The slug stands in for the name in the question when the list has no record of this app.
  QString name = slug_;
  if (apps.hasValue())
    for (const ConnectedApp& a : *apps.value())
      if (a.slug == slug_) name = a.name;
  QPointer<AppDetailScreen> self(this);
  // The pointer and name are parameters, not captures: a coroutine keeps its parameters in its own
  // frame, while captures would die with the lambda object when this method returns, with the
  // dialog still open.
  auto ask = [](QPointer<AppDetailScreen> self, QString name) -> QCoro::Task<> {
    const bool yes = co_await confirm(self, QStringLiteral("Disconnect"), QStringLiteral("Disconnect ") + name + QStringLiteral("?"),
                                      QStringLiteral("Vemba will no longer be able to use it for you."), true);
    // Everything is checked again after the dialog, because in the meantime the screen may have
    // closed or another action may have started.
    if (yes && self && !self->busy_) self->guard(false);
  };
  QCoro::Task<> asked = ask(self, name);
  fireAndLog(std::move(asked), QStringLiteral("[apps] disconnect confirm"));
}

}  // namespace vemba
#include "moc_app_detail_screen.cpp"
