/*
 * Shows one conversation's browser full screen and, during a hand-over, sends the user's taps and
 * drags to it. The constructor lays out the fixed widgets once; rebuild() then does what depends
 * on data: it watches the providers, folds their values into a run and updates or replaces the
 * widgets. It also stores the current hand-over, which tap(), drag() and the wheel filter read
 * when a gesture arrives, so what a gesture does follows the last rebuild. Gestures go out as jobs
 * in the input queue, whose failures come up as toasts.
 */
#include "features/tasks/run/live_browser_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

#include "core/design/app_palette.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/router.h"
#include "core/text/readable_text.h"
#include "core/ui/accessibility.h"
#include "core/widgets/icon_tap.h"
#include "core/widgets/live_badge.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/vemba_mascot.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/browser/presentation/frame_providers.h"
#include "features/browser/presentation/zoomable_page.h"
#include "features/conversations/presentation/conversations_notifier.h"
#include "features/conversations/presentation/thread_notifier.h"
#include "features/tasks/data/browser_task_notifier.h"
#include "features/tasks/domain/site_names.h"
#include "features/tasks/domain/task_texts.h"
#include "features/tasks/run/browse_run.h"
#include "features/tasks/run/run_views.h"
#include "features/tasks/run/takeover_bar.h"
#include "features/tasks/run/task_input_queue.h"

namespace vemba {

// Walks back from the newest message and lets the first human-check or takeover card decide,
// whatever its status: once that card is no longer pending the result is empty, even if an older
// one still is. At most one of the two fields is set.
HandOver handOverOf(const MessageList& messages) {
  for (int i = messages.size() - 1; i >= 0; --i) {
    const auto& card = messages.at(i).card;
    if (!card || (card->kind != CardKind::humanCheck && card->kind != CardKind::takeover)) continue;
    HandOver out;
    if (card->status == CardStatus::pending) {
      // A pending card without a task id gives an empty string, not an empty optional, so callers
      // that test the optional still see a hand-over.
      const QString task = card->taskId.value_or(QString());
      if (card->kind == CardKind::humanCheck) out.humanCheck = task;
      else out.takeover = task;
    }
    return out;
  }
  return {};
}

// Only the vertical sign is flipped: dx = 0.1 gives 40 for x, while dy = 0.1 gives -90 for y.
TaskInput scrollForDrag(double dx, double dy) { return TaskInput::scroll(dx * 400, -dy * 900); }

namespace {

PaletteText* text(const QString& s, QFont font, ColorRole color, int lines, QWidget* parent) {
  return new PaletteText(s, {std::move(font), std::move(color), 1.3, lines}, parent);
}

const QString kSeparator = QStringLiteral("  ·  ");

// The page area: a sunken rounded box, its corners kept over whatever it shows (the page moves under
// them when zoomed).
class PageArea : public QWidget {
public:
  explicit PageArea(QWidget* parent)
      : QWidget(parent), corners_(new RoundCorners(LiveBrowserScreen::kPageRadius, role(&AppPalette::background), this)) {}
  void raiseCorners() { corners_->raise(); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    const qreal r = LiveBrowserScreen::kPageRadius;
    box.addRoundedRect(QRectF(rect()), r, r);
    p.fillPath(box, AppPalette::of(this).sunken);
  }

private:
  RoundCorners* corners_;
};

}  // namespace

// The router may be null or go away before the screen, so it is held in a QPointer and checked in
// close(). The widgets and the queue are children of the screen and are freed with it.
LiveBrowserScreen::LiveBrowserScreen(Container& container, Router* router, QString conversationId, QWidget* parent)
    : QWidget(parent),
      id_(std::move(conversationId)),
      router_(router),
      watcher_(this, [this] { rebuild(); }, &container),
      api_(container.read(tasksApiProvider)),
      queue_(new TaskInputQueue(this)) {
  setObjectName(QStringLiteral("live-browser-screen"));
  // Clicked, the page takes the keys (Escape closes it); Tab goes to its controls, not to the page.
  setFocusPolicy(Qt::ClickFocus);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 16, 16);
  column->setSpacing(10);

  // Top bar: close, the label over the site's name, the live badge.
  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  auto* closeButton = new IconTap(QStringLiteral("close"), QStringLiteral("Close live browser"), [this] { close(); }, this);
  closeButton->setObjectName(QStringLiteral("live-browser-close"));
  top->addWidget(closeButton);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(0);
  titles->addWidget(text(QStringLiteral("LIVE BROWSER"), dmSans(11, 600, 1.2), role(&AppPalette::muted), 1, this));
  title_ = text(QStringLiteral("Vemba’s browser"), dmSans(17, 600), role(&AppPalette::ink), 1, this);
  title_->setObjectName(QStringLiteral("live-browser-title"));
  title_->setHeading();
  titles->addWidget(title_);
  top->addLayout(titles, 1);
  liveBadge_ = new LiveBadge(this);
  top->addWidget(liveBadge_, 0, Qt::AlignVCenter);
  column->addLayout(top);

  // The page.
  auto* pageHost = new PageArea(this);
  pageHost->setObjectName(QStringLiteral("live-browser-page"));
  page_ = new QStackedLayout(pageHost);
  empty_ = new QWidget(pageHost);
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->addStretch();
  emptyText_ = text(QString(), dmSans(15, 500), role(&AppPalette::muted), 2, empty_);
  emptyText_->setObjectName(QStringLiteral("live-browser-empty"));
  emptyColumn->addWidget(emptyText_, 0, Qt::AlignHCenter);
  emptyColumn->addStretch();
  // The first widget added to a stacked layout becomes the current one, so the empty view is in
  // place until rebuild() has a frame.
  page_->addWidget(empty_);
  column->addWidget(pageHost, 1);

  checkNote_ = text(QStringLiteral("Tap the check on the page yourself. Vemba carries on as soon as it’s done."),
                    dmSans(14, 500), role(&AppPalette::ink), 0, this);
  checkNote_->setObjectName(QStringLiteral("live-browser-check"));
  column->addWidget(checkNote_);
  // Keeps the takeover bar's place in the column, so rebuild() can create and delete the bar
  // without looking up a position.
  barSlot_ = new QWidget(this);
  auto* slot = new QVBoxLayout(barSlot_);
  slot->setContentsMargins(0, 0, 0, 0);
  column->addWidget(barSlot_);

  // Status row: the mark and state, the working time, the host.
  auto* status = new QHBoxLayout;
  status->setSpacing(6);
  mark_ = new TaskStateMark(BrowseState::done, this);
  status->addWidget(mark_);
  stateLabel_ = text(QString(), dmSans(13, 500), role(&AppPalette::ink), 1, this);
  status->addWidget(stateLabel_);
  clockSep_ = text(kSeparator, dmSans(13), roleWithAlpha(&AppPalette::muted, 0.5), 1, this);
  status->addWidget(clockSep_);
  // Keeps the clock's place between the two separators, as the clock widget is replaced when the
  // run's task changes.
  clockSlot_ = new QHBoxLayout;
  status->addLayout(clockSlot_);
  hostSep_ = text(kSeparator, dmSans(13), roleWithAlpha(&AppPalette::muted, 0.5), 1, this);
  status->addWidget(hostSep_);
  host_ = text(QString(), dmSans(13), role(&AppPalette::muted), 1, this);
  host_->setObjectName(QStringLiteral("live-browser-host"));
  status->addWidget(host_);
  status->addStretch(1);
  // Each piece as wide as its text; the host gives way (cut with an ellipsis) when the row is short.
  for (QWidget* piece : {static_cast<QWidget*>(stateLabel_), static_cast<QWidget*>(clockSep_), static_cast<QWidget*>(hostSep_)})
    piece->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  host_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  column->addLayout(status);
  headline_ = text(QString(), dmSans(14), role(&AppPalette::ink), 3, this);
  headline_->setObjectName(QStringLiteral("live-browser-headline"));
  column->addWidget(headline_);

  connect(queue_, &TaskInputQueue::failed, this, [this](const QString& message) { VembaToast::error(this, message); });
  // Has to come last: rebuild() writes to the widgets made above, so they must all exist by now.
  watcher_.rebuildNow();
}

// Runs when a watched value changes and copes with a missing conversation, frame or task. Widgets
// that take their settings in the constructor are replaced when those change; the rest are updated
// in place.
void LiveBrowserScreen::rebuild() {
  std::optional<Conversation> conversation;
  MessageList messages;
  Container& c = watcher_.container();
  if (c.exists(threadProvider(id_))) {
    const ThreadState state = watcher_.watch(threadLayoutProvider(id_));
    conversation = state.conversation;
    messages = state.messages;
  } else {
    // On this path the message list stays empty, so handOverOf() finds no card and the page takes
    // neither taps nor drags.
    const AsyncValue<QList<Conversation>> list = watcher_.watch(conversationsProvider);
    if (list.hasValue())
      for (const Conversation& each : *list.value())
        if (each.id == id_) conversation = each;
  }
  const std::optional<BrowserFrame> newest = watcher_.watch(browserFrameProvider(id_));
  // While no frame is known the server is asked once for the newest.
  if (!newest) watcher_.watch(latestFrameProvider(id_));
  const std::optional<TaskSnapshot> snapshot = watcher_.watch(browserTaskProvider(id_));

  const std::optional<BrowseRun> run = browseRunFor(conversation, newest, messages, snapshot);
  // The run's own frame comes first. Without one the newest known frame still shows, even if there
  // is no run at all, so the last page stays in view instead of the empty one.
  const std::optional<BrowserFrame> shown = run && run->frame ? run->frame : newest;
  // With no run to tell the state, the conversation's status stands in; a status other than
  // working or waiting, or no conversation, leaves it at done.
  BrowseState state = BrowseState::done;
  if (run)
    state = run->state;
  else if (conversation && conversation->status == ConversationStatus::working)
    state = BrowseState::working;
  else if (conversation && conversation->status == ConversationStatus::waiting)
    state = BrowseState::waiting;
  // Waiting does not count as live: the badge is hidden then, and the clock is told that the run
  // is not going on.
  live_ = state == BrowseState::working;
  handOver_ = handOverOf(messages);
  const std::optional<QString> host = shown ? hostOf(shown->url) : std::nullopt;

  title_->setText(host ? siteName(*host) : QStringLiteral("Vemba’s browser"));
  liveBadge_->setVisible(live_);

  if (shown) {
    // The page's gestures follow who has the browser: taps while it is handed over, drags only while
    // the user has it (otherwise a drag pans).
    const bool tappable = handOver_.takeover || handOver_.humanCheck;
    const bool draggable = handOver_.takeover.has_value();
    // The gesture callbacks are handed over in the page's constructor, so a change in what the
    // user may do needs a new page; a new frame alone goes to the existing one. A pending human
    // check makes the page tappable only, a takeover both tappable and draggable.
    if (!surface_ || tappable != tappable_ || draggable != draggable_) {
      delete surface_;
      tappable_ = tappable;
      draggable_ = draggable;
      ZoomablePage::PointAction onTap;
      ZoomablePage::PointAction onScroll;
      QPointer<LiveBrowserScreen> self(this);
      if (tappable) onTap = [self](double x, double y) { if (self) self->tap(x, y); };
      if (draggable) onScroll = [self](double dx, double dy) { if (self) self->drag(dx, dy); };
      surface_ = new ZoomablePage(c, *shown, onTap, onScroll, FrameWidth::zoom, page_->parentWidget());
      surface_->setObjectName(QStringLiteral("live-browser-frame"));
      // Lets eventFilter() see the page's wheel events before the page does. The filter belongs to
      // this one widget, so each new page needs it installed again.
      surface_->installEventFilter(this);
      page_->addWidget(surface_);
      static_cast<PageArea*>(page_->parentWidget())->raiseCorners();
    } else {
      surface_->setFrame(*shown);
    }
    page_->setCurrentWidget(surface_);
  } else {
    // Pose and movement are constructor arguments, so the mascot is made anew; deleting the old
    // one also takes it out of the layout. Index 1 is the place after the top stretch and before
    // the text.
    delete mascot_;
    mascot_ = new VembaMascot(live_ ? VembaPose::browsing : VembaPose::sleeping, 88, live_, empty_);
    static_cast<QVBoxLayout*>(empty_->layout())->insertWidget(1, mascot_, 0, Qt::AlignHCenter);
    emptyText_->setText(live_ ? QStringLiteral("Opening the browser…") : QStringLiteral("No browser activity yet"));
    page_->setCurrentWidget(empty_);
  }
  checkNote_->setVisible(handOver_.humanCheck.has_value());
  // The bar is bound to one task: it goes when the takeover ends or passes to another task.
  // Otherwise the same widget stays through rebuilds, so a new frame does not replace it while the
  // user works with it.
  if (!handOver_.takeover || (bar_ && bar_->taskId() != *handOver_.takeover)) {
    delete bar_;
    bar_ = nullptr;
  }
  if (handOver_.takeover && !bar_) {
    bar_ = new TakeoverBar(*handOver_.takeover, api_, queue_, barSlot_);
    barSlot_->layout()->addWidget(bar_);
  }
  barSlot_->setVisible(bar_ != nullptr);

  mark_->setState(state);
  stateLabel_->setText(browseStateLabel(state));
  const bool timed = run && run->elapsed;
  clockSep_->setVisible(timed);
  if (timed) {
    // Another task gets a new clock; for the same task the existing one only gets new inputs. Two
    // runs without a task id compare equal here and share the clock.
    if (!clock_ || clockTask_ != run->taskId) {
      delete clock_;
      clock_ = new RunClock(*run->elapsed, live_, dmSans(13), role(&AppPalette::muted), this);
      clockSlot_->addWidget(clock_);
      clockTask_ = run->taskId;
    } else {
      clock_->setInputs(*run->elapsed, live_);
    }
  } else if (clock_) {
    // This is a plain pointer, so it must be cleared along with the delete, or the next rebuild
    // would use a dead widget.
    delete clock_;
    clock_ = nullptr;
    clockTask_.reset();
  }
  hostSep_->setVisible(host.has_value());
  host_->setVisible(host.has_value());
  host_->setText(host.value_or(QString()));

  // The run's headline wins; the conversation's activity is used only if it is more than blanks.
  // Text that is empty after cleaning hides the label.
  std::optional<QString> headline = run ? run->headline : std::nullopt;
  if (!headline && conversation && conversation->activity && !conversation->activity->trimmed().isEmpty())
    headline = narrateStatus(conversation->activity->trimmed());
  const QString said = headline ? readableText(*headline).trimmed() : QString();
  headline_->setText(said);
  headline_->setVisible(!said.isEmpty());
}

// A screen opened directly may have nothing to go back to; it then leads to the conversation's
// thread.
void LiveBrowserScreen::close() {
  if (!router_) return;
  if (router_->canPop())
    router_->pop();
  else
    router_->go(AppRoutes::thread(id_));
}

// The two kinds of hand-over use different calls: a takeover sends a general input, a human check
// the dedicated tap. With neither pending the tap is dropped.
void LiveBrowserScreen::tap(double x, double y) {
  auto api = api_;
  if (handOver_.takeover) {
    const QString task = *handOver_.takeover;
    // Captured by value: the job keeps the API object alive and the task id from the moment of the
    // tap, even if a rebuild changes the hand-over before it runs.
    queue_->add([api, task, x, y]() { return api->input(task, TaskInput::tap(x, y)); });
  } else if (handOver_.humanCheck) {
    const QString task = *handOver_.humanCheck;
    queue_->add([api, task, x, y]() { return api->tap(task, x, y); });
  }
}

// Takes fractions of the page's size, from the page's own gesture or from the wheel. A human check
// allows taps only, so without a takeover nothing is sent.
void LiveBrowserScreen::drag(double dx, double dy) {
  if (!handOver_.takeover) return;
  auto api = api_;
  const QString task = *handOver_.takeover;
  const TaskInput scroll = scrollForDrag(dx, dy);
  queue_->add([api, task, scroll]() { return api->input(task, scroll); });
}

void LiveBrowserScreen::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

// The page keeps the wheel event when there is no takeover, when it is zoomed in or when Ctrl is
// held. The limit of 1.01 leaves room for a scale that is not exactly 1.
bool LiveBrowserScreen::eventFilter(QObject* watched, QEvent* event) {
  // On the desktop the wheel over the unzoomed page scrolls it as a drag of that length would.
  if (surface_ && watched == surface_ && event->type() == QEvent::Wheel && handOver_.takeover &&
      surface_->scale() <= 1.01 && !(static_cast<QWheelEvent*>(event)->modifiers() & Qt::ControlModifier)) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    // Devices that report pixels are taken at their word; otherwise the angle is halved. A usual
    // mouse notch of 120 becomes 60 pixels: on a page 600 high that is a drag of 0.1, so a scroll
    // of -90.
    const QPointF moved = wheel->pixelDelta().isNull() ? QPointF(wheel->angleDelta()) / 2.0 : QPointF(wheel->pixelDelta());
    // The lower bound of 1 avoids a division by zero while the page has no size.
    drag(moved.x() / std::max(1, surface_->width()), moved.y() / std::max(1, surface_->height()));
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace vemba
#include "moc_live_browser_screen.cpp"
