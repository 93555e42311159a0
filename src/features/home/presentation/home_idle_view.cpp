/*
 * Builds what home shows when no task card is in front: a column with the routines row, the For
 * You section taking the spare height and the suggestions below, or else a scrolling welcome page.
 * HomeIdleView holds both as pages of one stack. HomeLiveTask wraps an idle view in a second
 * stack, follows the conversation list and brings a card forward once that card reports it has
 * something to show. The two widgets with a watcher set up their layout first and call rebuildNow
 * last, because their rebuild works on that layout.
 */
#include "features/home/presentation/home_idle_view.h"

#include <QHBoxLayout>

#include <cmath>
#include <QPainter>
#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/navigation/router.h"
#include "core/ui/accessibility.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/mascot_orb.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/widget_paint.h"
#include "features/conversations/presentation/conversations_notifier.h"
#include "features/foryou/presentation/meeting_invites_refresher.h"
#include "features/foryou/presentation/widgets/foryou_icon_view.h"
#include "features/home/domain/home_live.h"
#include "features/home/presentation/home_foryou_section.h"
#include "features/home/presentation/home_providers.h"
#include "features/home/presentation/home_suggestions.h"
#include "features/home/presentation/home_press.h"

namespace vemba {

namespace {

// A compact text button: an optional icon and a label, 30 high. Not a QPushButton: the app's style sheet
// gives those a 48 px least height, which pushed these below the middle of their 32 px row.
class CompactButton : public QAbstractButton {
public:
  CompactButton(const QString& icon, const QString& label, ColorRole color, QWidget* parent)
      : QAbstractButton(parent), icon_(icon), color_(color), font_(dmSans(13)) {
    setText(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setProperty("focusRingRadius", 8.0);
    setAccessibleName(label);
    // The width is fixed here and paintEvent repeats the same offsets, so the two must change
    // together. A label measuring 60 becomes 62 with the spare pixels, giving a button 74 wide
    // without an icon and 96 with one.
    const int text = int(std::ceil(QFontMetricsF(font_).horizontalAdvance(label))) + 2;
    setFixedSize(6 + (icon.isEmpty() ? 0 : 18 + 4) + text + 6, 30);
  }

protected:
  // Colours are looked up at each paint, so a palette change needs only a repaint. The press shade
  // is painted first to lie under the icon and label.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = AppPalette::of(this);
    const QColor color = color_(palette);
    if (isDown()) paintHomePress(painter, QRectF(rect()), 8, palette);
    qreal x = 6;
    if (!icon_.isEmpty()) {
      // The icon stays in ink whatever role the button was given; color_ reaches only the label.
      drawIcon(painter, QRectF(x, (height() - 18) / 2.0, 18, 18), icon_, palette.ink);
      x += 22;
    }
    painter.setFont(font_);
    painter.setPen(color);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  }

private:
  QString icon_;
  ColorRole color_;
  QFont font_;
};

// The desktop form of "the keyboard closes on drag": the focused control (the composer) lets go.
void releaseKeyboardFocus(QWidget* within) {
  // The window is asked for its focus widget because the focused control need not be inside
  // `within`. With nothing focused this does nothing.
  if (QWidget* focused = within->window()->focusWidget()) focused->clearFocus();
}

// The column has a stretch at each end, so the content sits in the middle of a tall page; on a low
// one the stretches shrink to nothing and the page scrolls.
QWidget* makeFirstRunPage(std::function<void()> onConnect, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setObjectName(QStringLiteral("home-first-run"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  // Starts without a parent; setWidget below hands it to the scroll area, which owns it from then
  // on.
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(0);
  column->addStretch(1);
  column->addWidget(new MascotOrb(MascotState::idle, 105, content), 0, Qt::AlignHCenter);
  column->addSpacing(20);
  auto* heading = new PaletteText(QStringLiteral("Hey, I'm Vemba."),
                                  {dmSans(22, 600), role(&AppPalette::ink), 1.2, 0, Qt::AlignHCenter}, content);
  setAccessibleRole(heading, QAccessible::Heading, heading->text());
  column->addWidget(heading);
  column->addSpacing(10);
  const PaletteText::Style body{dmSans(13), role(&AppPalette::muted), 1.6, 0, Qt::AlignHCenter};
  auto* first = new PaletteText(QStringLiteral("Talk to me whenever you want something done — a table, a plan, a message to "
                                               "someone. I'll learn what you like, find the right options and get it done."),
                                body, content);
  auto* second = new PaletteText(QStringLiteral("To get started, connect your apps. This lets me read your mail and calendar "
                                                "and act for you — always asking first before anything is sent."),
                                 body, content);
  for (PaletteText* text : {first, second}) text->setMaximumWidth(340);
  column->addWidget(first, 0, Qt::AlignHCenter);
  column->addSpacing(10);
  column->addWidget(second, 0, Qt::AlignHCenter);
  column->addSpacing(22);
  PillOptions options;
  options.icon = QStringLiteral("bolt");
  options.expand = false;
  auto* connect = new InkPill(QStringLiteral("Connect your apps"), std::move(onConnect), options, content);
  connect->setObjectName(QStringLiteral("home-connect-apps"));
  column->addWidget(connect, 0, Qt::AlignHCenter);
  column->addStretch(1);
  scroll->setWidget(content);
  // Sent when the bar's slider is taken hold of, so scrolling with the wheel leaves the focus
  // where it is.
  QObject::connect(scroll->verticalScrollBar(), &QAbstractSlider::sliderPressed, scroll,
                   [scroll] { releaseKeyboardFocus(scroll); });
  return scroll;
}

}  // namespace

HomeRoutinesRow::HomeRoutinesRow(Container& container, QWidget* parent)
    : QWidget(parent), watcher_(this, [this] { rebuild(); }, &container) {
  setObjectName(QStringLiteral("home-routines"));
  setFixedHeight(32);
  auto* across = new QHBoxLayout(this);
  across->setContentsMargins(14, 0, 14, 0);
  across->setSpacing(0);
  auto* repeat = new ForYouGlyph(QStringLiteral("repeat_rounded"), 18, role(&AppPalette::ink), this);
  repeat->setObjectName(QStringLiteral("home-routines-icon"));
  // Together with the 14 px margin this puts the icon 20 px from the row's edge.
  across->addSpacing(6);
  across->addWidget(repeat, 0, Qt::AlignVCenter);
  across->addSpacing(8);
  auto* title = new PaletteText(QStringLiteral("Routines"), {dmSans(16, 500), role(&AppPalette::ink), 0, 1}, this);
  title->setObjectName(QStringLiteral("home-routines-title"));
  across->addWidget(title, 0, Qt::AlignVCenter);
  across->addSpacing(8);
  // The count's place: its label is made once there is a count to show.
  across->addStretch(1);
  across->addSpacing(12);
  auto* add = new CompactButton(QStringLiteral("add"), QStringLiteral("New Routine"), role(&AppPalette::ink), this);
  add->setObjectName(QStringLiteral("home-routines-new"));
  // The opener is read at the click, not watched, so the row is not rebuilt on its account.
  connect(add, &QAbstractButton::clicked, this, [this] { watcher_.read(newRoutineSheetProvider)(this); });
  auto* all = new CompactButton(QString(), QStringLiteral("See All"), role(&AppPalette::muted), this);
  all->setObjectName(QStringLiteral("home-routines-see-all"));
  connect(all, &QAbstractButton::clicked, this, &HomeRoutinesRow::allRequested);
  across->addWidget(add, 0, Qt::AlignVCenter);
  across->addSpacing(4);
  across->addWidget(all, 0, Qt::AlignVCenter);
  // Comes last because rebuild inserts into the layout and finds the New Routine button by its
  // object name.
  watcher_.rebuildNow();
}

// isVisible is also false while an ancestor is hidden, so this is empty whenever the row itself is
// not on screen, even with a known count.
QString HomeRoutinesRow::countText() const { return count_ && count_->isVisible() ? count_->text() : QString(); }

// Runs on each change of the routines. Until a first count is known no label exists; after that
// the same label is kept and only hidden or given new text. A known count of 0 still reads "0
// active".
void HomeRoutinesRow::rebuild() {
  const std::optional<int> active = activeRoutines(watcher_.watch(homeRoutinesProvider));
  if (active && !count_) {
    count_ = new PaletteText(QString(), {dmSans(13), role(&AppPalette::muted), 0, 1}, this);
    count_->setObjectName(QStringLiteral("home-routines-count"));
    // The items ahead are 0 spacing, 1 icon, 2 spacing, 3 title and 4 spacing, so index 5 lands
    // just before the stretch. An item added or removed ahead of it means changing kCountAt.
    static_cast<QHBoxLayout*>(layout())->insertWidget(kCountAt, count_, 0, Qt::AlignVCenter);
    // Read in the row's order: after the title, before the buttons.
    if (auto* add = findChild<QWidget*>(QStringLiteral("home-routines-new"), Qt::FindDirectChildrenOnly))
      count_->stackUnder(add);
  }
  if (!count_) return;
  count_->setVisible(active.has_value());
  if (active) count_->setText(QString::number(*active) + QStringLiteral(" active"));
}

HomeIdleView::HomeIdleView(Container& container, Router* router, std::function<void()> onConnect,
                           OnSuggestion onSuggestion, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("home-idle"));
  pages_ = new QStackedLayout(this);
  idle_ = new QWidget(this);
  auto* column = new QVBoxLayout(idle_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* routines = new HomeRoutinesRow(container, idle_);
  // Held weakly, so a click after the router is gone does nothing.
  connect(routines, &HomeRoutinesRow::allRequested, this, [router = QPointer<Router>(router)] {
    if (router) fireAndLog(router->push(QStringLiteral("/routines")), QStringLiteral("routines"));
  });
  column->addWidget(routines);
  auto* scrollBox = new QWidget(idle_);
  scrollBox->setObjectName(QStringLiteral("home-scroll"));
  auto* inner = new QVBoxLayout(scrollBox);
  inner->setContentsMargins(0, 0, 0, 0);
  // Made in its box: moved there once built, the section and its cards would be polished again.
  forYou_ = new HomeForYouSection(container, router, scrollBox);
  forYou_->setObjectName(QStringLiteral("home-for-you"));
  inner->addWidget(forYou_);
  column->addWidget(scrollBox, 1);
  connect(forYou_, &HomeForYouSection::dragStarted, this, [this] { releaseKeyboardFocus(this); });
  // The builder captures the constructor's arguments by reference and sets suggestions_, so it has
  // to run before this constructor returns. It moves onSuggestion out, so it can serve only one
  // call.
  column->addWidget(new MeetingInvitesRefresher(
      [&](QWidget* within) { return suggestions_ = new HomeSuggestions(container, router, std::move(onSuggestion), within); },
      idle_));
  // Kept because the welcome page that needs it may be made much later, or not at all.
  onConnect_ = std::move(onConnect);
  pages_->addWidget(idle_);
}

// Can be called repeatedly: the welcome page is made on the first true and then kept, so later
// calls only switch pages.
void HomeIdleView::setFirstRun(bool firstRun) {
  firstRun_ = firstRun;
  // Most starts never show the first-run page, and its mascot starts drawing its pictures as it is made.
  if (firstRun && !firstRunPage_) {
    firstRunPage_ = makeFirstRunPage(onConnect_, this);
    pages_->addWidget(firstRunPage_);
  }
  pages_->setCurrentWidget(firstRun ? firstRunPage_ : idle_);
}

// idle_ is made in the initialiser list with this widget as parent, then put in the stack before
// rebuildNow, since rebuild ends by choosing a page from that stack.
HomeLiveTask::HomeLiveTask(Container& container, const std::function<QWidget*(QWidget* parent)>& makeIdle,
                           QWidget* parent)
    : QWidget(parent), watcher_(this, [this] { rebuild(); }, &container), idle_(makeIdle(this)) {
  pages_ = new QStackedLayout(this);
  pages_->addWidget(idle_);
  watcher_.rebuildNow();
}

// The card is tied to the running chat's id. A list that changes while the id stays the same keeps
// the card; going from chat A to chat B drops A's card and shows the idle view until B's card
// reports itself shown.
void HomeLiveTask::rebuild() {
  const AsyncValue<QList<Conversation>> list = watcher_.watch(conversationsProvider);
  const std::optional<Conversation> running =
      runningChatOf(list.hasValue() ? std::optional<QList<Conversation>>(*list.value()) : std::nullopt);
  const std::optional<QString> id = running ? std::optional<QString>(running->id) : std::nullopt;
  // The id is stored even when the factory gives no card, so the factory is asked once per change
  // of id, not at each list update.
  if (id != running_) {
    running_ = id;
    if (card_) {
      // Taken out of the stack at once, because deleteLater leaves the widget alive until the
      // event loop runs.
      pages_->removeWidget(card_);
      card_->deleteLater();
    }
    cardShown_ = false;
    // The card may keep this callback and call it at any time, so it must not rely on this widget
    // still being there.
    QPointer<HomeLiveTask> self(this);
    auto shown = [self](bool on) {
      // A repeated report is dropped, so the page is switched only when the state really changes.
      if (!self || self->cardShown_ == on) return;
      self->cardShown_ = on;
      self->pages_->setCurrentWidget(on && self->card_ ? self->card_.data() : self->idle_);
    };
    card_ = id ? watcher_.read(homeLiveCardProvider)(watcher_.container(), *id, shown, this) : nullptr;
    if (card_) pages_->addWidget(card_);
  }
  // Settles the page after any change above. A card that reported itself shown while being made
  // could not be brought forward then, as it was not yet in the stack; cardShown_ kept the report
  // for this line.
  pages_->setCurrentWidget(card_ && cardShown_ ? card_.data() : idle_);
}

}  // namespace vemba
#include "moc_home_idle_view.cpp"
