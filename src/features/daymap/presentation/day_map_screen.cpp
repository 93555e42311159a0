/*
 * Draws one calendar day, with controls to change the date and to add something to it. The arrows,
 * jump links, keys and picker all go through showDate, which writes dayMapDateProvider; the
 * watcher then runs rebuild. That updates the heading and links and calls rebuildDay, which
 * watches the day's data and refills slot_ only when there is something different to show. The
 * constructor builds the lasting widgets first and calls rebuildNow last, since rebuild uses them.
 */
#include "features/daymap/presentation/day_map_screen.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

#include "core/async/fire_and_log.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/page_refresh.h"
#include "core/navigation/router.h"
#include "core/widgets/chip_pill.h"
#include "core/widgets/empty_layout.h"
#include "core/widgets/color_role.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/error_view.h"
#include "core/widgets/icon_tap.h"
#include "core/widgets/initial_avatar.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/loading_view.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/page_header.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/vemba_mascot.h"
#include "features/auth/presentation/widgets/page_scroll.h"
#include "features/auth/presentation/widgets/text_button.h"
#include "features/daymap/presentation/add_to_day_sheet.h"
#include "features/daymap/presentation/day_map_providers.h"
#include "features/daymap/presentation/timeline.h"

namespace vemba {

namespace {

// Bottom room asked of pagePadding. The bottom bar lies over the page, so the end of a long day
// needs space to scroll clear of it.
constexpr int kBottomRoom = 88;

// Stands in for the server's summary on a day without fixed items, even when that summary has
// text.
const QString kNothingFixed = QStringLiteral("Nothing fixed yet. Tell Vemba what's happening and it will keep track.");

// The day's heading (scaled down to fit one line) over "TAP TO CHOOSE A DATE"; a click, Enter or Space
// opens the date picker.
class DayHeading : public QAbstractButton {
public:
  DayHeading(std::function<void()> onTap, QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("day-map-pick"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setProperty("focusRingRadius", 16);
    // The width comes from the row's stretch and not from the hint, so a long heading cannot widen
    // the row; headingFont shrinks the text instead.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
  }
  void setHeading(const QString& heading) {
    setText(heading);
    setAccessibleName(heading + QStringLiteral(". Choose a date"));
    update();
  }
  // Has to agree with the positions in paintEvent: 33 for the heading (32.5 rounded up), a gap of
  // 6, 14 for the caption and 12 of padding make 65.
  QSize sizeHint() const override { return QSize(200, int(std::ceil(26 * 1.25)) + 6 + 14 + 12); }
  // Scales the size by the room there is, keeping 8 free at each side. At a width of 216 the room
  // is 200, so a heading 260 wide at size 26 is drawn at 26 × 200 / 260 = 20. The size stops at
  // 10, and the room counts as at least 20 while the widget is very narrow. An empty heading
  // returns early, before the division by its width.
  QFont headingFont() const {
    const TextStyle style = displayStyle(QColor(), 26);
    const qreal room = std::max(20, width() - 16);
    const qreal natural = QFontMetricsF(style.font()).horizontalAdvance(text());
    if (natural <= room) return style.font();
    return style.withSize(std::max(10.0, 26 * room / natural)).font();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& p = AppPalette::of(this);
    if (underMouse()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(ColorFade::fade(p.ink, 0.04));
      painter.drawRoundedRect(QRectF(rect()), 16, 16);
    }
    const qreal headingHeight = 26 * 1.25;
    painter.setFont(headingFont());
    painter.setPen(p.ink);
    painter.drawText(QRectF(8, 6, width() - 16, headingHeight), Qt::AlignCenter | Qt::TextSingleLine, text());
    painter.setFont(dmSans(10, 400, 0.6));
    painter.setPen(p.muted);
    painter.drawText(QRectF(0, 6 + headingHeight + 6, width(), 14), Qt::AlignHCenter | Qt::AlignTop,
                     QStringLiteral("TAP TO CHOOSE A DATE"));
  }
  // Return and the keypad's Enter click at once and go no further; other keys, Space among them,
  // are left to the base class.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      click();
      return;
    }
    QAbstractButton::keyPressEvent(event);
  }
  // paintEvent reads underMouse(), so entering and leaving each have to ask for a repaint or the
  // hover tint would lag behind the pointer.
  void enterEvent(QEnterEvent* event) override {
    update();
    QAbstractButton::enterEvent(event);
  }
  void leaveEvent(QEvent* event) override {
    update();
    QAbstractButton::leaveEvent(event);
  }
};

// A jump link: ink and medium when it names the shown day, else muted.
class JumpLink : public QAbstractButton {
public:
  JumpLink(const QString& text, std::function<void()> onTap, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setProperty("focusRingRadius", 8);
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
  }
  // The accessible description tells a screen reader what the eye gets from colour and weight
  // alone.
  void setCurrent(bool current) {
    if (current == current_) return;
    current_ = current;
    setAccessibleDescription(current ? QStringLiteral("Shown") : QString());
    updateGeometry();
    update();
  }
  bool isCurrent() const { return current_; }
  QSize sizeHint() const override {
    // Measured at the medium weight whether or not the link is current, so the row does not shift
    // when the weight changes.
    const QFontMetrics fm(dmSans(13, 500));
    return QSize(fm.horizontalAdvance(text()) + 8, fm.height() + 8);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const AppPalette& p = AppPalette::of(this);
    painter.setFont(dmSans(13, current_ ? 500 : 400));
    painter.setPen(current_ ? p.ink : p.muted);
    painter.drawText(rect(), Qt::AlignCenter, text());
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      click();
      return;
    }
    QAbstractButton::keyPressEvent(event);
  }

private:
  bool current_ = false;
};

// The summary beside a 2-wide rule.
class DaySummary : public QWidget {
public:
  DaySummary(const QString& text, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("day-map-summary"));
    auto* row = new QHBoxLayout(this);
    // The rule is painted over x 0 to 2 in this left margin, which leaves 14 between it and the
    // words.
    row->setContentsMargins(16, 0, 0, 0);
    auto* words = new PaletteText(text, {dmSans(15), role(&AppPalette::ink), 1.5, 0}, this);
    words->setObjectName(QStringLiteral("day-map-summary-text"));
    row->addWidget(words);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(QRectF(0, 0, 2, height()), ColorFade::fade(AppPalette::of(this).ink, 0.25));
  }
};

// The mascot in a soft glow, 180 × 104.
class MascotGlow : public QWidget {
public:
  explicit MascotGlow(QWidget* parent) : QWidget(parent) {
    setFixedSize(180, 104);
    auto* mascot = new VembaMascot(VembaPose::hero, 80, false, this);
    // There is no layout here, so the mascot is centred by hand from its own size.
    mascot->move((180 - mascot->width()) / 2, (104 - mascot->height()) / 2);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Centred in the widget with a radius of half its width, so the glow fades to nothing just at
    // the left and right edges.
    QRadialGradient glow(QPointF(90, 52), 90);
    const QColor ink = AppPalette::of(this).ink;
    glow.setColorAt(0, ColorFade::fade(ink, 0.06));
    glow.setColorAt(1, ColorFade::fade(ink, 0));
    painter.fillRect(rect(), glow);
  }
};

QWidget* emptyDay(QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("day-map-empty"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new MascotGlow(box), 0, Qt::AlignHCenter);
  column->addSpacing(8);
  column->addWidget(new PaletteText(QStringLiteral("Your day, understood."),
                                    {dmSans(21, 600, -0.4), role(&AppPalette::ink), 1.25, 0, Qt::AlignHCenter}, box));
  column->addSpacing(6);
  column->addWidget(new PaletteText(QStringLiteral("Tell Vemba what's happening. It'll keep the shape of your day in view."),
                                    {dmSans(14), role(&AppPalette::muted), 1.45, 0, Qt::AlignHCenter}, box));
  return box;
}

QWidget* hairline(QWidget* parent) {
  struct Line : QWidget {
    explicit Line(QWidget* p) : QWidget(p) { setFixedHeight(1); }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), AppPalette::of(this).hairline); }
  };
  return new Line(parent);
}

// The bottom bar's gradient, from the page background at nothing to all of it at 35 % of its height.
class BottomBar : public QWidget {
public:
  explicit BottomBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("day-map-bottom-bar"));
    setAttribute(Qt::WA_TranslucentBackground);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QColor bg = AppPalette::of(this).background;
    QLinearGradient fade(0, 0, 0, height());
    fade.setColorAt(0, ColorFade::fade(bg, 0));
    fade.setColorAt(0.35, bg);
    fade.setColorAt(1, bg);
    painter.fillRect(rect(), fade);
  }
};

}  // namespace

// Builds the frame once; later rebuilds replace only what is inside slot_. The router may be null,
// and the code that navigates tests it first.
DayMapScreen::DayMapScreen(Container& container, Router* router, QWidget* parent)
    : QWidget(parent), router_(router), watcher_(this, [this] { rebuild(); }, &container) {
  setObjectName(QStringLiteral("day-map-screen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  page_ = new PageScroll(100000, QMargins(), false, this);
  layout->addWidget(page_);
  column_ = page_->column();
  column_->setContentsMargins(pagePadding(this, kBottomRoom));
  column_->setSpacing(0);
  // Widgets made under host scroll with the page. The bottom bar is a child of the screen instead
  // and stays in place.
  QWidget* host = column_->parentWidget();

  PillOptions addPill;
  addPill.height = 40;
  addPill.fontSize = 14;
  addPill.padding = QMargins(16, 0, 16, 0);
  addPill.expand = false;
  auto* add = new InkPill(QStringLiteral("+ Add"), [this] { addToDay(); }, addPill, host);
  add->setObjectName(QStringLiteral("day-map-add"));
  add->setAccessibleName(QStringLiteral("Add to Day Map"));
  PageHeaderOptions header;
  header.trailing = add;
  header.titleSize = 20;
  column_->addWidget(new PageHeader(PageHeaderVariant::back, QStringLiteral("Day Map"), header, host));

  column_->addSpacing(16);
  auto* dateRow = new QHBoxLayout;
  dateRow->setSpacing(4);
  auto* prev = new IconTap(QStringLiteral("chevron_left"), QStringLiteral("Previous day"), [this] { moveBy(-1); }, host);
  prev->setObjectName(QStringLiteral("day-map-prev"));
  dateRow->addWidget(prev, 0, Qt::AlignVCenter);
  heading_ = new DayHeading([this] { pickDate(); }, host);
  dateRow->addWidget(heading_, 1);
  auto* next = new IconTap(QStringLiteral("chevron_right"), QStringLiteral("Next day"), [this] { moveBy(1); }, host);
  next->setObjectName(QStringLiteral("day-map-next"));
  dateRow->addWidget(next, 0, Qt::AlignVCenter);
  column_->addLayout(dateRow);

  column_->addSpacing(8);
  auto* jumps = new QHBoxLayout;
  jumps->setSpacing(0);
  jumps->addStretch(1);
  const QStringList names{QStringLiteral("Yesterday"), QStringLiteral("Today"), QStringLiteral("Tomorrow")};
  for (int offset = -1; offset <= 1; ++offset) {
    if (offset > -1)
      jumps->addWidget(new PaletteText(QStringLiteral(" \u00b7 "), {dmSans(13), role(&AppPalette::muted)}, host), 0,
                       Qt::AlignVCenter);
    // The offset is captured by value, so each link keeps its own. Links are appended in the order
    // -1, 0, 1, and rebuild relies on index i standing for offset i - 1.
    auto* link = new JumpLink(names[offset + 1], [this, offset] { jumpTo(offset); }, host);
    link->setObjectName(QStringLiteral("day-map-jump-") + QString::number(offset));
    jumps_.append(link);
    jumps->addWidget(link);
  }
  jumps->addStretch(1);
  column_->addLayout(jumps);

  column_->addSpacing(12);
  auto* you = new ChipPill(QStringLiteral("You"), true, {}, new InitialAvatar(QStringLiteral("You"), 20), 13, host);
  you->setObjectName(QStringLiteral("day-map-you"));
  you->setFocusPolicy(Qt::NoFocus);
  column_->addWidget(you, 0, Qt::AlignLeft);

  column_->addSpacing(16);
  slot_ = new QWidget(host);
  slot_->setObjectName(QStringLiteral("day-map-day"));
  slotColumn_ = new QVBoxLayout(slot_);
  slotColumn_->setContentsMargins(0, 0, 0, 0);
  slotColumn_->setSpacing(0);
  column_->addWidget(slot_);
  column_->addStretch(1);

  // In no layout: resizeEvent gives the bar its place and keeps it above the page.
  bottomBar_ = new BottomBar(this);
  auto* barRow = new QVBoxLayout(bottomBar_);
  barRow->setContentsMargins(20, 24, 20, 16);
  PillOptions bottomPill;
  bottomPill.icon = QStringLiteral("add");
  auto* bottom = new OutlinePill(QStringLiteral("Add to Day Map"), [this] { addToDay(); }, bottomPill, bottomBar_);
  bottom->setObjectName(QStringLiteral("day-map-add-bottom"));
  barRow->addWidget(bottom);

  auto shortcut = [this](const QKeySequence& keys, std::function<void()> run) {
    auto* s = new QShortcut(keys, this);
    // The keys act only while the focus is on this screen or a widget inside it.
    s->setContext(Qt::WidgetWithChildrenShortcut);
    connect(s, &QShortcut::activated, this, std::move(run));
  };
  shortcut(QKeySequence(Qt::Key_Left), [this] { moveBy(-1); });
  shortcut(QKeySequence(Qt::Key_Right), [this] { moveBy(1); });
  shortcut(QKeySequence(Qt::Key_Home), [this] { jumpTo(0); });
  shortcut(QKeySequence(Qt::Key_T), [this] { jumpTo(0); });
  PageRefresh::set(this, [this] { refresh(); });
  watcher_.rebuildNow();
}

// Takes the date for a single action; the subscription that redraws the screen is the watch in
// rebuild.
QDate DayMapScreen::shownDate() { return watcher_.read(dayMapDateProvider); }

// Ignores an invalid date, which is also what addDays returns for an invalid one, so the provider
// keeps the last valid date.
void DayMapScreen::showDate(const QDate& date) {
  if (!date.isValid()) return;
  watcher_.read(dayMapDateProvider.notifier())->setState(date);
}

// Counts from the shown day and crosses month ends: one day on from 28 February 2025 is 1 March.
void DayMapScreen::moveBy(int days) { showDate(shownDate().addDays(days)); }

// Counts from the visit's today and not from the shown day: with today 7 March, an offset of 1
// leads to 8 March even while 20 March is shown.
void DayMapScreen::jumpTo(int offset) { showDate(watcher_.read(dayMapTodayProvider).addDays(offset)); }

// Drops the loaded data of the shown date only. rebuildDay watches that same entry, so the new
// load reaches the screen through the watcher.
void DayMapScreen::refresh() { watcher_.container().invalidate(dayMapProvider(shownDate())); }

void DayMapScreen::pickDate() {
  QPointer<DayMapScreen> self(this);
  // Captures nothing, since the coroutine outlives this call and the lambda with it; the QPointer
  // parameter is copied into the coroutine's frame.
  auto run = [](QPointer<DayMapScreen> self) -> QCoro::Task<> {
    const QDate today = self->watcher_.read(dayMapTodayProvider);
    const DateRange range = pickerRange(today);
    // The vemba:: is needed because the member function of the same name hides the free one here.
    QCoro::Task<std::optional<QDate>> picking = vemba::pickDate(self, self->shownDate(), range.first, range.last);
    const std::optional<QDate> picked = co_await std::move(picking);
    // A cancelled picker gives nothing and leaves the date alone. The screen may have been
    // destroyed during the wait, so self is tested again before use.
    if (picked && self) self->showDate(*picked);
  };
  fireAndLog(run(self), QStringLiteral("day map date"));
}

// Run by both add buttons. When a result arrives the chat already exists and is in the
// conversation list, so leaving early skips only the move to its page.
void DayMapScreen::addToDay() {
  QPointer<DayMapScreen> self(this);
  auto run = [](QPointer<DayMapScreen> self, Container* container) -> QCoro::Task<> {
    QCoro::Task<std::optional<AddToDayResult>> asking = showAddToDaySheet(self, container);
    const std::optional<AddToDayResult> result = co_await std::move(asking);
    // Only while the day map is still the page shown: a chat that started late changes no page.
    if (!result || !self || !self->isVisible() || !self->router_) co_return;
    self->router_->go(AppRoutes::thread(result->conversationId));
  };
  fireAndLog(run(self, &watcher_.container()), QStringLiteral("add to day"));
}

void DayMapScreen::rebuild() {
  const QDate today = watcher_.watch(dayMapTodayProvider);
  const QDate date = watcher_.watch(dayMapDateProvider);
  // The casts here and below hold because the constructor stores a DayHeading in heading_ and only
  // JumpLinks in jumps_; putting another type there would be undefined behaviour.
  static_cast<DayHeading*>(heading_)->setHeading(dayTitle(date, today));
  const int offset = dayOffset(date, today);
  for (int i = 0; i < jumps_.size(); ++i) {
    // Indexes 0, 1 and 2 stand for offsets -1, 0 and 1. A date five days ahead has offset 5, so no
    // link is marked.
    static_cast<JumpLink*>(jumps_[i])->setCurrent(offset == i - 1);
  }
  rebuildDay(date, today);
}

// Shows the day as loading, failed or loaded. Old content is removed in full before the new is
// added, so each branch starts from an empty slotColumn_.
void DayMapScreen::rebuildDay(const QDate& date, const QDate& today) {
  (void)today;
  const AsyncValue<DayMap> day = watcher_.watch(dayMapProvider(date));
  // 2 is a value, 1 an error and 0 still loading. The value is tested first, so a state that holds
  // one beside an error still shows the day.
  const int kind = day.hasValue() ? 2 : (day.hasError() ? 1 : 0);
  // Returns when the screen already shows this, which keeps the existing widgets. Loading and
  // error states are compared by date and kind; a loaded day must also have an equal map.
  if (date == shownDay_ && kind == shownKind_ && (kind != 2 || shownMap_ == day.value())) return;
  shownDay_ = date;
  shownKind_ = kind;
  shownMap_ = day.value();
  // The widget it points to goes with the old content. fitEmpty takes a non-null pointer to mean
  // that the empty day is showing, so only that branch sets it again.
  emptyFill_ = nullptr;
  emptyLayout(slotColumn_);
  slot_->setMinimumHeight(0);
  if (kind == 0) {
    slotColumn_->addSpacing(48);
    slotColumn_->addWidget(new LoadingView(slot_));
    return;
  }
  Container* box = &watcher_.container();
  if (kind == 1) {
    // The retry captures the container and the date by value, so it reloads the day that failed
    // whatever date is shown by then.
    slotColumn_->addWidget(new ErrorView(day.error(), [box, date] { box->invalidate(dayMapProvider(date)); }, slot_));
    return;
  }
  const DayMap& map = *day.value();
  // Shared by the loaded and the empty day; each calls it only when the calendar is not connected,
  // and adds the returned block to slotColumn_ itself.
  auto connectBlock = [this] {
    auto* block = new QWidget(slot_);
    block->setObjectName(QStringLiteral("day-map-connect"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PaletteText(QStringLiteral("Already use a calendar?"),
                                      {dmSans(15, 500), role(&AppPalette::ink), 1.3, 0, Qt::AlignHCenter}, block));
    column->addSpacing(6);
    column->addWidget(new PaletteText(QStringLiteral("Bring Google Calendar into your Day Map."),
                                      {dmSans(13), role(&AppPalette::muted), 1.4, 0, Qt::AlignHCenter}, block));
    QPointer<DayMapScreen> self(this);
    auto* connect = new TextButton(QStringLiteral("Connect calendar"), role(&AppPalette::ink), 15, [self] {
      if (self && self->router_) fireAndLog(self->router_->push(QStringLiteral("/connectors")), QStringLiteral("open connectors"));
    }, block);
    connect->setObjectName(QStringLiteral("day-map-connect-calendar"));
    column->addWidget(connect, 0, Qt::AlignHCenter);
    return block;
  };
  // A day of nothing but free stretches fails this test and gets the empty view below, without a
  // timeline.
  if (map.hasFixed()) {
    // An empty summary adds neither the rule nor the gap under it.
    if (!map.summary.isEmpty()) {
      slotColumn_->addWidget(new DaySummary(map.summary, slot_));
      slotColumn_->addSpacing(12);
    }
    slotColumn_->addWidget(new DayTimeline(map.items, slot_));
    if (!map.calendarConnected) {
      slotColumn_->addSpacing(16);
      slotColumn_->addWidget(hairline(slot_));
      slotColumn_->addSpacing(14);
      slotColumn_->addWidget(connectBlock());
    }
    return;
  }
  slotColumn_->addWidget(new DaySummary(kNothingFixed, slot_));
  // This stretch and the one after the mascot share the spare height that fitEmpty gives slot_,
  // which centres the block between them.
  slotColumn_->addStretch(1);
  emptyFill_ = emptyDay(slot_);
  slotColumn_->addWidget(emptyFill_);
  slotColumn_->addStretch(1);
  if (!map.calendarConnected) {
    slotColumn_->addSpacing(16);
    slotColumn_->addWidget(hairline(slot_));
    slotColumn_->addSpacing(14);
    slotColumn_->addWidget(connectBlock());
  }
  // New content arrives without a resize event, so the height has to be worked out here as well.
  fitEmpty();
}

// The empty day takes the rest of the screen's height, without scrolling of its own.
void DayMapScreen::fitEmpty() {
  if (!emptyFill_) {
    slot_->setMinimumHeight(0);
    return;
  }
  const int viewport = page_->scroll()->viewport()->height();
  // With a viewport of 700, the slot starting at 260 and a bottom margin of 88, the slot gets at
  // least 352. When the part above leaves no room the result is negative and becomes 0, so the
  // content keeps its natural height and the page scrolls.
  const int room = viewport - slot_->y() - column_->contentsMargins().bottom();
  slot_->setMinimumHeight(std::max(0, room));
}

// Lays the bar across the bottom at its hinted height: on a screen 600 high with a hint of 90 it
// starts at 510. raise() keeps it above the page, and fitEmpty runs again because its result
// depends on the viewport's height.
void DayMapScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int barHeight = bottomBar_->sizeHint().height();
  bottomBar_->setGeometry(0, height() - barHeight, width(), barHeight);
  bottomBar_->raise();
  fitEmpty();
}

}  // namespace vemba
