/*
 * Shows the For You cards on home as a stack under a title, a counter and a link to the full deck.
 * Provider changes arrive in rebuild, which compares them with the values it kept and gives the
 * stack new cards only when something differs. Taps and actions on a card come back through tap
 * and act, with busy_ allowing one action at a time. The position and the user's touch are kept in
 * homeDeckPlaceProvider, outside this widget. The seen reporter is told of the front card only
 * while the section is visible and home is in front.
 */
#include "features/home/presentation/home_foryou_section.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <utility>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/router.h"
#include "core/ui/accessibility.h"
#include "core/widgets/run_for.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/widget_paint.h"
#include "features/foryou/data/send_watch.h"
#include "features/foryou/domain/foryou_deck.h"
#include "features/foryou/presentation/actions/foryou_actions.h"
#include "features/foryou/presentation/card_seen_reporter.h"
#include "features/foryou/presentation/cards/foryou_channel_card.h"
#include "features/foryou/presentation/cards/home_foryou_card.h"
#include "features/foryou/presentation/foryou_lead_cards.h"
#include "features/foryou/presentation/foryou_mail.h"
#include "features/foryou/presentation/foryou_notifier.h"
#include "features/foryou/presentation/foryou_screen.h"
#include "features/foryou/presentation/home/home_foryou_stack.h"
#include "features/foryou/presentation/widgets/foryou_card_parts.h"
#include "features/home/presentation/home_press.h"
#include "features/home/presentation/home_providers.h"

namespace vemba {

namespace {

// "See all": a small muted link with a rounded press.
class SeeAllLink : public QPushButton {
public:
  explicit SeeAllLink(QWidget* parent) : QPushButton(QStringLiteral("See all"), parent) {
    setObjectName(QStringLiteral("home-for-you-see-all"));
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setFont(dmSans(11, 500));
    setProperty("focusRingRadius", 8.0);
    setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 4px 6px; background: transparent; }"));
  }

protected:
  // The base class is not called, so the press and the label are drawn here and the style sheet's
  // padding counts only towards the size.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = AppPalette::of(this);
    if (isDown()) paintHomePress(painter, QRectF(rect()), 8, palette);
    painter.setFont(font());
    painter.setPen(palette.muted);
    painter.drawText(rect(), Qt::AlignCenter, text());
  }
};

}  // namespace

HomeForYouSection::HomeForYouSection(Container& container, Router* router, QWidget* parent)
    : QWidget(parent), watcher_(this, [this] { rebuild(); }, &container), router_(router) {
  setObjectName(QStringLiteral("home-for-you"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, kTopInset, 0, kBottomInset);
  outer->setSpacing(0);
  // Below kMinSpace the column keeps that height and scrolls instead of squeezing the cards.
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("home-for-you-scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->viewport()->setAutoFillBackground(false);
  // Made in the viewport, where setWidget would move it (and style it again).
  column_ = new QWidget(scroll_->viewport());
  column_->setObjectName(QStringLiteral("home-for-you-column"));
  column_->setAutoFillBackground(false);
  column_->setMinimumHeight(kMinSpace);
  auto* column = new QVBoxLayout(column_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  // This stretch and its twin after the stack share the spare height, which centres the header and
  // the stack vertically.
  column->addStretch(1);
  header_ = new QWidget(column_);
  auto* across = new QHBoxLayout(header_);
  across->setContentsMargins(20, 0, 20, 0);
  across->setSpacing(0);
  // The app's own face holds every letter of this title: no fallback faces to look up for it (the first
  // text of its weight on home, that lookup was a fontconfig sort of every face on the system).
  QFont titleFont = dmSans(20, 600, -0.4);
  titleFont.setStyleStrategy(QFont::NoFontMerging);
  auto* title = new PaletteText(QStringLiteral("For You"), {titleFont, role(&AppPalette::ink), 1.0, 1}, header_);
  setAccessibleRole(title, QAccessible::Heading, QStringLiteral("For You"));
  counter_ = new PaletteText(QString(), {dmSans(10), role(&AppPalette::muted), 0, 1}, header_);
  counter_->setObjectName(QStringLiteral("home-for-you-counter"));
  seeAll_ = new SeeAllLink(header_);
  connect(seeAll_, &QAbstractButton::clicked, this, [this] {
    // An empty stack has no front card, and without this check the deck would be opened for a
    // default-made one.
    if (stack_->count() == 0) return;
    openDeck(cards_.value(stack_->currentIndex()));
  });
  across->addWidget(title, 1, Qt::AlignVCenter);
  across->addWidget(counter_, 0, Qt::AlignVCenter);
  across->addSpacing(12);
  across->addWidget(seeAll_, 0, Qt::AlignVCenter);
  column->addWidget(header_);
  stack_ = new HomeForYouStack(column_);
  stack_->setObjectName(QStringLiteral("home-for-you-pager"));
  stack_->setTurnInterval(container.read(homeForYouTurnProvider));
  column->addWidget(stack_);
  column->addStretch(1);
  scroll_->setWidget(column_);
  outer->addWidget(scroll_);
  // Dragging the scroll view releases the keyboard focus, as dragging the stack does.
  connect(scroll_->verticalScrollBar(), &QAbstractSlider::sliderPressed, this, &HomeForYouSection::dragStarted);
  connect(stack_, &HomeForYouStack::dragStarted, this, &HomeForYouSection::dragStarted);
  connect(stack_, &HomeForYouStack::pageChanged, this, &HomeForYouSection::pageChanged);
  connect(stack_, &HomeForYouStack::touchedByUser, this, &HomeForYouSection::touch);
  // A page pushed over home leaves it in place underneath: the router says when home is in front.
  if (router_) connect(router_, &Router::locationChanged, this, [this] { followRoute(); });
  // Must come last: rebuild uses the stack and the counter made above.
  watcher_.rebuildNow();
}

HomeForYouSection::~HomeForYouSection() {
  // Uses the member rather than seen(), which would fetch a reporter only to clear it.
  if (seen_) seen_->showing(std::nullopt, this);
}

CardSeenReporter* HomeForYouSection::seen() {
  // Read once, when a card first shows.
  if (!seen_) seen_ = watcher_.read(cardSeenReporterProvider);
  return seen_.get();
}

QString HomeForYouSection::counterText() const { return counter_->text(); }

// Half the window's height, at most 440, plus the peek: a 720 high window gives 360 plus the peek,
// a 1000 high one 440 plus the peek.
int HomeForYouSection::stackHeight() const {
  const QWidget* top = window();
  const int h = top ? top->height() : 880;
  return std::clamp(h / 2, 0, 440) + kHomeStackPeek;
}

QSize HomeForYouSection::sizeHint() const {
  // The 10 is the column layout's spacing between header and stack. resizeEvent subtracts the same
  // number, so the three have to change together.
  return {400, kTopInset + header_->sizeHint().height() + 10 + stackHeight() + kBottomInset};
}

// Lets the parent shrink the section freely; the scroll area then takes up what doesn't fit.
QSize HomeForYouSection::minimumSizeHint() const { return {0, 0}; }

void HomeForYouSection::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The column is the space inside the insets, or kMinSpace when that is less (then it scrolls).
  const int column = std::max(kMinSpace, height() - kTopInset - kBottomInset);
  // The stack gets its wished height or what the header leaves, whichever is less. With a 400 high
  // column and a 30 high header, at most 360 is left.
  stack_->setFixedHeight(std::min(stackHeight(), std::max(0, column - header_->sizeHint().height() - 10)));
}

void HomeForYouSection::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  followRoute();
}

void HomeForYouSection::followRoute() {
  const QWidget* page = router_ ? router_->currentPage() : nullptr;
  // Home is in front when the router's current page is this section or holds it. Without a router
  // it counts as in front at all times.
  onScreen_ = !router_ || (page && (page == this || page->isAncestorOf(this)));
  keepTurning();
  reportSeen();
}

// Combines onScreen_ and busy_, so it has to be called after either of them changes.
void HomeForYouSection::keepTurning() {
  // The deck holds still while one of its cards' actions runs.
  stack_->setTurnInterval(onScreen_ && !busy_ ? watcher_.read(homeForYouTurnProvider) : std::nullopt);
}

void HomeForYouSection::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Withdraws the report while hidden; showEvent makes it again through followRoute.
  if (seen_) seen_->showing(std::nullopt, this);
}

void HomeForYouSection::rebuild() {
  const std::optional<QList<ForYouCard>> shown = watcher_.watch(forYouCardsProvider);
  const QStringList sending = watcher_.watch(cardSendsProvider).keys();
  const bool opensMail = bool(watcher_.watch(forYouMailOpenerProvider));
  const QList<ForYouCard> next = shown.value_or(QList<ForYouCard>());
  // A meeting that starts or ends while shown is built again with its new status and actions.
  const QDateTime now = watcher_.watch(forYouClockProvider);
  QStringList looks;
  for (const ForYouCard& c : next) looks.append(MeetingCard::lookAt(c, now));
  // Comparing the looks instead of the time itself keeps a clock change that alters no meeting
  // from building the card widgets again.
  const bool changed = next != cards_ || !placed_ || opensMail != opensMail_ || sending != sending_ || looks != looks_;
  looks_ = looks;
  cards_ = next;
  opensMail_ = opensMail;
  sending_ = sending;
  // An empty deck hides the whole section. Showing it can reach reportSeen through showEvent
  // before the stack has its new cards, so cards_ must be assigned first, and reportSeen clamps
  // the index.
  setVisible(!cards_.isEmpty());
  if (changed) {
    if (!placed_) {
      placed_ = true;
      // The stored place is applied on the first rebuild only; after that the stack keeps its own
      // position and remember writes it back.
      const HomeDeckPlace place = watcher_.read(homeDeckPlaceProvider);
      QStringList ids;
      // As const: cards_ shares its cards with the entry, and a non-const walk would copy them all.
      for (const ForYouCard& c : std::as_const(cards_)) ids.append(c.id);
      setStackCards();
      // The jump comes after setStackCards, because the stack needs its cards before it can go to
      // one of them.
      if (!cards_.isEmpty()) stack_->jumpTo(place.indexIn(ids));
      if (place.touched) stack_->touch();
    } else {
      setStackCards();
    }
  }
  const int count = int(cards_.size());
  // Counts from one: index 0 of 5 cards reads "1 / 5", and an empty deck "0 / 0". The test of
  // count also keeps clamp from getting an upper bound below its lower one.
  const int front = count ? std::clamp(stack_->currentIndex(), 0, count - 1) + 1 : 0;
  counter_->setText(QString::number(front) + QStringLiteral(" / ") + QString::number(count));
  counter_->setAccessibleName(QStringLiteral("Card ") + QString::number(front) + QStringLiteral(" of ") +
                              QString::number(count));
  reportSeen();
}

QWidget* HomeForYouSection::buildCard(int index, QWidget* parent) {
  // An index outside the deck yields an empty widget, so the caller gets a widget in either case.
  if (index < 0 || index >= cards_.size()) return new QWidget(parent);
  // A copy, which the handlers below capture by value: rebuild may replace cards_ while this
  // widget is still connected.
  const ForYouCard card = cards_.at(index);
  auto* box = new QWidget(parent);
  auto* inset = new QVBoxLayout(box);
  inset->setContentsMargins(20, 0, 20, 0);
  // Fixed when the card is built, which is why act sets the stack's cards again whenever busy_
  // changes.
  const bool busy = busy_.has_value();
  if (isForYouConnectCard(card)) {
    auto* view = new ForYouChannelCard(card, busy, true, box);
    view->setObjectName(HomeForYouCard::cardKey(card.id));
    setAccessibleRole(view, QAccessible::ListItem, card.title);
    connect(view, &ForYouChannelCard::tapped, this, [this, card] { tap(card); });
    connect(view, &ForYouChannelCard::action, this, [this, card](const ForYouAction& a) { act(card, a); });
    connect(view, &ForYouChannelCard::dismissed, this,
            [this, card] { fireAndLog(dismissForYouCard(this, card), QStringLiteral("home dismiss")); });
    inset->addWidget(view);
  } else {
    // Reading is enough here: rebuild watches this provider and sets the cards again when the set
    // of sending ids changes.
    const QMap<QString, PendingSend> sends = watcher_.read(cardSendsProvider);
    std::optional<PendingSend> sending;
    if (sends.contains(card.id)) sending = sends.value(card.id);
    const ForYouMailRows mail(watcher_.read(forYouMailOpenerProvider));
    auto* view = new HomeForYouCard(card, sending, watcher_.read(forYouClockProvider), busy, mail.opens(), box);
    view->setObjectName(HomeForYouCard::cardKey(card.id));
    mail.follow(view, this);
    connect(view, &HomeForYouCard::track, this, [this, card](const ForYouRowTrack& track) {
      fireAndLog(showForYouTrackSheet(this, card, track), QStringLiteral("home track"));
    });
    connect(view, &HomeForYouCard::tapped, this, [this, card] { tap(card); });
    connect(view, &HomeForYouCard::action, this, [this, card](const ForYouAction& a) { act(card, a); });
    connect(view, &HomeForYouCard::closed, this,
            [this, card] { fireAndLog(dismissForYouCard(this, card), QStringLiteral("home dismiss")); });
    inset->addWidget(view);
  }
  box->setObjectName(QStringLiteral("home-foryou-stack-") + card.id);
  return box;
}

void HomeForYouSection::setStackCards() {
  // The stack receives a count and a builder instead of widgets. The builder looks cards up in
  // cards_ by index, so this has to run after cards_ is assigned.
  stack_->setCards(int(cards_.size()), [this](int i, QWidget* parent) { return buildCard(i, parent); });
}

void HomeForYouSection::reportSeen() {
  // On screen: shown, and no page over home.
  const bool active = isVisible() && onScreen_;
  const int count = int(cards_.size());
  if (!active || count == 0) {
    // If no card has been reported yet there is nothing to withdraw, and the reporter stays
    // unfetched.
    if (seen_) seen_->showing(std::nullopt, this);
    return;
  }
  const ForYouCard& front = cards_.at(std::clamp(stack_->currentIndex(), 0, count - 1));
  seen()->showing(front.id, this, front.hidesWhenRead);
}

void HomeForYouSection::pageChanged(int index) {
  if (index >= 0 && index < cards_.size()) remember(cards_.at(index).id, index, std::nullopt);
  // Runs rebuild for the counter and the seen report. A page turn alone changes none of the
  // compared values, so the card widgets stay.
  watcher_.rebuildNow();
}

void HomeForYouSection::touch() {
  seen()->touched(this);
  remember(std::nullopt, std::nullopt, true);
}

void HomeForYouSection::tap(const ForYouCard& card) {
  // A tap tries three things in order: the lead card's own opening, the action named by the
  // layout, then the deck. A layout that names an action the card lacks also ends at the deck.
  if (openForYouLeadCard(this, card)) return;
  if (card.layout.tap)
    for (const ForYouAction& action : card.actions)
      if (action.id == *card.layout.tap) return act(card, action);
  openDeck(card);
}

void HomeForYouSection::act(const ForYouCard& card, const ForYouAction& action) {
  // One action at a time for the whole section: a second one, even on another card, is dropped
  // rather than queued.
  if (busy_) return;
  // Set before the two calls below, since keepTurning and buildCard both read it.
  busy_ = action.id;
  keepTurning();
  setStackCards();
  runFor(
      this, runForYouAction(this, card, action),
      [this](bool) {
        // Reached whether the action gave true or false. busy_ is cleared first so that the cards
        // are built without the busy state.
        busy_.reset();
        keepTurning();
        watcher_.rebuildNow();
        // Needed beside the rebuild, because busy_ is not among the values rebuild compares.
        setStackCards();
      },
      [this](std::exception_ptr) {
        // A failed action must also release busy_, or the section would ignore later actions and
        // the stack would stay still.
        busy_.reset();
        keepTurning();
        setStackCards();
      });
}

void HomeForYouSection::openDeck(const ForYouCard& card) {
  stack_->touch();
  // Recorded before the route changes, and also when there is no router to go anywhere.
  remember(std::nullopt, std::nullopt, true);
  if (router_) router_->go(AppRoutes::feedCard(card.id));
}

// An argument of none leaves that field as stored: pageChanged writes the id and index and keeps
// touched, while touch and openDeck write touched alone.
void HomeForYouSection::remember(std::optional<QString> cardId, std::optional<int> index, std::optional<bool> touched) {
  auto place = watcher_.read(homeDeckPlaceProvider.notifier());
  HomeDeckPlace next = place->state();
  if (cardId) next.cardId = cardId;
  if (index) next.index = *index;
  if (touched) next.touched = *touched;
  // The changes are gathered in a copy and stored in one go, so no half-updated place is ever set.
  place->setState(next);
}

}  // namespace vemba
#include "moc_home_foryou_section.cpp"
