/*
 * Shows home's single line of suggested actions: a Discover pill with a moving sheen, then a
 * carousel of chips with faded edges. HomeSuggestions gathers the deck and related facts through
 * its watcher, turns them into one list and touches the widgets only when that list or the
 * Discover switch has changed. A chip's click goes to tap, which picks the outcome. Outcomes that
 * must first ask a service for a chat go through openChat, where opening_ lets one request run at
 * a time.
 */
#include "features/home/presentation/home_suggestions.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/design/shadow_painter.h"
#include "core/navigation/link_locations.h"
#include "core/navigation/router.h"
#include "core/remote_config/remote_flag_provider.h"
#include "core/ui/accessibility.h"
#include "core/ui/animation_controller.h"
#include "core/widgets/drifting_row.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/apps/presentation/apps_notifier.h"
#include "features/foryou/presentation/actions/foryou_actions.h"
#include "features/foryou/presentation/foryou_notifier.h"
#include "features/foryou/presentation/widgets/foryou_icon_view.h"
#include "features/home/presentation/home_press.h"
#include "features/home/presentation/home_providers.h"
#include "features/whatsapp/data/whatsapp_link_api.h"
#include "features/whatsapp/presentation/whatsapp_link_notifier.h"

namespace vemba {

namespace {

// The WhatsApp catch-up chat; none when the service names none.
QCoro::Task<std::optional<QString>> catchUpChat(std::shared_ptr<WhatsAppLinkApi> api) {
  // The api is taken by value, so the coroutine's frame keeps it alive across this wait.
  const QString id = co_await api->catchUp();
  if (id.isEmpty()) co_return std::nullopt;
  co_return std::optional<QString>(id);
}

constexpr int kChipHeight = 40;
constexpr int kChipMaxWidth = 280;
// Where the icon or artwork sits.
constexpr QRect kArtBox(14, (kChipHeight - 16) / 2, 16, 16);

QFont chipFont() { return dmSans(11.5, 500); }

// A gradient from the page colour at one edge to clear inwards; clicks go through it.
class SuggestionsFade : public QWidget {
public:
  SuggestionsFade(bool left, QWidget* parent) : QWidget(parent), left_(left) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(left ? QStringLiteral("home-suggestions-fade-left") : QStringLiteral("home-suggestions-fade-right"));
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QColor page = AppPalette::of(this).background;
    // The same colour at zero alpha, so that the gradient changes only in strength and not in hue.
    QColor clear = page;
    clear.setAlpha(0);
    QLinearGradient gradient(left_ ? QPointF(0, 0) : QPointF(width(), 0), left_ ? QPointF(width(), 0) : QPointF(0, 0));
    gradient.setColorAt(0, page);
    gradient.setColorAt(1, clear);
    painter.fillRect(rect(), gradient);
  }

private:
  bool left_;
};

// Shared by the chips and the Discover pill. fillAlpha scales the card colour's own alpha, so 1
// leaves it as it is. The corner radius of 20 is half of kChipHeight, which makes the ends round;
// the two must change together.
void paintChipSurface(QPainter& painter, const QRectF& box, const AppPalette& palette, QColor border, qreal fillAlpha) {
  paintShadows(painter, box, 20, palette.cardShadow);
  QColor fill = palette.card;
  fill.setAlphaF(fill.alphaF() * fillAlpha);
  painter.setPen(QPen(border, 1));
  painter.setBrush(fill);
  // Moved in by half a pixel so the 1 px border falls on whole pixels and stays inside the box.
  painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
}

}  // namespace

HomeSuggestionChip::HomeSuggestionChip(const HomeSuggestion& suggestion, QWidget* parent)
    : QAbstractButton(parent), suggestion_(suggestion) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setProperty("focusRingRadius", 20.0);
  setText(suggestion.label);
  setAccessibleName(suggestion.label);
  // The app's icon is drawn by the chip itself; artwork, which loads, is a view of its own.
  if (suggestion.art) {
    const ColorRole tint = role(suggestion.highlighted ? &AppPalette::ink : &AppPalette::muted);
    auto* glyph = new ForYouGlyph(suggestion.icon, 16, tint);
    ForYouIcon icon{ForYouIcon::Form::url, suggestion.art->url, suggestion.art->tint};
    auto* art = new ForYouIconView(icon, 16, glyph, tint, this);
    connect(art, &ForYouIconView::loaded, this, &HomeSuggestionChip::artChanged);
    // Lets presses on the artwork reach the chip underneath.
    art->setAttribute(Qt::WA_TransparentForMouseEvents);
    art->setGeometry(kArtBox);
  }
  setFixedSize(sizeHint());
}

// The parts besides the text add up to 54: a label measuring 100 gives a chip 154 wide, and one
// beyond 226 meets the 280 cap and is elided in paintEvent.
QSize HomeSuggestionChip::sizeHint() const {
  const int text = QFontMetrics(chipFont()).horizontalAdvance(suggestion_.label);
  return {std::min(kChipMaxWidth, 14 + 16 + 8 + text + 16), kChipHeight};
}

void HomeSuggestionChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& palette = AppPalette::of(this);
  paintChipSurface(painter, QRectF(rect()), palette, palette.hairline, 1);
  if (isDown()) paintHomePress(painter, QRectF(rect()), 20, palette);
  painter.setFont(chipFont());
  painter.setPen(palette.ink);
  const QRect textBox(14 + 16 + 8, 0, width() - (14 + 16 + 8) - 16, height());
  painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                   painter.fontMetrics().elidedText(suggestion_.label, Qt::ElideRight, textBox.width()));
  if (!suggestion_.art)
    drawIcon(painter, QRectF(kArtBox), suggestion_.icon,
             suggestion_.highlighted ? palette.ink : palette.muted);
}

DiscoverPill::DiscoverPill(QWidget* parent) : QAbstractButton(parent), motion_(new AnimationController(Duration(3400), this)) {
  setObjectName(HomeSuggestions::discoverKey());
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setProperty("focusRingRadius", 20.0);
  setAccessibleName(QStringLiteral("Open Discover"));
  setFixedSize(sizeHint());
  // Each step of the animation stores its progress for paintEvent and asks for a repaint.
  connect(motion_, &AnimationController::valueChanged, this, [this](qreal value) {
    sheen_ = value;
    update();
  });
}

QSize DiscoverPill::sizeHint() const {
  return {14 + 16 + 8 + QFontMetrics(chipFont()).horizontalAdvance(QStringLiteral("Discover")) + 16, kChipHeight};
}

// The sheen runs only while the pill is shown. With reduced motion it rests at 0.5, where the
// offset in paintEvent is 2.56 × 0.5 − 1.28 = 0, so the bright band stands still in the middle.
void DiscoverPill::showEvent(QShowEvent* event) {
  QAbstractButton::showEvent(event);
  if (Motion::reduceMotion()) {
    motion_->stop();
    sheen_ = 0.5;
  } else if (!motion_->isAnimating()) {
    motion_->repeat();
  }
}

void DiscoverPill::hideEvent(QHideEvent* event) {
  QAbstractButton::hideEvent(event);
  // Ends the repaints while hidden; the next showEvent starts them again.
  motion_->stop();
}

void DiscoverPill::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& palette = AppPalette::of(this);
  QColor border = palette.primary;
  border.setAlphaF(0.4);
  paintChipSurface(painter, QRectF(rect()), palette, border, 0.92);
  // The bright band lies w × (2.56 × progress − 1.28) from the centre along an axis turned by 20°.
  const qreal w = width();
  const QPointF c = QRectF(rect()).center();
  // For a pill 100 wide the band's middle goes from −128 at progress 0 through 0 at 0.5 to +128 at
  // 1. At both ends the coloured part lies outside the pill, so the jump back to the start is not
  // seen.
  const qreal along = w * (2.56 * sheen_ - 1.28);
  QTransform turn;
  turn.rotate(20);
  const QPointF axis = turn.map(QPointF(1, 0));
  const QPointF mid = c + axis * along;
  // The gradient spans 1.8 widths, but only its stops from 0.18 to 0.82 carry colour, about 0.58
  // of a width to each side of the middle.
  QLinearGradient sheen(mid - axis * w * 0.9, mid + axis * w * 0.9);
  auto at = [&](qreal alpha, QColor base) {
    base.setAlphaF(alpha);
    return base;
  };
  sheen.setColorAt(0.18, at(0, palette.primary));
  sheen.setColorAt(0.4, at(0.38, palette.primary));
  sheen.setColorAt(0.5, at(0.85, palette.clay));
  sheen.setColorAt(0.6, at(0.38, palette.primary));
  sheen.setColorAt(0.82, at(0, palette.primary));
  QPainterPath shape;
  // One pixel in from the surface, with the radius reduced from 20 to 19 to match, so the sheen
  // does not cover the border.
  shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 19, 19);
  painter.save();
  painter.setClipPath(shape);
  // Multiplies with the stops' own alpha: the brightest, 0.85, ends near 0.3. The restore below
  // removes this and the clip before the icon and label are drawn.
  painter.setOpacity(0.35);
  painter.fillRect(rect(), sheen);
  painter.restore();
  drawIcon(painter, QRectF(14, (kChipHeight - 16) / 2.0, 16, 16), QStringLiteral("auto_awesome_outlined"),
                  palette.primary);
  painter.setFont(chipFont());
  painter.setPen(palette.ink);
  painter.drawText(QRect(14 + 16 + 8, 0, width() - 38, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("Discover"));
}

HomeSuggestions::HomeSuggestions(Container& container, Router* router, OnSuggestion onSuggestion, QWidget* parent)
    : QWidget(parent), router_(router), watcher_(this, [this] { rebuild(); }, &container), onSuggestion_(std::move(onSuggestion)) {
  setObjectName(QStringLiteral("home-suggestions"));
  setAccessibleRole(this, QAccessible::Grouping, QStringLiteral("Suggested actions"));
  auto* across = new QHBoxLayout(this);
  across->setContentsMargins(0, 0, 0, 0);
  across->setSpacing(0);
  leftGap_ = new QSpacerItem(20, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
  discover_ = new DiscoverPill(this);
  // Guarded because router_ may be null when the click comes.
  connect(discover_, &QAbstractButton::clicked, this, [this] {
    if (router_) fireAndLog(router_->push(QStringLiteral("/discover")), QStringLiteral("open discover"));
  });
  across->addItem(leftGap_);
  across->addWidget(discover_, 0, Qt::AlignVCenter);
  fadeLeft_ = new SuggestionsFade(true, this);
  fadeRight_ = new SuggestionsFade(false, this);
  // Leaves 4 px above and below the 40 px Discover pill.
  setFixedHeight(48);
  // The last step, since rebuild uses the layout, the gap, the pill and both fades.
  watcher_.rebuildNow();
}

QSize HomeSuggestions::sizeHint() const { return {400, 48}; }

// Pills served with the deck decide the list alone; without them it is composed from the connected
// apps, cards, meeting invites and WhatsApp counts. Each source still without a value is simply
// left out or counted as 0, so the row can show before everything has loaded.
void HomeSuggestions::rebuild() {
  const AsyncValue<ForYouDeck> deck = watcher_.watch(forYouProvider);
  const QList<ForYouCard> cards = deck.hasValue() ? deck.value()->cards : QList<ForYouCard>();
  QList<HomeSuggestion> next;
  if (deck.hasValue() && deck.value()->pills) {
    // Watched, so the served list is worked out again as the clock moves on; if the result is
    // equal, the check below leaves the chips alone.
    const QDateTime now = watcher_.watch(forYouClockProvider);
    next = servedSuggestions(*deck.value()->pills, cards, now, watcher_.read(linkLocationProvider));
  } else {
    ComposedFacts facts;
    const AsyncValue<QList<ConnectedApp>> apps = watcher_.watch(appsProvider);
    // An app list without a value leaves connectedApps unset, which is not the same as a loaded
    // list with nothing connected.
    if (apps.hasValue()) {
      QStringList connected;
      for (const ConnectedApp& app : *apps.value())
        if (app.connected) connected.append(app.slug);
      facts.connectedApps = connected;
    }
    facts.cards = cards;
    const AsyncValue<int> invites = watcher_.watch(meetingInvitesProvider);
    facts.meetingInvites = invites.hasValue() ? *invites.value() : 0;
    const AsyncValue<std::optional<WhatsAppLink>> whatsapp = watcher_.watch(waPillsProvider);
    // Two tests: the provider has a value, and that value holds a link.
    if (whatsapp.hasValue() && *whatsapp.value())
      facts.whatsapp = WhatsAppUnread{(*whatsapp.value())->unread, (*whatsapp.value())->newUnread};
    next = composedSuggestions(facts);
  }
  const bool discoverOn = watcher_.watch(discoverButtonOnProvider);
  // built_ lets the first run through even when the list is empty and equals the initial list_;
  // otherwise the visibility and gap would not be set.
  if (built_ && next == list_ && discoverOn == discoverOn_) return;
  built_ = true;
  list_ = next;
  discoverOn_ = discoverOn;
  setVisible(discoverOn || !list_.isEmpty());
  discover_->setVisible(discoverOn);
  auto* across = static_cast<QHBoxLayout*>(layout());
  // The gap belongs to the Discover pill and closes with it, so the carousel then starts at the
  // row's edge.
  resizeGap(across, leftGap_, discoverOn ? 20 : 0, 0);
  const int count = int(list_.size());
  // The builder keeps its own copy: the row may still build from it before it learns the new count.
  DriftingRow::ItemBuilder build = [this, items = list_](int index, bool firstPass, QWidget* parent) -> QWidget* {
    // An index past this copy of the list gets a blank widget. If the row still counts 5 while the
    // list has 3, indexes 3 and 4 come here.
    if (index < 0 || index >= items.size()) return new QWidget(parent);
    // Copied into the click handler, so a tap acts on the suggestion this chip shows even after
    // list_ has been replaced.
    const HomeSuggestion s = items.at(index);
    auto* chip = new HomeSuggestionChip(s, parent);
    // Only the first forward copy carries the key, so keys stay unique.
    if (firstPass) chip->setObjectName(chipKey(s.id));
    connect(chip, &QAbstractButton::clicked, this, [this, s] { tap(s); });
    // Artwork arrives after the chip is built, so the row has to be told to refresh.
    if (auto* row = qobject_cast<DriftingRow*>(parent)) connect(chip, &HomeSuggestionChip::artChanged, row, &DriftingRow::refreshPicture);
    return chip;
  };
  if (count == 0) {
    if (drifting_) {
      // Hidden at once because deletion waits for the event loop. Clearing the pointer makes the
      // queued placement of the fades return early and lets a later list create a new carousel.
      drifting_->hide();
      drifting_->deleteLater();
      drifting_ = nullptr;
    }
  } else if (!drifting_) {
    DriftingRow::Options options;
    options.leadIn = discoverOn ? 8 : 20;
    // The fades over the carousel's edges.
    options.coveredLeft = discoverOn ? 18 : 20;
    options.coveredRight = 28;
    drifting_ = new DriftingRow(count, build, options, this);
    drifting_->setObjectName(QStringLiteral("home-suggestions-carousel"));
    across->addWidget(drifting_, 1);
  } else {
    drifting_->setCount(count, build);
  }
  fadeLeft_->setVisible(drifting_ != nullptr);
  fadeRight_->setVisible(drifting_ != nullptr);
  if (drifting_) {
    // Over the carousel's own edges.
    QMetaObject::invokeMethod(this, [this] {
      // This runs from the event queue, after the layout has had a chance to place the carousel;
      // by then a further rebuild may have removed it. With this widget as context, the call is
      // dropped if the widget is destroyed first.
      if (!drifting_) return;
      const QRect box = drifting_->geometry();
      const int leftWidth = discoverOn_ ? 18 : 20;
      fadeLeft_->setGeometry(box.x(), box.y(), leftWidth, box.height());
      // QRect's right() is x + width − 1, hence the + 1: a box at 100 with width 300 has right()
      // 399, and the fade starts at 372 and ends level with the box.
      fadeRight_->setGeometry(box.right() - 28 + 1, box.y(), 28, box.height());
      // The carousel is created after the fades and would otherwise be stacked above them.
      fadeLeft_->raise();
      fadeRight_->raise();
    }, Qt::QueuedConnection);
  }
}

// suggestionTap picks the outcome from the suggestion and from whether a chat is already being
// opened. An ignored tap returns at once; every other outcome of a suggestion that has a pill also
// reports the tap at the end, without waiting for the action to finish.
void HomeSuggestions::tap(const HomeSuggestion& s) {
  const bool fromPill = s.pill.has_value();
  auto api = watcher_.read(forYouApiProvider);
  switch (suggestionTap(s, opening_)) {
    case SuggestionTap::ignored: return;
    case SuggestionTap::runAction: fireAndLog(runForYouAction(this, *s.card, *s.action), QStringLiteral("home pill action")); break;
    case SuggestionTap::drafts:
      fireAndLog(openChat([api] { return api->openDrafts(); }, QStringLiteral("There are no drafted replies right now."),
                          fromPill, false),
                 QStringLiteral("home drafts"));
      break;
    case SuggestionTap::meetings:
      fireAndLog(openChat([api] { return api->openMeetingInvites(); }, QStringLiteral("You have no meeting invites today."),
                          fromPill, false),
                 QStringLiteral("home meetings"));
      break;
    case SuggestionTap::route:
      if (router_) fireAndLog(router_->push(*s.route), QStringLiteral("home suggestion"));
      break;
    case SuggestionTap::text:
      // A suggestion without a pill passes no id, so the receiver can tell the two kinds apart.
      if (onSuggestion_) onSuggestion_(*s.text, s.pill ? std::optional<QString>(s.pill->id) : std::nullopt);
      break;
    case SuggestionTap::whatsapp: {
      auto api = watcher_.read(whatsAppLinkApiProvider);
      auto opener = [api] { return catchUpChat(api); };
      fireAndLog(openChat(opener, QStringLiteral("Nothing unread on WhatsApp right now."), fromPill, true),
                 QStringLiteral("home whatsapp"));
      break;
    }
    case SuggestionTap::nothing: break;
  }
  if (s.pill) fireAndLog(api->tapPill(s.pill->id), QStringLiteral("[foryou] pill tap"));
}

// Asks for a chat id, then opens that chat, or shows `empty` when there is none. The opener and
// text are taken by value because the coroutine goes on after the caller has returned.
QCoro::Task<> HomeSuggestions::openChat(std::function<QCoro::Task<std::optional<QString>>()> opener, QString empty,
                                        bool fromPill, bool whatsapp) {
  if (opening_) co_return;
  opening_ = true;
  // The widget can be destroyed during either wait, so members are used again only after checking
  // this pointer.
  QPointer<HomeSuggestions> self(this);
  QPointer<Router> router = router_;
  try {
    auto asking = opener();
    const std::optional<QString> id = co_await std::move(asking);
    if (!self) co_return;
    if (!id || id->isEmpty()) {
      VembaToast::show(this, empty, ToastKind::info);
    } else if (router && router->path() == u"/") {
      auto opened = router->push(AppRoutes::thread(*id));
      co_await std::move(opened);
      // Runs once the push has finished, and only for a suggestion that came from a pill.
      if (self && fromPill) fireAndLog(watcher_.read(forYouProvider.notifier())->refresh(), QStringLiteral("[foryou] refresh"));
    }
  } catch (...) {
    // Takes failures of both the request and the navigation; the code below still runs, so the row
    // accepts taps again.
    if (self) showError(this, std::current_exception());
  }
  if (!self) co_return;
  // Done after an empty answer or a failure too, so the WhatsApp counts are fetched afresh after
  // each attempt.
  if (whatsapp) watcher_.container().invalidate(waPillsProvider);
  opening_ = false;
}

}  // namespace vemba
#include "moc_home_suggestions.cpp"
