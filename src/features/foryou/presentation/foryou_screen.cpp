/*
 * Shows the For You cards one to a page, with header arrows, a counter, and loading, error and
 * empty views, plus a sheet for a single tracked row. ForYouScreen::rebuild() reads the watched
 * providers, copies the visible cards into cards_ and hands the pager one key per card; the pager
 * asks buildPage() for a widget when a page first comes into view. The current page number lives
 * in forYouIndexProvider, and arrows, keys and wheel change it through go(). Actions on a card or
 * in the sheet run one at a time and draw their busy state by building the widgets again.
 * Coroutines check a QPointer after each wait before touching the widget.
 */
#include "features/foryou/presentation/foryou_screen.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "core/analytics/analytics_provider.h"
#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/navigation/page_refresh.h"
#include "core/ui/animation_controller.h"
#include "core/ui/modal_route.h"
#include "core/widgets/go_back.h"
#include "core/widgets/error_view.h"
#include "core/widgets/loading_view.h"
#include "core/widgets/mascot_orb.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/page_header.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/quiet_note.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/foryou/data/send_watch.h"
#include "features/foryou/presentation/actions/foryou_actions.h"
#include "features/foryou/presentation/card_seen_reporter.h"
#include "features/foryou/presentation/cards/foryou_card_view.h"
#include "features/foryou/presentation/cards/foryou_channel_card.h"
#include "features/foryou/presentation/foryou_notifier.h"
#include "features/foryou/presentation/widgets/foryou_action_buttons.h"
#include "features/foryou/presentation/widgets/foryou_card_parts.h"
#include "features/foryou/presentation/widgets/foryou_tracker_view.h"
#include "features/foryou/presentation/foryou_mail.h"

namespace vemba {

namespace {

const QString kHandled = QStringLiteral("That's already been handled.");

// A 36 × 36 arrow of the header.
class HeaderArrow : public QAbstractButton {
public:
  HeaderArrow(QString icon, const QString& label, const QString& key, QWidget* parent)
      : QAbstractButton(parent), icon_(std::move(icon)) {
    setObjectName(key);
    setAccessibleName(label);
    setToolTip(label);
    setFixedSize(36, 36);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Half of the 36 px side, so the focus ring is a circle.
    setProperty("focusRingRadius", 18);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const AppPalette& palette = AppPalette::of(this);
    QColor ink = isEnabled() ? palette.ink : palette.muted;
    if (!isEnabled()) ink.setAlphaF(0.5);
    // 20 px of icon with 8 px on each side fills the 36 px button, which keeps the arrow centred.
    drawIcon(p, QRectF(8, 8, 20, 20), icon_, ink);
  }

private:
  QString icon_;
};

// The hairline under the header.
class HeaderRule : public QWidget {
public:
  explicit HeaderRule(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), AppPalette::of(this).hairline); }
};

}  // namespace

// ---- pager ----

ForYouPager::ForYouPager(QWidget* parent) : QWidget(parent), motion_(new AnimationController(Duration(280), this)) {
  setObjectName(QStringLiteral("foryou-pager"));
  motion_->setCurve(Curves::easeOutCubic);
  connect(motion_, &AnimationController::valueChanged, this, [this](qreal) {
    // position_ is a fractional page number: a turn from page 1 to page 3 stands at 2.0 when the
    // curved progress is 0.5.
    position_ = from_ + (to_ - from_) * motion_->curved();
    place();
  });
  connect(motion_, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
    // Rounded because the interpolated position may end a hair under the target, and a plain cast
    // would turn 1.9999 into 1.
    if (status == AnimationController::Status::completed) emit settled(int(std::round(position_)));
  });
}

// Pages whose key is still listed keep their widget, with its scroll position; the others are
// dropped, and new keys get a widget later in place(). A key must therefore change whenever its
// page has to be built again, and two cards must not share one, since they would share the widget
// too.
void ForYouPager::setPages(QStringList keys, std::function<QWidget*(int)> build) {
  for (auto it = pages_.begin(); it != pages_.end();) {
    if (!keys.contains(it.key())) {
      // The page may be the very one whose signal led here, by way of act() and rebuild(), so it
      // has to live until that signal has returned.
      if (it.value()) it.value()->deleteLater();
      it = pages_.erase(it);
    } else {
      ++it;
    }
  }
  keys_ = std::move(keys);
  build_ = std::move(build);
  // A shorter list can leave the position past the end: at 4.0 with three pages left it becomes
  // 2.0. With no pages it is 0.
  position_ = std::clamp(position_, qreal(0), qreal(std::max(0, count() - 1)));
  place();
}

// Moves without animation and without emitting settled, so the caller sets the index and reports
// the card itself. Motion is stopped first, or its next step would overwrite the new position.
void ForYouPager::jumpTo(int index) {
  motion_->stop();
  position_ = std::clamp(index, 0, std::max(0, count() - 1));
  place();
}

void ForYouPager::animateTo(int index) {
  index = std::clamp(index, 0, std::max(0, count() - 1));
  // With reduced motion no animation completes, so settled is emitted here to give listeners the
  // same ending.
  if (Motion::reduceMotion()) {
    jumpTo(index);
    emit settled(index);
    return;
  }
  // Starts from where the pages stand now, which may be between two pages when a turn is
  // interrupted. Both ends are set before the controller is touched, because its valueChanged
  // handler computes the position from them.
  from_ = position_;
  to_ = index;
  motion_->stop();
  motion_->setValue(0);
  motion_->forward();
}

// Shows the pages the position touches and hides the rest. At 1.5 that is pages 1 and 2; at
// exactly 2.0 floor and ceil agree and page 2 stands alone. Hidden pages are kept, so turning back
// does not build them again.
void ForYouPager::place() {
  const int h = height();
  const int first = int(std::floor(position_));
  const int last = int(std::ceil(position_));
  for (int i = 0; i < count(); ++i) {
    const QString key = keys_[i];
    QWidget* page = pages_.value(key);
    const bool near = i >= first && i <= last;
    if (!near) {
      if (page) page->hide();
      continue;
    }
    if (!page && build_) {
      // Built on first need, so a long deck costs no more widgets than the pages visited. The
      // builder returns a widget without a parent, and the pager takes it over here.
      page = build_(i);
      page->setParent(this);
      pages_.insert(key, page);
    }
    // With a height of 600 and position 1.25, page 1 sits at -150 and page 2 at 450, so the two
    // meet without a gap.
    page->setGeometry(0, int(std::round((i - position_) * h)), width(), h);
    page->show();
  }
}

void ForYouPager::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

// ---- screen ----

ForYouScreen::ForYouScreen(const ScreenContext& context, QWidget* parent)
    : QWidget(parent),
      container_(context.container()),
      watcher_(this, [this] { rebuild(); }, &context.container()),
      card_(context.route.query(QStringLiteral("card"))),
      at_(context.route.query(QStringLiteral("at"))) {
  setObjectName(QStringLiteral("foryou-screen"));
  seen_ = container_.read(cardSeenReporterProvider);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 12, 0, 0);
  column->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(16, 0, 12, 8);
  header->setSpacing(4);
  PageHeader::Options options;
  options.titleSize = 18;
  header->addWidget(new PageHeader(PageHeaderVariant::back, QStringLiteral("For You"), options, this), 1);
  counter_ = new PaletteText(QString(), {dmSans(11), role(&AppPalette::muted), 0, 1, Qt::AlignCenter}, this);
  counter_->setObjectName(QStringLiteral("foryou-counter"));
  counter_->setMinimumWidth(48);
  header->addWidget(counter_, 0, Qt::AlignVCenter);
  prev_ = new HeaderArrow(QStringLiteral("arrow_upward"), QStringLiteral("Previous card"), QStringLiteral("foryou-prev"), this);
  next_ = new HeaderArrow(QStringLiteral("arrow_downward"), QStringLiteral("Next card"), QStringLiteral("foryou-next"), this);
  connect(prev_, &QAbstractButton::clicked, this, [this] { go(index() - 1); });
  connect(next_, &QAbstractButton::clicked, this, [this] { go(index() + 1); });
  header->addWidget(prev_);
  header->addWidget(next_);
  column->addLayout(header);
  auto* rule = new HeaderRule(this);
  column->addWidget(rule);

  auto* bodyBox = new QWidget(this);
  body_ = new QStackedLayout(bodyBox);
  loading_ = new LoadingView(bodyBox);
  body_->addWidget(loading_);
  pager_ = new ForYouPager(bodyBox);
  connect(pager_, &ForYouPager::settled, this, [this](int i) {
    // go() has already stored its target; storing the page the pager landed on keeps the shared
    // index in step with what is visible.
    setIndex(i);
    reportSeen();
  });
  body_->addWidget(pager_);

  empty_ = new QWidget(bodyBox);
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setContentsMargins(20, 0, 20, 0);
  emptyColumn->addStretch(1);
  emptyColumn->addWidget(new MascotOrb(MascotState::done, 96, empty_), 0, Qt::AlignHCenter);
  emptyColumn->addSpacing(20);
  TextStyle display = displayStyle(QColor(), 22);
  emptyColumn->addWidget(new PaletteText(QStringLiteral("Nothing needs you right now."),
                                         {display.font(), role(&AppPalette::ink), 1.25, 0, Qt::AlignHCenter}, empty_));
  emptyColumn->addSpacing(8);
  emptyNote_ = new QuietNote(QString(), Qt::AlignHCenter, empty_);
  emptyColumn->addWidget(emptyNote_);
  emptyColumn->addStretch(2);
  body_->addWidget(empty_);
  // Refreshing the empty page asks the server for a newly made deck instead of fetching the
  // present one again.
  PageRefresh::set(empty_, [this] { fireAndLog(regenerate(), QStringLiteral("[foryou] regenerate")); });
  column->addWidget(bodyBox, 1);

  // The keys turn pages wherever the focus is on this page (a card's own scrolling gives way to them);
  // a page covered by another one is hidden, and a hidden page's shortcuts do not fire.
  for (const QKeySequence& key : {QKeySequence(Qt::Key_Up), QKeySequence(Qt::Key_PageUp)}) {
    auto* shortcut = new QShortcut(key, this, nullptr, nullptr, Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] { go(index() - 1); });
  }
  for (const QKeySequence& key : {QKeySequence(Qt::Key_Down), QKeySequence(Qt::Key_PageDown)}) {
    auto* shortcut = new QShortcut(key, this, nullptr, nullptr, Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] { go(index() + 1); });
  }
  // Leaving or returning to the application changes whether a card counts as being looked at,
  // though nothing on the page itself changes.
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this] { reportSeen(); });

  // The start page: the card asked for when it is on show, else the remembered page.
  if (card_) {
    // cards_ is still empty here, so the list comes straight from the provider. Storing the index
    // before the first rebuild lets the counter and arrows start out on the right card.
    const std::optional<QList<ForYouCard>> cards = container_.read(forYouCardsProvider);
    if (cards) {
      for (int i = 0; i < int(cards->size()); ++i)
        if ((*cards)[i].id == *card_) setIndex(i);
    }
  }
  // The rebuild must come before the jump: until cards_ is filled index() answers 0, and until the
  // pager has its keys it clamps every target to 0.
  watcher_.rebuildNow();
  pager_->jumpTo(index());
  // Asked again even when the card was found above, because a card missing from the present list
  // may appear after a fetch.
  focusLater(card_);
}

ForYouScreen::~ForYouScreen() {
  // Tells the reporter that this screen no longer shows a card, so that none stays marked as on
  // show after the screen is gone.
  if (seen_) seen_->showing(std::nullopt, this);
}

// The stored index is shared and can lie beyond the present cards, so it is clamped on reading: a
// stored 7 with three cards gives 2. The 0 for an empty list is no valid position in cards_; check
// for emptiness before using it as one.
int ForYouScreen::index() const {
  if (cards_.isEmpty()) return 0;
  return std::clamp(container_.read(forYouIndexProvider), 0, int(cards_.size()) - 1);
}

void ForYouScreen::setIndex(int i) { container_.read(forYouIndexProvider.notifier())->setState(i); }

QString ForYouScreen::counterText() const { return counter_->text(); }

void ForYouScreen::locationChanged(const RouteState& state) {
  const std::optional<QString> card = state.query(QStringLiteral("card"));
  const std::optional<QString> at = state.query(QStringLiteral("at"));
  // A changed "at" alone is enough to go on, so a second link to the same card brings the reader
  // back to it after they have paged away.
  if (card == card_ && at == at_) return;
  card_ = card;
  at_ = at;
  focusLater(card_);
}

// Puts the jump off to a later turn of the event loop, so the constructor or route change that
// asked for it finishes first. Without a card id nothing happens.
void ForYouScreen::focusLater(std::optional<QString> cardId) {
  if (!cardId) return;
  QPointer<ForYouScreen> self(this);
  const QString id = *cardId;
  QMetaObject::invokeMethod(
      this, [self, id] { if (self) fireAndLog(self->focus(id), QStringLiteral("[foryou] focus")); }, Qt::QueuedConnection);
}

// Looks in the cards already listed, and fetches the deck once if the card is not there. Only when
// it is still missing does the reader get the message, and the page stays where it was. The id is
// taken by value because it is needed again after the wait.
QCoro::Task<> ForYouScreen::focus(QString cardId) {
  QPointer<ForYouScreen> self(this);
  auto find = [](Container& container, const QString& id) {
    const std::optional<QList<ForYouCard>> cards = container.read(forYouCardsProvider);
    if (!cards) return -1;
    for (int i = 0; i < int(cards->size()); ++i)
      if ((*cards)[i].id == id) return i;
    return -1;
  };
  int found = find(container_, cardId);
  if (found < 0) {
    auto notifier = container_.read(forYouProvider.notifier());
    co_await notifier->refresh();
    // The screen may have been closed during the fetch, and container_ is one of its members.
    if (!self) co_return;
    found = find(container_, cardId);
  }
  if (found < 0) {
    showMessage(this, kHandled);
    co_return;
  }
  setIndex(found);
  // The pager must learn the fetched deck's keys before the jump. With two old pages and the card
  // found at 4, jumpTo() would otherwise clamp to page 1.
  watcher_.rebuildNow();
  pager_->jumpTo(found);
  reportSeen();
}

// Writes the index back when the deck has shrunk: a stored 5 with three cards becomes 2. Unlike
// the clamp in index(), this changes the shared value, so the number does not spring back when the
// deck grows again. cards_ must be up to date before the call.
void ForYouScreen::clampToDeck() {
  const int last = std::max(0, int(cards_.size()) - 1);
  if (container_.read(forYouIndexProvider) > last) {
    setIndex(last);
    pager_->jumpTo(last);
  }
}

// The handlers hold their own copy of the card, so they go on working while cards_ is replaced.
// Values handed to the view here stay as they are until the page's key changes; a new input that
// has to show at once also belongs in the key made in rebuild().
QWidget* ForYouScreen::buildPage(int i) {
  const ForYouCard card = cards_.value(i);
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("foryou-card-") + card.id);
  auto* box = new QVBoxLayout(page);
  box->setContentsMargins(16, 12, 16, 16);
  if (isForYouChannelCard(card)) {
    // Acts on the card as listed; shows its full version when it has one.
    auto* channel = new ForYouChannelCard(card.full ? *card.full : card, acting_.has_value(), false, page);
    connect(channel, &ForYouChannelCard::action, this,
            [this, card](const ForYouAction& action) { fireAndLog(act(card, action), QStringLiteral("[foryou] act")); });
    connect(channel, &ForYouChannelCard::dismissed, this,
            [this, card] { fireAndLog(dismissForYouCard(this, card), QStringLiteral("[foryou] dismiss")); });
    box->addWidget(channel);
    return page;
  }
  const QMap<QString, PendingSend> sends = container_.read(cardSendsProvider);
  const ForYouMailRows mail(container_.read(forYouMailOpenerProvider));
  auto* view = new ForYouCardView(card, container_.read(forYouClockProvider), acting_,
                                  sends.contains(card.id) ? std::optional(sends.value(card.id)) : std::nullopt,
                                  mail.opens(), page);
  mail.follow(view, this);
  connect(view, &ForYouCardView::action, this,
          [this, card](const ForYouAction& action) { fireAndLog(act(card, action), QStringLiteral("[foryou] act")); });
  connect(view, &ForYouCardView::openSource, this, [this](const ForYouSource& source) {
    fireAndLog(openForYouUrl(this, source.url), QStringLiteral("[foryou] source"));
  });
  connect(view, &ForYouCardView::track, this, [this, card](const ForYouRowTrack& track) {
    fireAndLog(showForYouTrackSheet(this, card, track), QStringLiteral("[foryou] track"));
  });
  // Wheel events arrive at the scroll area's viewport, not at the area, and eventFilter() counts
  // on that to find the area as the viewport's parent. Channel cards have returned above and get
  // no filter.
  view->scroll()->viewport()->installEventFilter(this);
  box->addWidget(view);
  return page;
}

void ForYouScreen::rebuild() {
  const AsyncValue<ForYouDeck> deck = watcher_.watch(forYouProvider);
  const std::optional<QList<ForYouCard>> cards = watcher_.watch(forYouCardsProvider);
  const QDateTime now = watcher_.watch(forYouClockProvider);
  // The value is not needed here, since index() reads it clamped; watching it makes the counter
  // and arrows follow each page change.
  watcher_.watch(forYouIndexProvider);
  const QMap<QString, PendingSend> sends = watcher_.watch(cardSendsProvider);
  // Rows with a mail become tappable, or stop being so, when the mail setting changes.
  const QString mailKey = watcher_.watch(forYouMailOpenerProvider) ? QStringLiteral("|m") : QString();
  // A deck that is held goes before an error, so cards stay readable if both are present.
  if (deck.hasValue()) {
    // This is the filtered list, so it can be empty, and the empty page shown, while the deck
    // itself still holds cards.
    cards_ = cards.value_or(QList<ForYouCard>());
    clampToDeck();
    if (cards_.isEmpty()) {
      emptyNote_->setText(deck.value()->refreshing ? QStringLiteral("Vemba is looking for more…")
                                                   : QStringLiteral("I’ll put anything worth a look here. Pull down and I’ll look again."));
      body_->setCurrentWidget(empty_);
    } else {
      // A page is built again when its card or the running action changed.
      QStringList keys;
      for (const ForYouCard& c : cards_) {
        // The number after the id stands for the card's content: a card that compares equal keeps
        // its number, a changed one gets the next. So "a#3" stays "a#3" over any number of
        // rebuilds and becomes, say, "a#7" once its text differs, which makes the pager drop the
        // old page.
        auto it = built_.find(c.id);
        if (it == built_.end() || !(it->first == c)) it = built_.insert(c.id, {c, ++generation_});
        // A card that starts or ends following a send shows its countdown in place of the buttons.
        const QString sending = sends.contains(c.id) ? QStringLiteral("|s") : QString();
        // A meeting that starts or ends while shown is built again with its new status and actions.
        keys.append(c.id + QStringLiteral("#") + QString::number(it->second) + QStringLiteral("|") +
                    acting_.value_or(QString()) + sending + mailKey + QStringLiteral("|") + MeetingCard::lookAt(c, now));
      }
      pager_->setPages(keys, [this](int i) { return buildPage(i); });
      body_->setCurrentWidget(pager_);
    }
  } else if (deck.hasError()) {
    cards_.clear();
    // The view is made for one error, so another error needs another view. Deleting the old one
    // also takes it out of the stacked layout.
    delete error_;
    error_ = new ErrorView(deck.error(), [this] {
      fireAndLog(container_.read(forYouProvider.notifier())->refresh(), QStringLiteral("[foryou] refresh"));
    });
    body_->addWidget(error_);
    body_->setCurrentWidget(error_);
  } else {
    // With no cards, go() does nothing and reportSeen() reports none, so keys and arrows have no
    // effect while loading.
    cards_.clear();
    body_->setCurrentWidget(loading_);
  }
  const int count = int(cards_.size());
  const int i = index();
  // The index counts from 0 and the text from 1: index 0 of three cards reads "1 of 3", with
  // Previous disabled; index 2 reads "3 of 3", with Next disabled.
  counter_->setText(count == 0 ? QString() : QStringLiteral("%1 of %2").arg(i + 1).arg(count));
  counter_->setAccessibleName(count == 0 ? QString() : QStringLiteral("Card %1 of %2").arg(i + 1).arg(count));
  counter_->setVisible(count > 0);
  prev_->setVisible(count >= 2);
  next_->setVisible(count >= 2);
  prev_->setEnabled(i >= 1);
  next_->setEnabled(i < count - 1);
  // The card on show can change without a page turn, for example when the one before it leaves the
  // deck.
  reportSeen();
}

void ForYouScreen::go(int target) {
  if (cards_.isEmpty()) return;
  target = std::clamp(target, 0, int(cards_.size()) - 1);
  // Both tests are needed. During a turn the index already equals the target while the pages are
  // still moving; at rest on the last card, Down clamps to the same page and must not start an
  // empty animation.
  if (target == index() && std::abs(pager_->position() - target) < 1e-6) return;
  // Stored before the animation starts, so quick presses add up: two Downs from page 0 lead to
  // page 2 even if the first turn is still running.
  setIndex(target);
  pager_->animateTo(target);
}

void ForYouScreen::reportSeen() {
  if (!seen_) return;
  // A card counts as seen only while the screen is shown, the application is active and there is a
  // card. The last test also makes the lookup by index() below valid.
  const bool active = shown_ && QGuiApplication::applicationState() == Qt::ApplicationActive && !cards_.isEmpty();
  if (!active) {
    seen_->showing(std::nullopt, this);
    return;
  }
  const ForYouCard& card = cards_[index()];
  seen_->showing(card.id, this, card.hidesWhenRead);
}

// A second action is dropped while one runs, whichever card it belongs to. Card and action are
// taken by value because the rebuild below discards the page that sent them.
QCoro::Task<> ForYouScreen::act(ForYouCard card, ForYouAction action) {
  if (acting_) co_return;
  QPointer<ForYouScreen> self(this);
  acting_ = action.id;
  // acting_ has to be set first, since the pages built by this call take their busy state from it.
  rebuild();
  const bool done = co_await runForYouAction(this, card, action);
  // The result is not needed: changes to the deck arrive through the watched providers.
  Q_UNUSED(done);
  if (!self) co_return;
  acting_.reset();
  rebuild();
}

// Further requests are ignored until the first has finished.
QCoro::Task<> ForYouScreen::regenerate() {
  if (regenerating_) co_return;
  QPointer<ForYouScreen> self(this);
  regenerating_ = true;
  std::exception_ptr failure;
  try {
    auto notifier = container_.read(forYouProvider.notifier());
    co_await notifier->regenerate();
  } catch (...) {
    // Held back until it is known that the screen still exists, because the error is shown on it.
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) showError(this, failure);
  regenerating_ = false;
}

void ForYouScreen::keyPressEvent(QKeyEvent* event) {
  // Escape does what the header's Back does, as on every other page with one.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    goBack(this);
    return;
  }
  QWidget::keyPressEvent(event);
}

void ForYouScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  shown_ = true;
  reportSeen();
}

void ForYouScreen::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Set before reporting, as reportSeen() decides by this flag.
  shown_ = false;
  reportSeen();
}

bool ForYouScreen::eventFilter(QObject* watched, QEvent* event) {
  // Scrolling on past a card's end turns the page.
  if (event->type() == QEvent::Wheel) {
    auto* viewport = qobject_cast<QWidget*>(watched);
    auto* area = viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
    if (area) {
      const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
      QScrollBar* bar = area->verticalScrollBar();
      // Qt gives a negative delta for scrolling down. A card that fits without scrolling has equal
      // minimum and maximum, so it is at both ends and turns in either direction.
      const bool atEnd = delta < 0 && bar->value() >= bar->maximum();
      const bool atStart = delta > 0 && bar->value() <= bar->minimum();
      if (atEnd || atStart) {
        // Small steps are added up to 120, one notch of an ordinary wheel. A touchpad sending -40
        // three times reaches -120 and turns one page forward; a single large delta also turns
        // just one page, as the sum restarts at 0.
        wheelPast_ += delta;
        if (std::abs(wheelPast_) >= 120) {
          const int step = wheelPast_ < 0 ? 1 : -1;
          wheelPast_ = 0;
          go(index() + step);
        }
        // Consumed even below the threshold, so the scroll area does not act on it as well.
        return true;
      }
      // Scrolling within the card clears the sum, so a leftover from an earlier end does not
      // shorten the next turn.
      wheelPast_ = 0;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---- track sheet ----

ForYouTrackSheet::ForYouTrackSheet(ForYouCard card, ForYouRowTrack track, QWidget* parent)
    : QWidget(parent), card_(std::move(card)), track_(std::move(track)) {
  setObjectName(QStringLiteral("for-you-track-sheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  build();
}

void ForYouTrackSheet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A widget can be shown more than once, but the opening is counted once for each sheet. The
  // container is looked up here and not in the constructor, where the sheet made by
  // showForYouTrackSheet() has no parent yet.
  if (reported_) return;
  reported_ = true;
  if (Container* container = Container::find(this))
    fireAndLog(container->read(analyticsProvider)->capture(QStringLiteral("for_you_row_track_opened"), forYouEventProperties(card_)),
               QStringLiteral("[foryou] track opened"));
}

// Builds the whole content from card_, track_ and running_. The busy state is fixed at that
// moment, so every change of running_ that should be visible needs another call.
void ForYouTrackSheet::build() {
  delete content_;
  content_ = new QWidget(this);
  layout()->addWidget(content_);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new PaletteText(track_.title, {dmSans(20, 600), role(&AppPalette::ink), 1.3, 0}, content_));
  column->addSpacing(18);
  ForYouTrackerView::Options options;
  options.busy = running_.has_value();
  options.busyId = running_;
  auto* tracker = new ForYouTrackerSection(card_, track_.tracker, options, content_);
  connect(tracker, &ForYouTrackerSection::action, this,
          [this](const ForYouAction& action) { fireAndLog(run(action), QStringLiteral("[foryou] track action")); });
  column->addWidget(tracker);
  // A track's own actions take precedence: its stop is offered only when that list is empty.
  if (!track_.actions.isEmpty()) {
    column->addSpacing(24);
    ForYouActionButtons::Options buttons;
    buttons.actions = track_.actions;
    buttons.keyPrefix = QStringLiteral("for-you-track-action-");
    buttons.disabled = running_.has_value();
    buttons.inRow = true;
    buttons.showAbout = true;
    buttons.busyId = running_;
    auto* row = new ForYouActionButtons(card_, buttons, content_);
    row->setObjectName(QStringLiteral("for-you-track-actions"));
    connect(row, &ForYouActionButtons::triggered, this,
            [this](const ForYouAction& action) { fireAndLog(run(action), QStringLiteral("[foryou] track action")); });
    column->addWidget(row);
  } else if (track_.stop) {
    column->addSpacing(24);
    // Made into an ordinary action so that stopping goes through run() like the others.
    ForYouAction stop;
    stop.id = track_.stop->id;
    stop.label = track_.stop->label;
    stop.about = track_.stop->about;
    stop.style = ForYouActionStyle::secondary;
    ForYouButtonLook look;
    look.disabled = running_.has_value();
    // An empty running_ equals no id, so the button is busy only for its own action, while any
    // running action disables it.
    look.busy = running_ == stop.id;
    QAbstractButton* button = makeForYouActionButton(stop, QStringLiteral("for-you-track-stop"), look,
                                                     [this, stop] { fireAndLog(run(stop), QStringLiteral("[foryou] track stop")); }, content_);
    column->addWidget(button);
    if (track_.stop->about) {
      column->addSpacing(10);
      column->addWidget(new PaletteText(*track_.stop->about, {dmSans(12), role(&AppPalette::muted), 1.4, 0}, content_));
    }
  }
}

// Success closes the sheet with true as its result; otherwise the sheet stays open and is built
// again with its buttons enabled, ready for another try.
QCoro::Task<> ForYouTrackSheet::run(ForYouAction action) {
  if (running_) co_return;
  QPointer<ForYouTrackSheet> self(this);
  running_ = action.id;
  build();
  const bool ok = co_await runForYouAction(this, card_, action);
  if (!self) co_return;
  running_.reset();
  if (ok) {
    if (ModalRoute* route = ModalRoute::of(this)) route->close(true);
    co_return;
  }
  build();
}

QCoro::Task<> showForYouTrackSheet(QWidget* context, ForYouCard card, ForYouRowTrack track) {
  // The builder owns copies of the card and the track, so it does not depend on how long the
  // caller's values live.
  std::function<QWidget*()> build = [card, track]() -> QWidget* { return new ForYouTrackSheet(card, track); };
  QCoro::Task<std::optional<QVariant>> shown = showVembaSheet(context, std::move(build));
  // Finishes when the sheet is closed. Its result is dropped, so the caller cannot tell a
  // completed action from a dismissal.
  co_await std::move(shown);
}

}  // namespace vemba
#include "moc_foryou_screen.cpp"
