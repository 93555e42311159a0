/*
 * Shows one life area as a scrolling page: a header, then a card for each learning unit that can
 * unfold the memories behind it. A change in worldProvider runs WorldAreaScreen::rebuild(), which
 * picks one of four states and replaces the body only when the state or the area differs. Cards
 * are made on demand by a row factory, so their open state lives in a set of positions shared
 * between the screen and the cards. Within a card, toggle() sets the target and starts the motion,
 * and follow() turns each step of it into an arrow angle and a height.
 */
#include "features/profile/presentation/world_area_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "core/async/fire_and_log.h"
#include "core/design/icons.h"
#include "core/navigation/page_refresh.h"
#include "core/text/time_labels.h"
#include "core/ui/animation_controller.h"
#include "core/ui/virtual_column.h"
#include "core/widgets/back_circle.h"
#include "core/widgets/color_role.h"
#include "core/widgets/empty_view.h"
#include "core/widgets/error_view.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/loading_view.h"
#include "core/widgets/go_back.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/row_card.h"
#include "core/widgets/section_caps.h"
#include "core/widgets/soft_circle.h"
#include "core/widgets/status_dot.h"
#include "features/auth/presentation/widgets/page_scroll.h"
#include "features/profile/domain/world_marks.h"
#include "features/profile/presentation/profile_providers.h"
#include "features/profile/presentation/world_parts.h"

namespace vemba {

namespace {

constexpr int kUnitMotionMs = 180;

bool isEpoch(const QDateTime& time) { return time.toMSecsSinceEpoch() == 0; }

// The arrow that turns half a turn while the unit is open.
class TurningArrow : public QWidget {
public:
  explicit TurningArrow(QWidget* parent) : QWidget(parent) {
    setFixedSize(22, 22);
    setAttribute(Qt::WA_TranslucentBackground);
  }
  // Takes the progress of the opening, not an angle: 0 leaves the icon as drawn, 0.5 turns it by
  // 90 degrees and 1 by 180.
  void setTurn(qreal turn) {
    turn_ = turn;
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With the origin moved to the centre, the rotation turns the icon about its own middle; that
    // is why its rectangle starts at -11, half of 22.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(180 * turn_);
    drawIcon(painter, QRectF(-11, -11, 22, 22), QStringLiteral("expand_more"), AppPalette::of(this).muted);
  }

private:
  qreal turn_ = 0;
};

// The 1-pixel hairline between the statement and what it leads to.
class UnitDivider : public QWidget {
public:
  explicit UnitDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), ColorFade::fade(AppPalette::of(this).hairline, 0.6));
  }
};

// A 4-high bar filled to the confidence, then "<percent>% confidence".
class ConfidenceBar : public QWidget {
public:
  ConfidenceBar(const LearningUnit& unit, QWidget* parent) : QWidget(parent), fill_(unit.confidence) {
    setObjectName(QStringLiteral("world-confidence"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    bar_ = new QWidget(this);
    bar_->setFixedHeight(4);
    // The bar is a plain QWidget without a class of its own, so its paint events are caught and
    // drawn in eventFilter().
    bar_->installEventFilter(this);
    row->addWidget(bar_, 1, Qt::AlignVCenter);
    auto* label = new PaletteText(QString::number(unit.percent()) + QStringLiteral("% confidence"),
                                  {dmSans(12), role(&AppPalette::muted)}, this);
    label->setObjectName(QStringLiteral("world-confidence-label"));
    row->addWidget(label);
  }
  // The confidence is used as a fraction of the bar's current width, so the fill follows a resize:
  // 0.75 on a bar 200 wide gives 150.
  qreal fillWidth() const { return bar_->width() * fill_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == bar_ && event->type() == QEvent::Paint) {
      QPainter painter(bar_);
      painter.setRenderHint(QPainter::Antialiasing);
      const AppPalette& p = AppPalette::of(this);
      painter.setPen(Qt::NoPen);
      painter.setBrush(p.hairline);
      painter.drawRoundedRect(QRectF(bar_->rect()), 2, 2);
      painter.setBrush(p.ink);
      painter.drawRoundedRect(QRectF(0, 0, fillWidth(), bar_->height()), 2, 2);
      // Returning true ends the paint event here, so the plain widget's own handling doesn't run
      // after the bar is drawn.
      return true;
    }
    return QWidget::eventFilter(watched, event);
  }

private:
  qreal fill_;
  QWidget* bar_;
};

// "From what I learned" and one line per memory: a dot, its text and, unless undated, when.
QWidget* evidenceOf(const LearningUnit& unit, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("world-evidence"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 18, 0, 0);
  column->setSpacing(6);
  column->addWidget(new SectionCaps(QStringLiteral("From what I learned"), QMargins(0, 0, 0, 2), 0.12, box));
  for (const Memory& memory : unit.memories) {
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    auto* dot = new StatusDot(false, 5, std::nullopt, box);
    line->addWidget(dot, 0, Qt::AlignTop);
    dot->setContentsMargins(0, 7, 0, 0);
    auto* words = new PaletteText(memory.text, {dmSans(14), role(&AppPalette::ink), 1.45, 0}, box);
    words->setObjectName(QStringLiteral("world-evidence-line"));
    line->addWidget(words, 0, Qt::AlignTop);
    // Undated evidence (1 January 1970) shows no time.
    if (!isEpoch(memory.createdAt)) {
      auto* when = new PaletteText(shortTime(memory.createdAt), {dmSans(12), role(&AppPalette::muted), 1.7, 1}, box);
      when->setObjectName(QStringLiteral("world-evidence-time"));
      line->addSpacing(8);
      line->addWidget(when, 0, Qt::AlignTop);
    }
    // The text and the time have no stretch of their own. This trailing stretch takes the spare
    // width, which keeps the time beside a short text instead of at the far edge.
    line->addStretch(1);
    column->addLayout(line);
  }
  return box;
}

// Builds the top of the area page from the icon down. The tags and the affinity row are added
// together with the spacing above them, so an area without them leaves no gap.
QWidget* headerOf(const WorldArea& area, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("world-area-header"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new SoftCircle({areaIcon(area.key), 26.0, role(&AppPalette::ink)}, 56, std::nullopt, box), 0,
                    Qt::AlignLeft);
  column->addSpacing(20);
  auto* title = new PaletteText(area.title, {pageTitleStyle(box, 36).font(), role(&AppPalette::ink), 1.15, 0}, box);
  title->setHeading();
  title->setObjectName(QStringLiteral("world-area-title"));
  column->addWidget(title);
  column->addSpacing(12);
  column->addWidget(new PaletteText(area.summary, {dmSans(16), role(&AppPalette::muted), 1.55, 0}, box));
  if (!area.tags.isEmpty()) {
    column->addSpacing(18);
    auto* tags = new QWidget(box);
    auto* flow = new FlowLayout(tags, 8, 8);
    for (const WorldTag& tag : area.tags) flow->addWidget(new WorldTagChip(tag, 13, tags));
    column->addWidget(tags);
  }
  if (!area.affinity.isEmpty()) {
    column->addSpacing(20);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(new SectionCaps(QStringLiteral("Affinity"), {}, 0.12, box), 0, Qt::AlignVCenter);
    row->addSpacing(12);
    // Only the first four names get a circle, while the text beside them joins the whole list: six
    // names give four circles and six written names.
    row->addWidget(new AffinityStack(area.affinity, 34, 4, box), 0, Qt::AlignVCenter);
    row->addSpacing(10);
    row->addWidget(new PaletteText(area.affinity.join(QStringLiteral(" \u00b7 ")), {dmSans(13), role(&AppPalette::muted)}, box),
                   1, Qt::AlignVCenter);
    column->addLayout(row);
  }
  return box;
}

}  // namespace

// Builds the whole card once from the unit. Without memories, arrow_, evidence_ and motion_ stay
// null, so code that uses them must be reached only when expandable() is true.
WorldUnitCard::WorldUnitCard(const LearningUnit& unit, bool expanded, QWidget* parent)
    : QAbstractButton(parent), unit_(unit) {
  setAccessibleName(unit.statement);
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::StrongFocus);
  setProperty("focusRingRadius", 28);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(22, 18, 22, 20);
  column->setSpacing(0);
  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  auto* words = new QVBoxLayout;
  words->setSpacing(0);
  if (!unit.topic.isEmpty()) {
    words->addWidget(new SectionCaps(unit.topic, QMargins(0, 0, 0, 8), 0.12, this));
  }
  auto* statement = new PaletteText(unit.statement, {dmSans(17, 500), role(&AppPalette::ink), 1.4, 0}, this);
  statement->setObjectName(QStringLiteral("world-unit-statement"));
  words->addWidget(statement);
  top->addLayout(words, 1);
  if (expandable()) {
    auto* arrow = new TurningArrow(this);
    arrow->setObjectName(QStringLiteral("world-unit-arrow"));
    arrow_ = arrow;
    top->addWidget(arrow, 0, Qt::AlignTop);
  }
  column->addLayout(top);
  if (!unit.action.isEmpty()) {
    column->addSpacing(14);
    auto* divider = new UnitDivider(this);
    divider->setObjectName(QStringLiteral("world-unit-divider"));
    column->addWidget(divider);
    column->addSpacing(14);
    auto* because = new SectionCaps(QStringLiteral("Because I know this"), QMargins(0, 0, 0, 6), 0.12, this);
    because->setObjectName(QStringLiteral("world-unit-because"));
    column->addWidget(because);
    column->addWidget(new PaletteText(unit.action, {dmSans(15), role(&AppPalette::ink, 0.85), 1.5, 0}, this));
  }
  column->addSpacing(18);
  column->addWidget(new ConfidenceBar(unit, this));
  if (expandable()) {
    evidence_ = evidenceOf(unit, this);
    // A closed card starts with its evidence both hidden and limited to height 0. It takes no room
    // in the first layout, and toggle() can show it without a jump to full height.
    evidence_->setMaximumHeight(0);
    evidence_->hide();
    column->addWidget(evidence_);
    motion_ = new AnimationController(Duration(kUnitMotionMs), this);
    // The signal's own value is ignored in favour of the eased one, so the arrow and the height
    // move on the same curve.
    connect(motion_, &AnimationController::valueChanged, this, [this](qreal) { follow(motion_->curved()); });
    setCursor(Qt::PointingHandCursor);
    // A card made open goes straight to the end position without playing the motion. expanded_ is
    // set first because follow() hides the evidence of a card that isn't expanded when the value
    // is 0. No expandedChanged is emitted, as nothing changed for the listener.
    if (expanded) {
      expanded_ = true;
      setAccessibleDescription(QStringLiteral("Expanded"));
      evidence_->show();
      motion_->setValue(1);
      follow(1);
    }
  }
  // Connected for every card, also one without evidence; toggle() returns early for those.
  connect(this, &QAbstractButton::clicked, this, [this] { toggle(); });
}

QSize WorldUnitCard::sizeHint() const { return layout()->totalSizeHint(); }

int WorldUnitCard::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

// Sets the new target at once and lets the motion catch up. Opening shows the evidence before the
// motion starts. Closing leaves it visible, and follow() hides it when the value reaches 0. The
// signal goes out at the start of the motion, so the recorded state is right even if the card is
// destroyed halfway through.
void WorldUnitCard::toggle() {
  if (!expandable()) return;
  expanded_ = !expanded_;
  setAccessibleDescription(expanded_ ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"));
  if (expanded_) {
    evidence_->show();
    motion_->forward();
  } else {
    motion_->reverse();
  }
  emit expandedChanged(expanded_);
}

// Applies one step of the motion, from 0 (closed) to 1 (open). Needs arrow_ and evidence_, so it
// is called only for expandable cards.
void WorldUnitCard::follow(qreal value) {
  static_cast<TurningArrow*>(arrow_)->setTurn(value);
  // The evidence's height depends on how its text wraps, so it is measured at the real width.
  // Before the evidence has a width, the card's width less its side margins (22 + 22 = 44) stands
  // in, and never less than 1.
  const int full = evidence_->layout()->totalHeightForWidth(std::max(1, evidence_->width() > 0 ? evidence_->width() : width() - 44));
  // With a full height of 120, a value of 0.25 allows 30. At 1 the limit is lifted instead of
  // fixed at the full height, so an open card can still grow when a narrower window wraps its text
  // onto more lines.
  evidence_->setMaximumHeight(value >= 1 ? QWIDGETSIZE_MAX : int(std::round(full * value)));
  // Both conditions are needed: an opening motion may also report 0 at its start, and the evidence
  // must stay visible then.
  if (value <= 0 && !expanded_) evidence_->hide();
  // Tells the surrounding layout that the card's height has changed, so that what lies below moves
  // along with the motion.
  updateGeometry();
}

// The card around it is the RowCard's: the block paints nothing of its own.
void WorldUnitCard::paintEvent(QPaintEvent*) {}

// Return and Enter are turned into a click here, and so reach toggle() by the same path as the
// mouse. Other keys, Space among them, go on to QAbstractButton.
void WorldUnitCard::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

// Sets up the fixed frame, the back button and a trailing stretch, and leaves the gap between them
// for the body. The first rebuild comes last because rebuild() inserts into column_, which must
// exist by then.
WorldAreaScreen::WorldAreaScreen(Container& container, Router* router, QString areaKey, QWidget* parent)
    : QWidget(parent), router_(router), key_(std::move(areaKey)), watcher_(this, [this] { rebuild(); }, &container) {
  setObjectName(QStringLiteral("world-area-screen"));
  column_ = scrollingColumn(this, pagePadding(this));
  QWidget* host = column_->parentWidget();
  column_->setSpacing(0);
  auto* back = new BackCircle([this] { goBack(this, QStringLiteral("/inputs")); }, 36, host);
  back->setObjectName(QStringLiteral("world-area-back"));
  column_->addWidget(back, 0, Qt::AlignLeft);
  column_->addStretch(1);
  PageRefresh::set(this, [this] { refresh(); });
  watcher_.rebuildNow();
}

// Serves both the page's refresh and the retry of the error view. The notifier keeps a value it
// holds when the fetch fails, so an area already on display isn't replaced by an error.
void WorldAreaScreen::refresh() {
  fireAndLog(watcher_.read(worldProvider.notifier())->refresh(), QStringLiteral("world refresh"));
}

// Chooses the state from the value first and the error second. A world that is held while a reload
// runs or has failed still counts as a value, so loading and error appear only when there is
// nothing to show.
void WorldAreaScreen::rebuild() {
  const AsyncValue<World> world = watcher_.watch(worldProvider);
  std::optional<WorldArea> area = world.hasValue() ? world.value()->area(key_) : std::nullopt;
  // Empty is the starting assumption: it covers both a world that lacks this key and an area that
  // is present but not known().
  int state = 2;
  if (area && area->known()) state = 3;
  else if (!world.hasValue() && world.hasError()) state = 1;
  else if (!world.hasValue()) state = 0;
  // An update that leaves this area equal keeps the body and the cards the user has opened.
  // Without this return, a change elsewhere in the world would close them all.
  if (state == state_ && (state != 3 || area == shown_)) return;
  state_ = state;
  shown_ = area;
  QWidget* host = column_->parentWidget();
  if (body_) {
    // Hiding takes the old body out of the layout at once. Deleting it later lets a handler that
    // is still running inside it, such as the error view's retry, finish first.
    body_->hide();
    body_->deleteLater();
  }
  body_ = new QWidget(host);
  body_->setObjectName(QStringLiteral("world-area-body"));
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (state == 0) {
    column->addSpacing(64);
    column->addWidget(new LoadingView(body_));
  } else if (state == 1) {
    column->addSpacing(24);
    column->addWidget(new ErrorView(world.error(), [this] { refresh(); }, body_));
  } else if (state == 2) {
    column->addSpacing(24);
    auto* empty = new EmptyView(QStringLiteral("I don't know anything here yet."), std::nullopt, VembaPose::confused, body_);
    empty->setObjectName(QStringLiteral("world-area-empty"));
    column->addWidget(empty);
  } else {
    column->addSpacing(20);
    column->addWidget(headerOf(*area, body_));
    column->addSpacing(32);
    column->addWidget(new SectionCaps(QStringLiteral("Learning units"), QMargins(0, 0, 0, 8), 0.12, body_));
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new PaletteText(QStringLiteral("What I know, and why it matters"),
                                        {pageTitleStyle(body_, 24).font(), role(&AppPalette::ink), 1.15, 0}, body_),
                        1, Qt::AlignBottom);
    auto* count = new PaletteText(QString::number(area->units.size()), {dmSans(13), role(&AppPalette::muted)}, body_);
    count->setObjectName(QStringLiteral("world-unit-count"));
    titleRow->addWidget(count, 0, Qt::AlignBottom);
    column->addLayout(titleRow);
    column->addSpacing(16);
    // Only the units near the viewport are cards; which ones are open outlives their cards.
    const QList<LearningUnit> units = area->units;
    // Positions mean something only for the list they were recorded against, so a changed area
    // starts with a new set and all its cards closed. Old cards hold the old set through their own
    // pointer until they are deleted, and can't write into this one.
    opened_ = std::make_shared<QSet<int>>();
    auto* cards = new VirtualColumn(body_);
    cards->setObjectName(QStringLiteral("world-units"));
    cards->setSpacing(12);
    cards->setEstimatedRowHeight(160);
    cards->setWholeUpTo(40);
    // The list and the set are captured by value because rows may be built long after rebuild()
    // has returned. If the card at position 3 is opened, 3 enters the set, and a later card for
    // that position is constructed expanded.
    cards->setRows([units, opened = opened_](int i, QWidget* parent) -> QWidget* {
      auto* unit = new WorldUnitCard(units.at(i), opened->contains(i));
      unit->setObjectName(QStringLiteral("world-unit-") + QString::number(i));
      QObject::connect(unit, &WorldUnitCard::expandedChanged, unit, [opened, i](bool open) {
        if (open) opened->insert(i);
        else opened->remove(i);
      });
      return new RowCard({unit}, 28, QMargins(), false, parent);
    });
    cards->setCount(int(units.size()));
    column->addWidget(cards);
  }
  // Position 1 is just after the back button and before the stretch. An old body awaiting deletion
  // is pushed to position 2, where it takes no room because it is hidden.
  column_->insertWidget(1, body_);
}

}  // namespace vemba
