/*
 * Shows the apps page: fixed sections of catalogue and browser apps, a further list of connected
 * apps outside the catalogue, and a search over all of them. The constructor builds the fixed rows
 * once; rebuild sets their status when a watched provider changes, and applySearch then decides
 * which rows and sections show. Clicks look up the current state again before they act. Browser
 * sign-ins report their steps through listeners, and openSignIns_ keeps the page quiet about a
 * sign-in whose sheet is open.
 */
#include "features/apps/presentation/apps_screen.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/navigation/page_refresh.h"
#include "core/ui/virtual_column.h"
#include "core/widgets/run_for.h"
#include "core/widgets/error_view.h"
#include "core/widgets/loading_view.h"
#include "core/widgets/page_header.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/quiet_note.h"
#include "core/widgets/row_card.h"
#include "core/widgets/search_pill.h"
#include "core/widgets/section_caps.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/apps/domain/app_errors.h"
#include "features/apps/domain/connectors.h"
#include "features/apps/presentation/app_detail_screen.h"
#include "features/apps/presentation/apps_notifier.h"
#include "features/apps/presentation/widgets/app_logo_views.h"
#include "features/apps/presentation/widgets/connector_row.h"
#include "features/auth/presentation/widgets/page_scroll.h"
#include "core/navigation/router.h"
#include "features/signin/presentation/browser_app_manage.h"
#include "features/signin/presentation/browser_sign_in_notifier.h"
#include "features/signin/presentation/browser_sign_in_sheet.h"
#include "features/signin/presentation/sign_in_parts.h"
#include "features/settings/presentation/settings_lists.h"

namespace vemba {

// Builds and wires the widgets in page order before the first rebuild, which uses them without
// null checks.
AppsScreen::AppsScreen(Container& container, Router* router, QWidget* parent)
    : QWidget(parent), router_(router), watcher_(this, [this] { rebuild(); }, &container) {
  setObjectName(QStringLiteral("apps-screen"));
  QVBoxLayout* column = scrollingColumn(this, pagePadding(this));
  QWidget* host = column->parentWidget();
  PageHeaderOptions header;
  header.backLabel = QStringLiteral("Back");
  column->addWidget(new PageHeader(PageHeaderVariant::back, QStringLiteral("Connected Apps"), header, host));
  column->addWidget(verticalGap(8, host));
  column->addWidget(new PaletteText(
      QStringLiteral("Connect your favorite services once, so Vemba can get things done without interruptions."),
      {dmSans(15), role(&AppPalette::muted), 1.45, 0}, host));
  column->addWidget(verticalGap(20, host));

  // The loading view, the error slot and the list are siblings in the column; rebuild shows
  // exactly one of the three.
  loading_ = new QWidget(host);
  auto* loadingColumn = new QVBoxLayout(loading_);
  loadingColumn->setContentsMargins(0, 32, 0, 0);
  loadingColumn->addWidget(new LoadingView(loading_));
  column->addWidget(loading_);
  errorSlot_ = new QWidget(host);
  // Constructing a layout with a widget installs it there, so errorSlot_->layout() finds it.
  new QVBoxLayout(errorSlot_);
  errorSlot_->layout()->setContentsMargins(0, 0, 0, 0);
  column->addWidget(errorSlot_);

  list_ = new QWidget(host);
  auto* rows = new QVBoxLayout(list_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  searchField_ = new SearchPill(QStringLiteral("Search apps"), [this](const QString& text) { setSearch(text); },
                                QStringLiteral("apps-search"), false, list_);
  searchField_->field()->setAccessibleName(QStringLiteral("Search apps"));
  rows->addWidget(searchField_);
  rows->addSpacing(20);
  for (ConnectorSection section : allConnectorSections()) {
    QList<QWidget*> sectionRows;
    for (const CatalogApp& entry : catalog()) {
      if (entry.section != section) continue;
      auto* row = new ConnectorRow(new CatalogLogo(entry, 26), entry.name, entry.blurb);
      row->setObjectName(QStringLiteral("catalog-") + entry.id);
      // The click handler outlives the loop, so it gets its own copy of the id.
      const QString id = entry.id;
      connect(row, &ConnectorRow::activated, this, [this, id] { emit rowActivated(id); });
      // rebuild and applySearch look rows up by id and use them without a null check, so an
      // entry's section must be one that allConnectorSections lists.
      catalogRows_.insert(entry.id, row);
      sectionRows.append(row);
    }
    for (const BrowserApp& app : browserApps()) {
      if (app.section != section) continue;
      auto* row = new ConnectorRow(new BrowserAppBadge(app, 26), app.name, app.blurb());
      row->setObjectName(QStringLiteral("browser-app-") + app.id);
      const QString id = app.id;
      // Browser clicks are handled directly, while catalogue clicks go out as rowActivated, which
      // is connected to activate further down.
      connect(row, &ConnectorRow::activated, this, [this, id] { activateBrowser(id); });
      browserRows_.insert(app.id, row);
      sectionRows.append(row);
    }
    // A section without rows gets no block; applySearch then finds null and skips it.
    if (sectionRows.isEmpty()) continue;
    auto* block = new QWidget(list_);
    auto* blockColumn = new QVBoxLayout(block);
    blockColumn->setContentsMargins(0, 0, 0, 20);
    blockColumn->setSpacing(0);
    blockColumn->addWidget(new SectionCaps(sectionLabel(section), QMargins(4, 0, 0, 10), 0.12, block));
    auto* card = new RowCard(sectionRows, 24, QMargins(), true, block);
    card->setObjectName(QStringLiteral("apps-section-") + sectionName(section));
    blockColumn->addWidget(card);
    sectionBlocks_.insert(int(section), block);
    rows->addWidget(block);
  }
  // Holds just its caption for now; applySearch adds and replaces the card.
  alsoBlock_ = new QWidget(list_);
  auto* alsoColumn = new QVBoxLayout(alsoBlock_);
  alsoColumn->setContentsMargins(0, 0, 0, 20);
  alsoColumn->setSpacing(0);
  alsoColumn->addWidget(new SectionCaps(QStringLiteral("Also connected"), QMargins(4, 0, 0, 10), 0.12, alsoBlock_));
  rows->addWidget(alsoBlock_);
  noMatch_ = new PaletteText(QString(), {dmSans(15), role(&AppPalette::muted), 1.4, 0, Qt::AlignHCenter}, list_);
  noMatch_->setObjectName(QStringLiteral("apps-no-match"));
  noMatch_->setContentsMargins(0, 12, 0, 24);
  rows->addWidget(noMatch_);
  rows->addWidget(new QuietNote(QStringLiteral("Vemba reads on its own and asks before it sends, posts or changes anything."),
                                Qt::AlignLeft, list_));
  column->addWidget(list_);
  column->addStretch(1);

  connect(this, &AppsScreen::rowActivated, this, &AppsScreen::activate);
  connect(this, &AppsScreen::appRowActivated, this, [this](const QString& slug) {
    openAppPage(router_, watcher_.container(), slug, AppEntry::appsList);
  });
  // The desktop's form of pulling the list down.
  PageRefresh::set(this, [this] { refresh(); });
  QPointer<AppsScreen> self(this);
  // Consent can go to an external application, and ConsentSheet returns as soon as that opens, so
  // the lists are loaded again on resume.
  resume_ = std::make_unique<ResumeListener>(container, [self] {
    if (self) self->refresh();
  });
  // Narrowed to the step, so other changes of a sign-in do not call the listener.
  for (const BrowserApp& app : browserApps())
    watcher_.listen(browserSignInProvider(app.id).select([](const BrowserSignIn& s) { return s.step; }),
                    [this, app](const std::optional<SignInStep>& before, const SignInStep& step) {
                      // Without an earlier step this is a first report, not a move; a sign-in that
                      // was already done must not bring a toast when the page opens.
                      if (before && *before != step) signInMoved(app, step);
                    });
  watcher_.rebuildNow();
}

// Starts both loads without waiting; rebuild picks up the results through its watches. The waiting
// list is not loaded again.
void AppsScreen::refresh() {
  fireAndLog(watcher_.read(appsProvider.notifier())->refresh(), QStringLiteral("[apps] refresh"));
  refreshSavedSessions();
}

void AppsScreen::refreshSavedSessions() {
  fireAndLog(watcher_.read(savedSessionsProvider.notifier())->refresh(), QStringLiteral("saved sign-ins refresh"));
}

// Reads without watching, since it serves clicks. A list in error counts as no sessions even if an
// older value is held.
QList<SavedSession> AppsScreen::savedSessions() {
  const AsyncValue<QList<SavedSession>> saved = watcher_.read(savedSessionsProvider);
  return saved.hasValue() && !saved.hasError() ? *saved.value() : QList<SavedSession>();
}

// search_ is set before the field, so if the field reports its new text back here, the first test
// ends the call.
void AppsScreen::setSearch(const QString& text) {
  if (text == search_) return;
  search_ = text;
  if (searchField_->field()->text() != text) searchField_->field()->setText(text);
  applySearch();
}

void AppsScreen::rebuild() {
  const AsyncValue<QList<ConnectedApp>> apps = watcher_.watch(appsProvider);
  const AsyncValue<QSet<QString>> waitlist = watcher_.watch(appWaitlistProvider);
  // A value held beside a failed reload still counts, so the list stays up instead of the error.
  const bool known = apps.hasValue();
  list_->setVisible(known);
  loading_->setVisible(!known && !apps.hasError());
  errorSlot_->setVisible(!known && apps.hasError());
  // Replaced on each run, as the view is made for one particular error. It is deleted later rather
  // than at once, because its own retry button may be what led here.
  if (error_) {
    error_->deleteLater();
    error_ = nullptr;
  }
  if (!known) {
    if (apps.hasError()) {
      error_ = new ErrorView(std::make_exception_ptr(friendlyAppError(apps.error())), [this] { refresh(); }, errorSlot_);
      errorSlot_->layout()->addWidget(error_);
    }
    return;
  }
  const AsyncValue<QList<SavedSession>> saved = watcher_.watch(savedSessionsProvider);
  const QList<SavedSession> sessions = saved.hasValue() && !saved.hasError() ? *saved.value() : QList<SavedSession>();
  for (const BrowserApp& app : browserApps()) {
    // Watches the step alone, so other changes to a sign-in do not cause a rebuild.
    const SignInStep step = watcher_.watch(browserSignInProvider(app.id).select([](const BrowserSignIn& s) { return s.step; }));
    const bool busy = step == SignInStep::working || step == SignInStep::needsCode || step == SignInStep::needsYou;
    ConnectorRow* row = browserRows_.value(app.id);
    // A saved session outranks a running sign-in: while an app is being reconnected, its row still
    // reads "Connected".
    if (app.sessionIn(sessions))
      row->setState(QStringLiteral("Connected · Browser"), QStringLiteral("Manage"));
    else if (busy)
      row->setState(QStringLiteral("Connecting… · Browser"), QStringLiteral("Open"));
    else
      row->setState(QStringLiteral("Not connected · Browser"), QStringLiteral("Connect"));
  }
  const QList<ConnectedApp>& list = *apps.value();
  // A waiting list that failed or is still loading counts as nothing joined and does not hold up
  // the rows.
  const QSet<QString> joined = waitlist.hasValue() && !waitlist.hasError() ? *waitlist.value() : QSet<QString>();
  for (const CatalogApp& entry : catalog()) {
    const CatalogRowState state = catalogRowState(entry, list, joined);
    catalogRows_.value(entry.id)->setState(state.status, state.actionLabel);
  }
  // The other connected apps, rebuilt only when they changed.
  QList<ConnectedApp> others;
  // Catalogue apps already have a fixed row, so their slugs are left out here.
  for (const ConnectedApp& app : list)
    if (app.connected && !catalogToolkits().contains(app.slug)) others.append(app);
  QString key;
  // The key is the JSON of these apps in order, so a changed field or a new order counts as a
  // change too. applySearch compares slugs alone and would miss a change of status.
  for (const ConnectedApp& app : others) key += QString::fromStdString(app.toJson().dump());
  if (key != alsoKey_) {
    alsoKey_ = key;
    others_ = others;
    shownOthers_ = -1;  // the search builds the rows again
  }
  applySearch();
}

// A row that has no widget at the moment is skipped, so the result can be shorter than the list.
QList<ConnectorRow*> AppsScreen::alsoConnectedRows() const {
  QList<ConnectorRow*> out;
  if (!alsoColumn_) return out;
  for (int i = 0; i < alsoColumn_->count(); ++i)
    if (auto* row = static_cast<ConnectorRow*>(alsoColumn_->rowWidget(i))) out.append(row);
  return out;
}

// Both setSearch and rebuild end here, so new text and new data go through the same filter.
void AppsScreen::applySearch() {
  bool any = false;
  for (ConnectorSection section : allConnectorSections()) {
    QWidget* block = sectionBlocks_.value(int(section));
    if (!block) continue;
    bool shown = false;
    for (const CatalogApp& entry : catalog()) {
      if (entry.section != section) continue;
      const bool match = matchesConnectorSearch(entry.name, search_);
      catalogRows_.value(entry.id)->setVisible(match);
      // Taken from the match and not from isVisible, which is also false while a parent widget is
      // hidden.
      shown = shown || match;
    }
    for (const BrowserApp& app : browserApps()) {
      if (app.section != section) continue;
      const bool match = matchesConnectorSearch(app.name, search_);
      browserRows_.value(app.id)->setVisible(match);
      shown = shown || match;
    }
    block->setVisible(shown);
    any = any || shown;
  }
  QList<ConnectedApp> passing;
  for (const ConnectedApp& app : others_)
    if (matchesConnectorSearch(app.name, search_)) passing.append(app);
  const bool anyOther = !passing.isEmpty();
  // The other connected apps: only the rows near the viewport are widgets (thousands scroll as a few
  // dozen); built again when the apps or the ones the search lets through changed.
  QStringList slugs;
  for (const ConnectedApp& app : passing) slugs.append(app.slug);
  // If another typed letter still lets [a, b] through, the card stays as it is; a negative count
  // forces the build.
  if (shownOthers_ < 0 || slugs != shownSlugs_) {
    shownOthers_ = int(passing.size());
    shownSlugs_ = slugs;
    if (alsoCard_) {
      // deleteLater acts only back in the event loop, so the old card is hidden now to keep it
      // from showing beside the new one.
      alsoCard_->hide();
      alsoCard_->deleteLater();
      alsoCard_ = nullptr;
      // Cleared with its card, so alsoConnectedRows does not follow a stale pointer.
      alsoColumn_ = nullptr;
    }
    if (anyOther) {
      alsoColumn_ = new VirtualColumn;
      alsoColumn_->setObjectName(QStringLiteral("apps-also-rows"));
      alsoColumn_->setEstimatedRowHeight(64);
      // Rows are made on demand, perhaps long after this call. The builder keeps its own copy of
      // the passing apps, so index i fits the count set below even if others_ changes.
      alsoColumn_->setRows([this, passing](int i, QWidget* parent) -> QWidget* {
        const ConnectedApp& app = passing.at(i);
        auto* row = new ConnectorRow(new AppLogoCircle(watcher_.container(), app, 26), app.name,
                                     appTagline(app.slug, app.name), parent);
        row->setObjectName(QStringLiteral("app-") + app.slug);
        row->setState(app.connectedStatus(), QStringLiteral("Manage"));
        const QString slug = app.slug;
        connect(row, &ConnectorRow::activated, this, [this, slug] { emit appRowActivated(slug); });
        return row;
      });
      alsoColumn_->setCount(int(passing.size()));
      alsoCard_ = virtualRowCard(alsoColumn_, 24, alsoBlock_);
      alsoBlock_->layout()->addWidget(alsoCard_);
    }
  }
  alsoBlock_->setVisible(anyOther);
  // Needs both the sections and the further list to be without a match.
  noMatch_->setVisible(!any && !anyOther);
  noMatch_->setText(QStringLiteral("No apps match “") + search_.trimmed() + QStringLiteral("”."));
}

// Works out the action from the current lists and not from the label on the row. An unknown id, or
// a click before the list is known, does nothing.
void AppsScreen::activate(const QString& catalogId) {
  const std::optional<CatalogApp> entry = catalogEntryById(catalogId);
  if (!entry) return;
  const AsyncValue<QList<ConnectedApp>> apps = watcher_.read(appsProvider);
  if (!apps.hasValue()) return;
  const AsyncValue<QSet<QString>> waitlist = watcher_.read(appWaitlistProvider);
  const QSet<QString> joined = waitlist.hasValue() && !waitlist.hasError() ? *waitlist.value() : QSet<QString>();
  const CatalogRowState state = catalogRowState(*entry, *apps.value(), joined);
  switch (state.action) {
    case CatalogRowState::Action::none: return;
    case CatalogRowState::Action::openPage:
      // Relies on catalogRowState giving openPage only for entries that have a toolkit.
      openAppPage(router_, watcher_.container(), *entry->toolkit, AppEntry::appsList);
      return;
    case CatalogRowState::Action::joinWaitlist: joinWaitlist(*entry); return;
  }
}

// A successful join changes appWaitlistProvider, which rebuild watches, so the row changes without
// a call from here.
void AppsScreen::joinWaitlist(const CatalogApp& entry) {
  const QString id = entry.id;
  const QString name = entry.name;
  QPointer<AppsScreen> self(this);
  runFor(
      this, watcher_.read(appWaitlistProvider.notifier())->join(id),
      [self, name] {
        if (self)
          VembaToast::success(self, QStringLiteral("You're on the list. We'll tell you when ") + name +
                                        QStringLiteral(" is ready."));
      },
      [self, id, name](std::exception_ptr error) {
        // Logged before the page is checked, so the failure is recorded even when there is no page
        // left for the toast.
        logAppError(AppAction::waitlist, error, id);
        if (self) VembaToast::error(self, appErrorMessage(error, AppAction::waitlist, name));
      });
}

void AppsScreen::activateBrowser(const QString& id) {
  const std::optional<BrowserApp> app = browserAppById(id);
  if (!app) return;
  // With a saved session the click leads to the manage sheet, and no opening is reported from
  // here.
  if (const auto session = app->sessionIn(savedSessions())) return manageBrowser(*app, *session);
  reportAppOpened(watcher_.container(), app->id, AppEntry::appsList);
  connectBrowser(*app);
}

// Allows one sign-in sheet per app. The id is entered before the sheet opens, so signInMoved
// already leaves the steps to the sheet.
void AppsScreen::connectBrowser(const BrowserApp& app) {
  if (openSignIns_.contains(app.id)) return;
  openSignIns_.insert(app.id);
  QPointer<AppsScreen> self(this);
  const QString id = app.id;
  // Without this a sheet that failed would leave the id behind and block later attempts.
  auto forget = [self, id](std::exception_ptr) {
    if (self) self->openSignIns_.remove(id);
  };
  runFor(
      this, showBrowserSignIn(this, watcher_.container(), app),
      [self, id](bool done) {
        if (!self) return;
        // Removed whatever `done` says, so the row can open the sheet again.
        self->openSignIns_.remove(id);
        if (done) self->refreshSavedSessions();
      },
      forget);
}

// The sheet's answer decides: none does nothing, reconnect goes to connectBrowser, and any other
// choice brings the disconnected message.
void AppsScreen::manageBrowser(const BrowserApp& app, const SavedSession& session) {
  QPointer<AppsScreen> self(this);
  runFor(this, showBrowserAppManage(this, watcher_.container(), app, session),
         [self, app](std::optional<ManageChoice> choice) {
           if (!self || !choice) return;
           if (*choice == ManageChoice::reconnect) return self->connectBrowser(app);
           showMessage(self, app.name + QStringLiteral(" disconnected."));
         });
}

void AppsScreen::signInMoved(const BrowserApp& app, SignInStep step) {
  if (openSignIns_.contains(app.id)) return;  // its sheet shows the step
  switch (step) {
    case SignInStep::needsCode:
    case SignInStep::needsYou: {
      const Router* router = router_.data();
      // The sheet opens by itself only while this page is visible under one of its two paths.
      // Otherwise the row offers "Open", since rebuild treats both steps as busy.
      const bool onTop = isVisible() && router &&
                         (router->path() == QLatin1String("/connectors") || router->path() == QLatin1String("/apps"));
      if (onTop) connectBrowser(app);
      return;
    }
    case SignInStep::done:
      // rebuild marks the row as connected from the saved sessions, not from the step, so they
      // have to be loaded again.
      refreshSavedSessions();
      VembaToast::success(this, app.name + QStringLiteral(" is connected."));
      return;
    case SignInStep::failed: {
      // The listener passes the step alone, so the error text is read from the whole state, with a
      // general sentence when there is none.
      const BrowserSignIn s = watcher_.read(browserSignInProvider(app.id));
      VembaToast::error(this, s.error.value_or(QStringLiteral("Couldn't connect ") + app.name + QStringLiteral(".")));
      return;
    }
    // The remaining steps need no notice; rebuild watches the step itself and updates the row.
    default: return;
  }
}

}  // namespace vemba
#include "moc_apps_screen.cpp"
