/*
 * Shows one connection with its ask field, suggested routine, three tabs and the disconnect and
 * delete actions. The page is not patched in place: a provider change or tab switch calls rebuild,
 * which discards the old widgets and makes new ones from the current detail. What must survive
 * that, such as the tab, the typed question and the busy flag, therefore lives in members of the
 * screen. Actions that change data go through run, which admits one at a time, and most then
 * refresh the detail so that the page follows the server.
 */
#include "features/connections/presentation/connection_detail_screen.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QUuid>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/page_refresh.h"
#include "core/navigation/router.h"
#include "core/network/describe_error.h"
#include "core/text/time_labels.h"
#include "core/widgets/run_for.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/error_view.h"
#include "core/widgets/go_back.h"
#include "core/widgets/loading_view.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/page_header.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/quiet_note.h"
#include "core/widgets/row_card.h"
#include "core/widgets/section_caps.h"
#include "core/widgets/segmented_pills.h"
#include "core/widgets/toggle_switch.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/auth/presentation/widgets/page_scroll.h"
#include "features/auth/presentation/widgets/text_button.h"
#include "features/connections/domain/connection_rules.h"
#include "features/connections/presentation/connections_notifier.h"
#include "features/connections/presentation/handoff_sheet.h"
#include "features/connections/presentation/page_actions.h"
#include "features/connections/presentation/widgets/connection_widgets.h"
#include "features/connections/presentation/widgets/form_parts.h"
#include "features/settings/domain/routine.h"
#include "features/settings/domain/routine_schedule.h"
#include "features/settings/presentation/routine_form.h"
#include "features/settings/presentation/settings_lists.h"

namespace vemba {

namespace {

QString kindLabel(ActivityKind kind) {
  switch (kind) {
    case ActivityKind::request: return QStringLiteral("Asked Vemba");
    case ActivityKind::handoff: return QStringLiteral("Handoff");
    case ActivityKind::note: break;
  }
  return QStringLiteral("Note");
}

// Options for pills that sit in a row beside other controls, so they take their own width and do
// not expand.
PillOptions smallPill(const QString& icon = {}, qreal height = 36, qreal size = 13) {
  PillOptions o;
  o.icon = icon;
  o.height = height;
  o.fontSize = size;
  o.expand = false;
  o.padding = QMargins(16, 0, 16, 0);
  return o;
}

PaletteText* body(const QString& text, QWidget* parent) {
  return new PaletteText(text, {dmSans(14.5), role(&AppPalette::ink), 1.45, 0}, parent);
}

// The blocks of what Vemba knows about them, by label; only those with a value.
QList<QPair<QString, QString>> aboutBlocks(const Connection& c) {
  const ConnectionDraft& d = c.draft;
  QList<QPair<QString, QString>> out;
  // Drops blank values and trims the rest. Labels are decoded as UTF-8 because one of them
  // contains a middle dot.
  auto add = [&out](const char* label, const QString& value) {
    if (!value.trimmed().isEmpty()) out.append({QString::fromUtf8(label), value.trimmed()});
  };
  add("Role", d.role);
  add("Services & responsibilities", d.services);
  add("Standing instructions · private", d.instructions);
  add("Preferred language", d.language);
  add("Address", d.address);
  add("Location", d.location);
  add("Who to ask for", d.contactPerson);
  add("Opening hours", d.hours);
  add("Best times to reach them", d.contactTimes);
  // The start alone decides whether the block shows; draftProblem refuses a draft with only one of
  // the two bounds.
  if (!d.quietStart.isEmpty()) out.append({QStringLiteral("Quiet hours"), d.quietStart + u'\u2013' + d.quietEnd});
  // Added unconditionally, so the About tab has at least one block even for a connection with
  // nothing but a name and number.
  out.append({QStringLiteral("Reach them by"),
              d.optedOut ? QStringLiteral("Opted out of messages") : ConnectionChannels::label(d.channel)});
  // With no phone, the number at the top of the page is already the WhatsApp one, so it is listed
  // here only when both exist.
  if (!d.whatsapp.trimmed().isEmpty() && !d.phone.trimmed().isEmpty()) add("WhatsApp", d.whatsapp);
  return out;
}

}  // namespace

ConnectionDetailScreen::ConnectionDetailScreen(Container& container, Router* router, QString id, QWidget* parent)
    : QWidget(parent), router_(router), watcher_(this, [this] { rebuild(); }, &container), id_(std::move(id)) {
  setObjectName(QStringLiteral("connection-detail-screen"));
  QVBoxLayout* column = scrollingColumn(this, pagePadding(this));
  // Everything that changes goes into this one slot, so a rebuild clears the slot and leaves the
  // scrolling column and its stretch alone.
  slot_ = new QWidget(column->parentWidget());
  slotColumn_ = new QVBoxLayout(slot_);
  slotColumn_->setContentsMargins(0, 0, 0, 0);
  slotColumn_->setSpacing(0);
  column->addWidget(slot_);
  column->addStretch(1);
  PageRefresh::set(this, [this] { refreshDetail(); });
  // Comes last because rebuild fills slotColumn_, which has to exist by then.
  watcher_.rebuildNow();
}

// Also run after a routine sheet closes, since the routines on this page come from the
// connection's detail and not from the routines list.
void ConnectionDetailScreen::refreshDetail() {
  fireAndLog(watcher_.read(connectionDetailProvider(id_).notifier())->refresh(), QStringLiteral("connection refresh"));
}

void ConnectionDetailScreen::setTab(int tab) {
  if (tab == tab_) return;
  tab_ = tab;
  rebuild();
}

// The order matters: the typed question is saved and ask_ cleared before the layout is emptied,
// otherwise the text would be lost and ask_ would point to a discarded field. A value is tested
// before an error, so details that are still held go on showing even if an error is held beside
// them.
void ConnectionDetailScreen::rebuild() {
  const AsyncValue<ConnectionDetail> detail = watcher_.watch(connectionDetailProvider(id_));
  // The routines entry stays alive for the switches while their tab is shown.
  if (tab_ == 1) (void)watcher_.watch(routinesProvider);
  if (ask_) askText_ = ask_->text();
  ask_ = nullptr;
  clearLayout(slotColumn_);
  if (detail.hasValue()) {
    // A copy is kept because the action methods run later and need the connection the user was
    // looking at.
    shown_ = *detail.value();
    slotColumn_->addWidget(pageFor(*shown_));
    return;
  }
  // With nothing on show the actions must not run; those that test shown_ return early from here
  // on.
  shown_.reset();
  if (!detail.hasError()) {
    slotColumn_->addWidget(new LoadingView(slot_));
    return;
  }
  PageHeaderOptions header;
  slotColumn_->addWidget(new PageHeader(PageHeaderVariant::back, QStringLiteral("Connection"), header, slot_));
  slotColumn_->addWidget(verticalGap(40, slot_));
  // Retry invalidates the provider entry for this id, so the detail is loaded anew.
  slotColumn_->addWidget(new ErrorView(detail.error(), [this] {
    watcher_.container().invalidate(connectionDetailProvider(id_));
  }, slot_));
}

// Builds the page for one detail from top to bottom. Click handlers capture their ids, activities
// and routines by value, because the detail passed in can be replaced while the page is still on
// screen.
QWidget* ConnectionDetailScreen::pageFor(const ConnectionDetail& detail) {
  const Connection& c = detail.connection;
  const QString& name = c.draft.name;
  // The old page's controls are gone or about to go; the list is filled again below with the new
  // ones.
  busyControls_.clear();
  auto* page = new QWidget(slot_);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // 1. Header.
  PageHeaderOptions header;
  header.subtitle = c.draft.category + QStringLiteral(" · ") +
                    (c.draft.isBusiness() ? QStringLiteral("Business or place") : QStringLiteral("Person"));
  const QString id = id_;
  auto* edit = new IconTap(QStringLiteral("edit"), QStringLiteral("Edit ") + name, [this, id] {
    // The router is tested at the moment of the click, since it may be gone by then.
    if (Router* router = router_.data()) fireAndLog(router->push(AppRoutes::editConnection(id)), QStringLiteral("edit"));
  });
  edit->setObjectName(QStringLiteral("connection-edit"));
  header.trailing = edit;
  column->addWidget(new PageHeader(PageHeaderVariant::back, name, header, page));
  column->addWidget(verticalGap(16, page));

  // 2. Who they are.
  auto* identity = new QHBoxLayout;
  identity->setSpacing(14);
  identity->addWidget(new ConnectionAvatar(c, 56, page), 0, Qt::AlignTop);
  auto* facts = new QVBoxLayout;
  facts->setSpacing(2);
  auto* number = new PaletteText(c.number(), {dmSans(16, 500), role(&AppPalette::ink), 1.3, 1}, page);
  number->setObjectName(QStringLiteral("connection-number"));
  facts->addWidget(number);
  if (!c.draft.role.trimmed().isEmpty())
    facts->addWidget(new PaletteText(c.draft.role, {dmSans(14), role(&AppPalette::muted), 1.3, 1}, page));
  // Disconnected outranks opted out, the same order contactBlock uses for its reasons.
  if (c.disconnected)
    facts->addWidget(new PaletteText(QStringLiteral("Disconnected · routines paused"),
                                     {dmSans(13), role(&AppPalette::danger), 1.3, 1}, page));
  else if (c.draft.optedOut)
    facts->addWidget(new PaletteText(QStringLiteral("Opted out of messages"),
                                     {dmSans(13), role(&AppPalette::muted), 1.3, 1}, page));
  identity->addLayout(facts, 1);
  column->addLayout(identity);
  column->addWidget(verticalGap(18, page));

  // 3. Ask Vemba about them.
  const bool canAsk = !c.disconnected;
  VembaField::Options ask;
  ask.label = QStringLiteral("Ask Vemba about ") + name;
  ask.hint = canAsk ? QStringLiteral("Ask ") + name + QStringLiteral(" to get onions tomorrow")
                    : QStringLiteral("Reconnect them to ask");
  ask.key = QStringLiteral("connection-ask");
  // Each edit is mirrored into askText_, which is what ask() reads when the question is submitted.
  ask.onChanged = [this](const QString& text) { askText_ = text; };
  // The local options variable hides the method of the same name, so the call needs the explicit
  // this.
  ask.onSubmitted = [this](const QString&) { this->ask(); };
  ask_ = new VembaField(ask, page);
  ask_->editor()->setAccessibleName(*ask.label);
  // Puts back what was typed before the rebuild, so a refresh in the middle of a sentence does not
  // wipe it.
  ask_->setText(askText_);
  column->addWidget(ask_);

  // 4. A suggested routine for someone without any.
  if (!c.disconnected && !c.suggestionDismissed && detail.routines.isEmpty()) {
    column->addWidget(verticalGap(20, page));
    auto* card = new RoundedBox(role(&AppPalette::sunken), 20, page);
    card->setObjectName(QStringLiteral("connection-suggestion"));
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(14, 14, 14, 14);
    inside->setSpacing(0);
    inside->addWidget(new SectionCaps(QStringLiteral("Suggested routine"), QMargins(), 0.12, card));
    inside->addWidget(verticalGap(6, card));
    // The same function fills the sheet behind "Set it up", so the wording shown here is the
    // wording the user then finds in the form.
    inside->addWidget(body(suggestedRoutine(c).instruction, card));
    inside->addWidget(verticalGap(10, card));
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    auto* setUp = new OutlinePill(QStringLiteral("Set it up"), [this] { newRoutine(); }, smallPill(), card);
    setUp->setObjectName(QStringLiteral("connection-suggestion-set-up"));
    auto* notNow = new TextButton(QStringLiteral("Not now"), role(&AppPalette::muted), 13, [this] { dismissSuggestion(); }, card);
    notNow->setObjectName(QStringLiteral("connection-suggestion-dismiss"));
    actions->addWidget(setUp);
    actions->addWidget(notNow);
    // "Set it up" is not in the list because it only opens a sheet; "Not now" changes data through
    // run and is held while another action is going on.
    busyControls_.append(notNow);
    actions->addStretch(1);
    inside->addLayout(actions);
    column->addWidget(card);
  }

  // 5. Tabs.
  column->addWidget(verticalGap(20, page));
  // The Routines tab counts only those switched on: three routines with one paused show 2. The
  // number for Activity is the full length of the history.
  int enabledRoutines = 0;
  for (const Routine& r : detail.routines) enabledRoutines += r.enabled ? 1 : 0;
  auto* tabs = new SegmentedPills({QStringLiteral("Activity"), QStringLiteral("Routines"), QStringLiteral("About")},
                                  tab_, [this](int index) { setTab(index); },
                                  {int(detail.activity.size()), enabledRoutines, 0}, page);
  tabs->setObjectName(QStringLiteral("connection-tabs"));
  tabs->setAccessibleName(QStringLiteral("Sections"));
  column->addWidget(tabs);

  // 6. The tab.
  if (tab_ == 0) {
    if (detail.activity.isEmpty()) {
      column->addWidget(verticalGap(20, page));
      column->addWidget(new QuietNote(QStringLiteral("Nothing yet. What you ask Vemba about them shows up here."),
                                      Qt::AlignLeft, page));
      column->addWidget(verticalGap(20, page));
    }
    for (const ConnectionActivity& a : detail.activity) {
      column->addWidget(verticalGap(12, page));
      column->addWidget(new PaletteText(dateTimeLabel(a.createdAt.toLocalTime()) + QStringLiteral(" · ") + kindLabel(a.kind),
                                        {dmSans(12), role(&AppPalette::muted), 1.3, 1}, page));
      column->addWidget(verticalGap(4, page));
      column->addWidget(body(a.summary, page));
      // An entry may have both pills, one or neither; the row is built only when there is
      // something to put in it, which avoids an empty gap.
      if (a.awaitsReview() || a.conversationId) {
        column->addWidget(verticalGap(8, page));
        auto* pills = new QHBoxLayout;
        pills->setSpacing(8);
        if (a.awaitsReview()) {
          // Disabled while an action runs, because review leads into run as well.
          auto* review = new OutlinePill(QStringLiteral("Review handoff"), [this, a] { this->review(a); }, smallPill(), page);
          review->setObjectName(QStringLiteral("activity-review-") + a.id);
          busyControls_.append(review);
          pills->addWidget(review);
        }
        // The parser has already turned blank ids into none, so an id found here has text in it.
        if (a.conversationId) {
          const QString conversation = *a.conversationId;
          auto* chat = new OutlinePill(QStringLiteral("Open chat"), [this, conversation] {
            if (Router* router = router_.data())
              fireAndLog(router->push(AppRoutes::thread(conversation)), QStringLiteral("open chat"));
          }, smallPill(QStringLiteral("chat_bubble_outline")), page);
          chat->setObjectName(QStringLiteral("activity-chat-") + a.id);
          pills->addWidget(chat);
        }
        pills->addStretch(1);
        column->addLayout(pills);
      }
      column->addWidget(verticalGap(12, page));
    }
  } else if (tab_ == 1) {
    column->addWidget(verticalGap(8, page));
    if (detail.routines.isEmpty()) {
      column->addWidget(new QuietNote(QStringLiteral("No routines about them yet."), Qt::AlignLeft, page));
    } else {
      QList<QWidget*> rows;
      for (const Routine& r : detail.routines) {
        // Three cases: the schedule in words when on, a hint to reconnect when paused for a
        // disconnected connection, and plain "Paused" otherwise.
        const QString state = r.enabled ? describeCron(r.schedule)
                              : c.disconnected ? QStringLiteral("Paused · reconnect them to turn it on")
                                               : QStringLiteral("Paused");
        auto* flip = new ToggleSwitch;
        flip->setOn(r.enabled);
        flip->setObjectName(QStringLiteral("connection-routine-") + r.id);
        flip->setAccessibleName(r.name);
        // On a disconnected connection a routine can be switched off but not on. One that is
        // paused stays locked until the connection is back.
        flip->setEnabled(r.enabled || !c.disconnected);
        // Connected after the initial state is set, so building the row cannot trigger a change on
        // the server.
        connect(flip, &QAbstractButton::toggled, this, [this, r](bool on) { toggleRoutine(r, on); });
        auto* row = new LinkRow(r.name, state, [this, r] { editRoutine(r); }, nullptr, flip);
        row->setObjectName(QStringLiteral("connection-routine-row-") + r.id);
        row->setAccessibleName(r.name + QStringLiteral(", ") + state);
        rows.append(row);
      }
      column->addWidget(new RowCard(rows, 28, QMargins(), true, page));
    }
    column->addWidget(verticalGap(12, page));
    auto* routineActions = new QHBoxLayout;
    routineActions->setSpacing(8);
    // The button's name hides the method newRoutine, hence the explicit this inside the handler.
    auto* newRoutine = new OutlinePill(QStringLiteral("New routine"), [this] { this->newRoutine(); },
                                       smallPill(QStringLiteral("add"), 40, 14), page);
    newRoutine->setObjectName(QStringLiteral("connection-routine-add"));
    auto* all = new TextButton(QStringLiteral("See all routines"), role(&AppPalette::ink), 14, [this] {
      if (Router* router = router_.data()) fireAndLog(router->push(QStringLiteral("/routines")), QStringLiteral("routines"));
    }, page);
    all->setObjectName(QStringLiteral("connection-routine-see-all"));
    routineActions->addWidget(newRoutine);
    routineActions->addWidget(all);
    routineActions->addStretch(1);
    column->addLayout(routineActions);
    column->addWidget(verticalGap(8, page));
    column->addWidget(new QuietNote(
        QStringLiteral("A routine drafts messages for you to approve; Vemba never sends on its own."), Qt::AlignLeft, page));
  } else {
    // Blank fields were already dropped by aboutBlocks, so each pair here gets a label and a text.
    for (const auto& [label, value] : aboutBlocks(c)) {
      column->addWidget(verticalGap(10, page));
      column->addWidget(new PaletteText(label, {dmSans(12), role(&AppPalette::muted), 1.3, 1}, page));
      column->addWidget(verticalGap(3, page));
      column->addWidget(body(value, page));
      column->addWidget(verticalGap(10, page));
    }
    column->addWidget(verticalGap(8, page));
    column->addWidget(new QuietNote(
        QStringLiteral("Notes and instructions are private. Vemba never puts them in a message to them."),
        Qt::AlignLeft, page));
  }

  // 7. Disconnect and delete.
  column->addWidget(verticalGap(24, page));
  column->addWidget(new Hairline(0.6, page));
  column->addWidget(verticalGap(8, page));
  auto* danger = new QHBoxLayout;
  danger->setSpacing(8);
  auto* disconnect = new TextButton(c.disconnected ? QStringLiteral("Reconnect") : QStringLiteral("Disconnect"),
                                    role(&AppPalette::ink), 14, [this] { toggleDisconnected(); }, page);
  disconnect->setObjectName(QStringLiteral("connection-disconnect"));
  auto* del = new TextButton(QStringLiteral("Delete"), role(&AppPalette::danger), 14, [this] { remove(); }, page);
  del->setObjectName(QStringLiteral("connection-delete"));
  danger->addWidget(disconnect);
  danger->addWidget(del);
  busyControls_.append(disconnect);
  busyControls_.append(del);
  // A rebuild can happen while an action is still running, and fresh widgets start out enabled, so
  // the busy state has to be applied again. No null test is needed because these were created just
  // above.
  for (const QPointer<QWidget>& w : busyControls_) w->setEnabled(!busy_);
  danger->addStretch(1);
  column->addLayout(danger);
  column->addWidget(verticalGap(32, page));
  return page;
}

// The gate for actions that change data. A second action is dropped and not queued, so a double
// click sends one request. Callers that wait for a dialog first come through here afterwards,
// which checks busy_ again at that point.
void ConnectionDetailScreen::run(std::function<QCoro::Task<>()> action) {
  if (busy_) return;
  fireAndLog(runPageAction(this, [this](bool busy) { setBusy(busy); }, std::move(action)), QStringLiteral("connection page"));
}

// The pointers are tested here because a rebuild to the loading or error view removes the controls
// without clearing the list.
void ConnectionDetailScreen::setBusy(bool busy) {
  busy_ = busy;
  for (const QPointer<QWidget>& w : busyControls_)
    if (w) w->setEnabled(!busy);
}

// Sends the trimmed question and opens the conversation that takes it. The text is cleared only
// after the request has succeeded, so a failed question stays in the field and can be sent again.
void ConnectionDetailScreen::ask() {
  if (!shown_ || shown_->connection.disconnected || busy_) return;
  const QString text = askText_.trimmed();
  if (text.isEmpty()) return;
  auto detail = watcher_.read(connectionDetailProvider(id_).notifier());
  // Made once for each submission, outside the coroutine, so running the same action again would
  // carry the same id.
  const QString clientId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // The user can leave while the request runs. The pointer turns null when the screen is
  // destroyed, so it is tested after the wait before any member is touched.
  QPointer<ConnectionDetailScreen> alive(this);
  run([detail, text, clientId, alive]() -> QCoro::Task<> {
    const QString conversation = co_await detail->ask(text, clientId);
    if (!alive) co_return;
    alive->askText_.clear();
    if (alive->ask_) alive->ask_->setText(QString());
    if (Router* router = alive->router_.data()) fireAndLog(router->push(AppRoutes::thread(conversation)), QStringLiteral("open chat"));
  });
}

// Opens the form prefilled with the suggestion for this connection. Both the suggestion card and
// the Routines tab lead here, so the prefill is also used when the connection already has
// routines.
void ConnectionDetailScreen::newRoutine() {
  if (!shown_) return;
  const RoutineSuggestion suggestion = suggestedRoutine(shown_->connection);
  RoutinePrefill prefill;
  prefill.connectionId = shown_->connection.id;
  prefill.days = suggestion.days;
  prefill.hour = suggestion.hour;
  prefill.instruction = suggestion.instruction;
  prefill.minute = suggestion.minute;
  prefill.name = suggestion.name;
  QPointer<ConnectionDetailScreen> alive(this);
  // A coroutine lambda's captures live in the closure and not in the coroutine frame, so the
  // closure must outlive every wait inside it. That is why it is stored in a std::function and
  // passed to keptWhileRunning.
  std::function<QCoro::Task<>()> open = [alive, prefill]() -> QCoro::Task<> {
    co_await showNewRoutineSheet(alive, alive->watcher_.container(), prefill);
    // Refreshes however the sheet was closed, as its result is not looked at here.
    if (alive) alive->refreshDetail();
  };
  fireAndLog(keptWhileRunning(open), QStringLiteral("new routine"));
}

void ConnectionDetailScreen::editRoutine(const Routine& routine) {
  QPointer<ConnectionDetailScreen> alive(this);
  std::function<QCoro::Task<>()> open = [alive, routine]() -> QCoro::Task<> {
    co_await showEditRoutineSheet(alive, alive->watcher_.container(), routine);
    if (alive) alive->refreshDetail();
  };
  fireAndLog(keptWhileRunning(open), QStringLiteral("edit routine"));
}

void ConnectionDetailScreen::toggleRoutine(const Routine& routine, bool on) {
  // Both notifiers are fetched before the action starts, so the coroutine does not need the screen
  // for them and can finish after the user has left.
  auto routines = watcher_.read(routinesProvider.notifier());
  auto detail = watcher_.read(connectionDetailProvider(id_).notifier());
  QPointer<ConnectionDetailScreen> alive(this);
  run([routines, detail, routine, on, alive]() -> QCoro::Task<> {
    // The failure is kept and thrown again outside the handler, so that the rebuild is requested
    // first and the error still reaches the code that runs the action. The refresh below is then
    // skipped.
    std::exception_ptr failure;
    try {
      co_await routines->setEnabled(routine, on);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      // The switch shows the routine as it still is.
      if (alive) alive->watcher_.scheduleRebuild();
      std::rethrow_exception(failure);
    }
    // The page draws its rows from the connection's detail, so changing the routine alone would
    // not update them.
    co_await detail->refresh();
  });
}

void ConnectionDetailScreen::dismissSuggestion() {
  if (!shown_) return;
  auto list = watcher_.read(connectionsProvider.notifier());
  auto detail = watcher_.read(connectionDetailProvider(id_).notifier());
  const QString id = id_;
  run([list, detail, id]() -> QCoro::Task<> {
    co_await list->dismissSuggestion(id);
    // Waits for the dismissal first, so the detail it fetches already has the flag set and the
    // card disappears.
    co_await detail->refresh();
  });
}

// Works in two stages: a confirmation that does not count as busy, then the change itself through
// run. Leaving the page during either is allowed for.
void ConnectionDetailScreen::toggleDisconnected() {
  if (!shown_ || busy_) return;
  // Name and direction are fixed here, so a refresh behind the open dialog cannot turn a confirmed
  // disconnect into a reconnect.
  const Connection c = shown_->connection;
  const bool next = !c.disconnected;
  QPointer<ConnectionDetailScreen> alive(this);
  auto list = watcher_.read(connectionsProvider.notifier());
  auto detail = watcher_.read(connectionDetailProvider(id_).notifier());
  const QString id = id_;
  std::function<QCoro::Task<>()> ask = [alive, c, next, list, detail, id]() -> QCoro::Task<> {
    const bool yes = next ? co_await confirm(alive, QStringLiteral("Disconnect"), QStringLiteral("Disconnect ") + c.draft.name + u'?',
                                             QStringLiteral("Vemba will stop drafting anything for them, and their routines pause."))
                          : co_await confirm(alive, QStringLiteral("Reconnect"), QStringLiteral("Reconnect ") + c.draft.name + u'?',
                                             QStringLiteral("Their routines stay paused until you turn them back on."));
    // A refusal ends it here, and so does a screen that was closed while the question was open.
    if (!yes || !alive) co_return;
    alive->run([list, detail, id, next]() -> QCoro::Task<> {
      // The change goes through the connections list's notifier; this screen's detail is a
      // separate entry, hence the refresh that follows.
      co_await list->setDisconnected(id, next);
      co_await detail->refresh();
    });
  };
  fireAndLog(keptWhileRunning(ask), QStringLiteral("disconnect"));
}

// Follows the same two stages as toggleDisconnected, but with no refresh at the end, because the
// connection no longer exists.
void ConnectionDetailScreen::remove() {
  if (!shown_ || busy_) return;
  const Connection c = shown_->connection;
  QPointer<ConnectionDetailScreen> alive(this);
  auto list = watcher_.read(connectionsProvider.notifier());
  const QString id = id_;
  std::function<QCoro::Task<>()> ask = [alive, c, list, id]() -> QCoro::Task<> {
    const bool yes = co_await confirm(alive, QStringLiteral("Delete"), QStringLiteral("Delete ") + c.draft.name + u'?',
                                      QStringLiteral("Their activity goes too. Routines about them are paused, not deleted."),
                                      true);
    if (!yes || !alive) co_return;
    alive->run([list, id, alive]() -> QCoro::Task<> {
      co_await list->remove(id);
      // Reached only when the removal did not throw, so after a failure the user stays on the page
      // with the connection still there.
      if (alive) goBack(alive, QStringLiteral("/connections"));
    });
  };
  fireAndLog(keptWhileRunning(ask), QStringLiteral("delete"));
}

// Starts the hand-off again for a stored activity, on the connection's preferred channel and with
// the activity's request as the text.
void ConnectionDetailScreen::review(const ConnectionActivity& activity) {
  if (!shown_ || busy_) return;
  QPointer<ConnectionDetailScreen> alive(this);
  // Lends the hand-off this page's run, so its work shares the busy state with the buttons here.
  // If the screen is gone, an action passed in is dropped.
  PageRun pageRun = [alive](std::function<QCoro::Task<>()> action) {
    if (alive) alive->run(std::move(action));
  };
  fireAndLog(runHandoff(this, watcher_.container(), shown_->connection, shown_->connection.draft.channel, activity,
                        activity.request, pageRun),
             QStringLiteral("handoff"));
}

}  // namespace vemba
#include "moc_connection_detail_screen.cpp"
