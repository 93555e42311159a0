/*
 * Shows one call as a scrolling page and lays it out again from the watched call entry. A rebuild
 * empties the section list and fills it afresh, except for the few parts that hold something the
 * user is doing: those are taken out, updated through their setters and put back. The chat pill
 * lives outside the scrolled column and is positioned by hand over the foot of the page. The last
 * call shown is remembered, so opening the chat works from what is on screen.
 */
#include "features/calls/pages/call_detail_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/async/clock.h"
#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/page_refresh.h"
#include "core/navigation/router.h"
#include "core/widgets/error_view.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/loading_view.h"
#include "core/widgets/page_header.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/row_sizing.h"
#include "core/widgets/section_caps.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/auth/presentation/widgets/page_scroll.h"
#include "features/calls/domain/call_words.h"
#include "features/calls/pages/call_delete_buttons.h"
#include "features/calls/pages/call_live_card.h"
#include "features/calls/pages/call_needs_answer.h"
#include "features/calls/presentation/call_views.h"
#include "features/calls/presentation/calls_notifier.h"
#include "features/calls/presentation/recording_player.h"

namespace vemba {

namespace {

constexpr int kSectionGap = 22;
// Used for the pill's own height, the room left under the page and the margin when scrolling to a
// focused control, so the three change together.
constexpr int kPillHeight = 60;

// A transcript bubble: the assistant's on primary, the caller's on the secondary surface.
class TurnBubble : public QWidget {
public:
  TurnBubble(const QString& text, bool vemba, QWidget* parent) : QWidget(parent), vemba_(vemba) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(14, 11, 14, 11);
    box->addWidget(new PaletteText(text, {dmSans(15), role(vemba ? &AppPalette::onPrimary : &AppPalette::onSecondary), 1.5, 0},
                                   this));
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const AppPalette& p = AppPalette::of(this);
    // Looked up at each paint, so the bubble uses the palette in force at that moment.
    const QColor fill = vemba_ ? p.primary : p.secondary;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Fill and outline share one colour, so no separate border shows.
    paintOutlinedBox(painter, QRectF(rect()), 20, fill, fill);
  }

private:
  bool vemba_;
};

// One turn: who spoke and when, over the bubble (at most 85 % of the width, on the speaker's side).
QWidget* turnView(const CallTurn& turn, const QString& callerTitle, int seconds, QWidget* parent) {
  const bool vemba = turn.speaker == CallSpeaker::vemba;
  const Qt::Alignment side = vemba ? Qt::AlignRight : Qt::AlignLeft;
  auto* view = new QWidget(parent);
  view->setObjectName(QStringLiteral("call-turn"));
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  const QString who = vemba ? QStringLiteral("Vemba (AI)") : callerTitle;
  column->addWidget(new PaletteText(who + QStringLiteral(" · ") + formatCallLength(seconds),
                                    {dmSans(11), role(&AppPalette::muted), 1.3, 1, side}, view));
  column->addWidget(new FractionBox(new TurnBubble(turn.text, vemba, nullptr), 0.85, 0, side, view));
  return view;
}

QWidget* column(QWidget* parent, int spacing = 0) {
  auto* w = new QWidget(parent);
  auto* box = new QVBoxLayout(w);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(spacing);
  return w;
}

// Joins only the parts that apply: an outbound call of 125 seconds reads like "1234567890 · Today,
// 9:05 · 2:05". An inbound call leaves the number out, and a missing or zero duration adds
// nothing.
QString metaLine(const PhoneCall& call, const QDateTime& now) {
  QStringList parts;
  if (call.direction == CallDirection::outbound && !call.to.isEmpty()) parts << call.to;
  parts << callWhen(call.startedAt, now);
  if (call.durationSeconds && *call.durationSeconds > 0) parts << formatCallLength(*call.durationSeconds);
  return parts.join(QStringLiteral(" · "));
}

QWidget* headerRow(const PhoneCall& call, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("call-header"));
  auto* box = new QHBoxLayout(row);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(14);
  box->addWidget(new CallBadge(call, 52, row), 0, Qt::AlignVCenter);
  auto* words = new QVBoxLayout;
  words->setSpacing(3);
  auto* title = new PaletteText(callTitle(call), {dmSans(22, 600), role(&AppPalette::ink), 1.2, 2}, row);
  title->setObjectName(QStringLiteral("call-title"));
  words->addWidget(title);
  auto* meta = new PaletteText(metaLine(call, Clock::current().now()), {dmSans(13), role(&AppPalette::muted), 1.35, 2}, row);
  meta->setObjectName(QStringLiteral("call-meta"));
  words->addWidget(meta);
  box->addLayout(words, 1);
  return row;
}

QWidget* tagsRow(const PhoneCall& call, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("call-tags"));
  auto* flow = new FlowLayout(row, 6, 6);
  flow->setContentsMargins(0, 0, 0, 0);
  const bool finished = call.finished();
  // Every finished call gets this tag, whatever its outcome. The first flag is set on exactly one
  // tag: this one when finished, the state tag otherwise.
  if (finished) flow->addWidget(new CallTag(QStringLiteral("Important"), true, false, row));
  // The second flag is set for a failed call only; a missed one does not get it.
  flow->addWidget(new CallTag(callState(call), !finished, call.phase() == CallPhase::failed, row));
  flow->addWidget(new CallTag(call.direction == CallDirection::inbound ? QStringLiteral("Answered by Vemba")
                                                                        : QStringLiteral("Called by Vemba"),
                              false, false, row));
  return row;
}

QWidget* summaryCard(const QString& summary, QWidget* parent) {
  QWidget* inner = column(nullptr, 8);
  inner->layout()->addWidget(new SectionCaps(QStringLiteral("Summary"), {}, 0.12, inner));
  inner->layout()->addWidget(new PaletteText(summary, {dmSans(15), role(&AppPalette::ink), 1.6, 0}, inner));
  return new CallCard(inner, QStringLiteral("call-summary"), parent);
}

// A caption over its part, as one piece of the page.
QWidget* captioned(const QString& caption, QWidget* part, QWidget* parent) {
  QWidget* piece = column(parent, 10);
  piece->layout()->addWidget(new SectionCaps(caption, {}, 0.12, piece));
  // Callers may hand over a part without a parent; from here on the piece owns it and deletes it
  // along with itself.
  part->setParent(piece);
  piece->layout()->addWidget(part);
  return piece;
}

}  // namespace

CallDetailScreen::CallDetailScreen(Container& container, QString id, QWidget* parent)
    : QWidget(parent), watcher_(this, [this] { rebuild(); }, &container), id_(std::move(id)) {
  setObjectName(QStringLiteral("call-detail-screen"));
  column_ = scrollingColumn(this, pagePadding(this, 32));
  PageHeaderOptions header;
  header.titleSize = 18;
  header.backLabel = QStringLiteral("Back");
  column_->addWidget(new PageHeader(PageHeaderVariant::back, QStringLiteral("All Calls"), header, column_->parentWidget()));
  column_->addWidget(verticalGap(20, column_->parentWidget()));
  // The sections get a container of their own, so a rebuild can empty it without touching the page
  // header above or the stretch below.
  auto* sections = new QWidget(column_->parentWidget());
  sections_ = new QVBoxLayout(sections);
  sections_->setContentsMargins(0, 0, 0, 0);
  sections_->setSpacing(0);
  column_->addWidget(sections);
  column_->addStretch(1);

  // A child of the screen, not of the scrolled column, so it stays put while the page scrolls. It
  // is hidden until there is a call to talk about.
  chat_ = new CallComposer([this] { openChat(); }, QStringLiteral("Tell Vemba what to do about this call…"),
                           QStringLiteral("call-open-chat"), this);
  chat_->hide();
  // A control the focus moves to is brought clear of the pill floating over the page's foot (the scroll
  // area's own adjustment that follows then has nothing left to do).
  if (auto* page = findChild<PageScroll*>()) {
    QScrollArea* scroll = page->scroll();
    // The signal reports focus changes across the whole application, so the handler drops those
    // outside this page's scrolled content and those made while the pill is hidden. Passing the
    // screen as context ends the connection when the screen is destroyed.
    connect(qApp, &QApplication::focusChanged, this, [this, scroll](QWidget*, QWidget* now) {
      if (!now || !chat_->isVisible() || now == chat_ || !scroll->widget() || !scroll->widget()->isAncestorOf(now)) return;
      // The vertical margin is 60 + 12 + 20 = 92: the pill, its distance from the bottom edge, and
      // some air above it.
      scroll->ensureWidgetVisible(now, 50, kPillHeight + 12 + 20);
    });
  }
  PageRefresh::set(this, [this] { refreshCall(); });
  // Has to come after the set-up above, because rebuild() uses both the section layout and the
  // chat pill.
  watcher_.rebuildNow();
}

void CallDetailScreen::refreshCall() {
  fireAndLog(watcher_.read(callProvider(id_).notifier())->refresh(), QStringLiteral("call refresh"));
}

void CallDetailScreen::openChat() {
  // Empty while the call is loading or could not be loaded; there is no conversation to open then.
  if (!shown_) return;
  if (!shown_->conversationId) {
    VembaToast::show(this, QStringLiteral("This call has no chat yet."), ToastKind::info);
    return;
  }
  if (Router* router = Router::of(this))
    fireAndLog(router->push(AppRoutes::thread(*shown_->conversationId)), QStringLiteral("open call chat"));
}

void CallDetailScreen::rebuild() {
  const AsyncValue<PhoneCall> entry = watcher_.watch(callProvider(id_));
  shown_ = entry.value();

  // Everything but the parts that hold the user's doing goes; those are put back where they belong.
  const QList<QWidget*> kept = {live_, needs_, player_, deletes_};
  while (QLayoutItem* item = sections_->takeAt(0)) {
    // Deletion is deferred because a rebuild may be set off from inside one of these widgets, and
    // hiding first keeps the old part from showing until it is gone.
    if (QWidget* w = item->widget(); w && !kept.contains(w)) {
      w->hide();
      w->deleteLater();
    }
    // takeAt() hands over the layout item, and deleting it does not delete the widget it held.
    delete item;
  }
  // 60 + 32 = 92 with the pill showing, so the last section can scroll clear of it; 32 without.
  column_->setContentsMargins(pagePadding(this, shown_ ? kPillHeight + 32 : 32));
  chat_->setVisible(shown_.has_value());
  // A call that is present wins over an error: the error view appears only when there is nothing
  // to show.
  if (shown_) {
    // Puts the pill above its sibling widgets, so the page content does not cover it.
    chat_->raise();
    placeChatPill();
    body(*shown_);
    return;
  }
  // Without a call the kept parts go too; they have already left the layout and would otherwise
  // linger as loose children over the error or loading view.
  for (QPointer<QWidget> w : {QPointer<QWidget>(live_), QPointer<QWidget>(needs_), QPointer<QWidget>(player_),
                              QPointer<QWidget>(deletes_)})
    if (w) w->deleteLater();
  QWidget* parent = sections_->parentWidget();
  if (entry.hasError()) {
    sections_->addWidget(new ErrorView(entry.error(), [this] { refreshCall(); }, parent));
  } else {
    sections_->addWidget(verticalGap(48, parent));
    sections_->addWidget(new LoadingView(parent));
  }
}

// Lays the sections out from top to bottom, so the order of these blocks is the order on the page.
// A kept part is updated if it exists and created if not; those tied to a condition are deleted
// once it no longer holds.
void CallDetailScreen::body(const PhoneCall& call) {
  QWidget* parent = sections_->parentWidget();
  Container& container = watcher_.container();
  const bool finished = call.finished();
  // Trimmed once here, so a blank summary counts as none both for the card and for the waiting
  // note further down.
  const QString summary = call.summary.value_or(QString()).trimmed();
  const QString note = call.note.value_or(QString()).trimmed();
  auto gap = [this, parent](int height) { sections_->addWidget(verticalGap(height, parent)); };

  sections_->addWidget(headerRow(call, parent));
  gap(12);
  sections_->addWidget(tagsRow(call, parent));

  if (!finished) {
    if (live_) live_->setCall(call);
    else live_ = new CallLiveCard(container, call, parent);
    gap(18);
    sections_->addWidget(live_);
    // A child created after its parent is on screen starts hidden.
    live_->show();
  } else if (live_) {
    live_->deleteLater();
    live_ = nullptr;
  }

  if (!summary.isEmpty()) {
    gap(kSectionGap);
    sections_->addWidget(summaryCard(summary, parent));
  }

  // Present in every phase, finished or not, and added without a gap of its own in front.
  if (needs_) needs_->setCall(call);
  else needs_ = new CallNeedsAnswer(container, call, parent);
  sections_->addWidget(needs_);

  if (!note.isEmpty()) {
    gap(kSectionGap);
    auto* text = new PaletteText(note, {dmSans(14), role(&AppPalette::muted), 1.5, 0});
    sections_->addWidget(captioned(QStringLiteral("What Vemba was asked"), new CallCard(text, QStringLiteral("call-note")), parent));
  }

  if (call.hasRecording) {
    // The same player is carried across rebuilds and only told the duration, which may arrive
    // later than the recording flag.
    if (player_) player_->setSeconds(call.durationSeconds);
    else player_ = new RecordingPlayer(call.id, call.durationSeconds, parent);
    gap(kSectionGap);
    sections_->addWidget(new SectionCaps(QStringLiteral("Recording"), {}, 0.12, parent));
    gap(10);
    sections_->addWidget(player_);
    player_->show();
  } else if (player_) {
    // Covers the recording being deleted while the page is open: the next call value without the
    // flag removes the player.
    player_->deleteLater();
    player_ = nullptr;
  }

  // A missing transcript and an empty one look the same on this page, though updatedBy tells them
  // apart.
  const QList<CallTurn> turns = call.transcript.value_or(QList<CallTurn>());
  if (!turns.isEmpty()) {
    gap(kSectionGap);
    const QList<int> times = turnTimes(turns, call.durationSeconds);
    const QString title = callTitle(call);
    QWidget* transcript = column(nullptr, 14);
    transcript->setObjectName(QStringLiteral("call-transcript"));
    // times runs parallel to turns; value() gives 0 for an index it lacks, where plain indexing
    // would be out of bounds.
    for (int i = 0; i < turns.size(); ++i) transcript->layout()->addWidget(turnView(turns[i], title, times.value(i), transcript));
    sections_->addWidget(captioned(QStringLiteral("Conversation"), transcript, parent));
  } else if (finished && summary.isEmpty()) {
    // Shown only for a finished call with neither transcript nor summary. A completed one is told
    // to wait, while missed and failed ones share the other wording; a summary without a
    // transcript gets no note.
    gap(kSectionGap);
    auto* wait = new PaletteText(call.phase() == CallPhase::done
                                     ? QStringLiteral("The summary and transcript will show up here in a moment.")
                                     : QStringLiteral("Nobody talked on this call, so there is no transcript."),
                                 {dmSans(13), role(&AppPalette::muted), 1.45, 0}, parent);
    wait->setObjectName(QStringLiteral("call-waiting-note"));
    sections_->addWidget(wait);
  }

  // Deleting is offered only once the call is over; if a later value reads as unfinished again,
  // the buttons are removed.
  if (finished) {
    if (deletes_) deletes_->setCall(call);
    else deletes_ = new CallDeleteButtons(container, call, parent);
    gap(kSectionGap);
    sections_->addWidget(deletes_);
    deletes_->show();
  } else if (deletes_) {
    deletes_->deleteLater();
    deletes_ = nullptr;
  }
}

void CallDetailScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeChatPill();
}

// The pill is in no layout, so every resize has to place it again. In a 400 by 800 screen it sits
// at x 20, y 800 - 12 - 60 = 728, 360 wide; the lower bound of 0 keeps the width from going
// negative in a screen narrower than 40.
void CallDetailScreen::placeChatPill() {
  chat_->setGeometry(20, height() - 12 - kPillHeight, qMax(0, width() - 40), kPillHeight);
}

}  // namespace vemba
#include "moc_call_detail_screen.cpp"
