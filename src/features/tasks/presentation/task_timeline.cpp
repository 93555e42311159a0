/*
 * Draws a run of task steps as a column of rows, with toggle lines that fold and unfold it. Input
 * arrives through setSteps(), which stores it and calls build() only if something visible changed;
 * setExpanded() changes the one stored flag and rebuilds later, from the event loop. build()
 * throws away all lines and makes them again from input_, so no row holds state of its own.
 * Folding depends on whether the run is live: a finished run of four or more steps shrinks to one
 * line, a live one shows its last kLiveWindow steps.
 */
#include "features/tasks/presentation/task_timeline.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/ui/accessibility.h"
#include "core/widgets/icon_glyph.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/pulsing_dot.h"
#include "core/widgets/row_sizing.h"
#include "core/widgets/widget_paint.h"

namespace vemba {

namespace {

// Rows and toggles both use this width and a gap of 10 after it, which keeps their marks and words
// in the same columns.
constexpr int kMark = 16;
constexpr qreal kTextSize = 13.5;

// Passed as function pointers and called while painting, so the icon takes the palette in force at
// that moment and not the one at construction.
QColor successOf(const QWidget* w) { return AppPalette::of(w).success; }
QColor inkOf(const QWidget* w) { return AppPalette::of(w).ink; }

// The order of the tests is the priority: a failed step shows the warning even if it is also the
// current one, and waiting replaces the pulsing dot with a pause sign.
QWidget* markFor(const TimelineEntry& entry, bool current, bool waiting, QWidget* parent) {
  if (entry.failed) return new IconGlyph(QStringLiteral("warning"), role(&AppPalette::muted), kMark, parent);
  if (waiting) return new IconGlyph(QStringLiteral("pause"), role(&AppPalette::clay), kMark, parent);
  if (current) {
    // The dot sits centred in the mark's square.
    auto* box = new QWidget(parent);
    box->setFixedSize(kMark, kMark);
    auto* dot = new PulsingDot(role(&AppPalette::clay), 6, Duration(0), Duration(1300), box);
    dot->setObjectName(QStringLiteral("step-current"));
    auto* center = new QHBoxLayout(box);
    center->setContentsMargins(0, 0, 0, 0);
    center->addWidget(dot, 0, Qt::AlignCenter);
    return box;
  }
  return new IconGlyph(QStringLiteral("check"), role(&AppPalette::success), kMark, parent);
}

QWidget* stepRow(const TimelineEntry& entry, const std::optional<QString>& host, bool current, bool waiting,
                 QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("timeline-step"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(10);
  QWidget* mark = markFor(entry, current, waiting, row);
  mark->setFixedSize(kMark, kMark);
  line->addWidget(mark, 0, Qt::AlignTop);
  auto* words = new QVBoxLayout;
  words->setContentsMargins(0, 0, 0, 0);
  words->setSpacing(2);
  auto* text = new PaletteText(
      entry.narration.text,
      PaletteText::Style{dmSans(kTextSize, current ? 500 : 400), current ? role(&AppPalette::ink)
                                                                         : role(&AppPalette::ink, 0.78),
                         1.35, 0},
      row);
  text->setObjectName(QStringLiteral("timeline-step-text"));
  QSizePolicy wraps(QSizePolicy::Expanding, QSizePolicy::Preferred);
  wraps.setHeightForWidth(true);
  text->setSizePolicy(wraps);
  words->addWidget(text);
  if (host) {
    auto* site = new PaletteText(*host, PaletteText::Style{dmSans(12), role(&AppPalette::muted), 0, 1}, row);
    site->setObjectName(QStringLiteral("timeline-step-host"));
    // With the Ignored policy a long host name cannot widen the row; it gets the width that is
    // there.
    site->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    words->addWidget(site);
  }
  line->addLayout(words, 1);
  // The row is announced as one text, with the host after a comma when this row shows one.
  setAccessibleRole(row, QAccessible::StaticText,
                    entry.narration.text + (host ? QStringLiteral(", ") + *host : QString()));
  row->setSizePolicy(wraps);
  return row;
}

}  // namespace

// ---- TimelineToggle

TimelineToggle::TimelineToggle(QString icon, QString text, QString action, QColor (*iconColor)(const QWidget*),
                               QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), action_(std::move(action)), iconColor_(iconColor) {
  setObjectName(QStringLiteral("timeline-toggle"));
  setText(text);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setProperty("focusRingRadius", 10);
  setAccessibleName(action_.isEmpty() ? text : text + QStringLiteral(", ") + action_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Adds up what paintEvent() lays out: 16 for the icon, 10 for the gap, the words, 8 at the right
// edge, then the dot and the action in their own weights. Change the two together, or the words
// are elided at the preferred width. The sum is rounded up for the same reason.
QSize TimelineToggle::sizeHint() const {
  const QFontMetricsF regular(dmSans(kTextSize));
  const QFontMetricsF medium(dmSans(kTextSize, 500));
  qreal width = kMark + 10 + regular.horizontalAdvance(text()) + 8;
  if (!action_.isEmpty()) width += regular.horizontalAdvance(QStringLiteral("  ·  ")) + medium.horizontalAdvance(action_);
  return {int(std::ceil(width)), 30};
}

QSize TimelineToggle::minimumSizeHint() const { return {kMark + 10 + 40, 30}; }

void TimelineToggle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& p = AppPalette::of(this);
  if (isDown() || underMouse()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(p.ink, isDown() ? 0.08 : 0.04));
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
  }
  // The icon stands in the rows' mark column.
  const QRectF mark(0, (height() - kMark) / 2.0, kMark, kMark);
  drawIcon(painter, mark, icon_, iconColor_(this));
  const QFont regular = dmSans(kTextSize);
  const QFont medium = dmSans(kTextSize, 500);
  const qreal left = mark.right() + 10;
  // In a toggle 300 wide, left is 26 and room is 266. If the dot and action need 60, the words are
  // elided to 206; the action keeps its full width, since it tells what a press does.
  const qreal room = width() - left - 8;
  qreal actionWidth = 0;
  const QString dot = QStringLiteral("  ·  ");
  if (!action_.isEmpty())
    actionWidth = QFontMetricsF(regular).horizontalAdvance(dot) + QFontMetricsF(medium).horizontalAdvance(action_);
  const QString words = QFontMetricsF(regular).elidedText(text(), Qt::ElideRight, std::max<qreal>(0, room - actionWidth));
  painter.setFont(regular);
  painter.setPen(withAlpha(p.ink, 0.78));
  const qreal wordsWidth = QFontMetricsF(regular).horizontalAdvance(words);
  painter.drawText(QRectF(left, 0, wordsWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, words);
  if (action_.isEmpty()) return;
  // The action follows the words as drawn, after eliding, and not the right edge.
  qreal x = left + wordsWidth;
  painter.setPen(withAlpha(p.ink, 0.35));
  painter.drawText(QRectF(x, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter, dot);
  x += QFontMetricsF(regular).horizontalAdvance(dot);
  painter.setFont(medium);
  painter.setPen(p.ink);
  painter.drawText(QRectF(x, 0, std::max<qreal>(0, width() - x), height()), Qt::AlignLeft | Qt::AlignVCenter, action_);
}

// Return and Enter press the toggle too; other keys, Space among them, go to the base class.
void TimelineToggle::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

// ---- TaskTimeline

TaskTimeline::TaskTimeline(QWidget* parent) : StepsView(parent), column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("task-timeline"));
  setAccessibleRole(this, QAccessible::Grouping, QStringLiteral("Vemba’s steps"));
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(8);
  QSizePolicy wraps(QSizePolicy::Expanding, QSizePolicy::Preferred);
  wraps.setHeightForWidth(true);
  setSizePolicy(wraps);
}

// For a run known at once: the delegated constructor sets up the column first, because setSteps()
// builds into it.
TaskTimeline::TaskTimeline(QList<TimelineEntry> entries, bool live, bool waiting, QWidget* parent)
    : TaskTimeline(parent) {
  StepsInput input;
  input.entries = std::move(entries);
  input.live = live;
  input.waiting = waiting;
  setSteps(input);
}

// Searches from the end, so a run over several sites is named after the last one visited. Empty
// hosts are passed over, and a run with none gives nullopt.
std::optional<QString> TaskTimeline::siteOfRun(const QList<TimelineEntry>& entries) {
  for (auto it = entries.crbegin(); it != entries.crend(); ++it)
    if (it->narration.host && !it->narration.host->isEmpty()) return it->narration.host;
  return std::nullopt;
}

// built_ makes the first call build even when the input equals the default one. The input is
// stored in either case, so a new onExpanded callback takes effect without a rebuild, though it is
// not part of the comparison.
void TaskTimeline::setSteps(const StepsInput& input) {
  const bool same = built_ && input.entries == input_.entries && input.live == input_.live &&
                    input.waiting == input_.waiting && input.expanded == input_.expanded;
  input_ = input;
  if (!same) build();
}

void TaskTimeline::setExpanded(bool expanded) {
  // Rebuilt after the press that asked it returns: the pressed toggle goes with the old lines.
  QPointer<TaskTimeline> self(this);
  // Focus is read now, before the rebuild removes the widget that may hold it.
  QWidget* focused = window()->focusWidget();
  const bool hadFocus = focused && isAncestorOf(focused);
  QMetaObject::invokeMethod(
      this,
      [self, expanded, hadFocus] {
        // By the time this runs the timeline may be gone, or a second press or setSteps() may
        // already have set the same state; then there is neither a rebuild nor a callback.
        if (!self || self->input_.expanded == expanded) return;
        self->input_.expanded = expanded;
        self->build();
        // The keyboard stays on the line that opens or folds the run.
        if (hadFocus && !self->toggles().isEmpty()) {
          // The old toggles have lost their parent in build(), so only new ones are found here.
          // The new one is not shown yet and a hidden widget cannot take the focus at once, hence
          // show() first.
          TimelineToggle* toggle = self->toggles().constLast();
          toggle->show();
          toggle->setFocus(Qt::TabFocusReason);
        }
        if (self->input_.onExpanded) self->input_.onExpanded(expanded);
      },
      Qt::QueuedConnection);
}

void TaskTimeline::build() {
  built_ = true;
  // takeAt() hands over the layout item but not its widget, so the two are disposed of separately.
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Off the timeline now, gone once the event that may be pressing it returns.
      w->hide();
      // Clearing the parent also takes the old lines out of findChildren() at once, which
      // shownRows() and toggles() rely on before the deferred deletion happens.
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
  const QList<TimelineEntry>& entries = input_.entries;
  const int n = static_cast<int>(entries.size());
  if (n == 0) {
    updateGeometry();
    return;
  }
  const bool expanded = input_.expanded;
  // Three finished steps are listed in full; four become one line that starts "4 steps", with the
  // site added if an entry has one.
  if (!expanded && !input_.live && n >= 4) {
    QString text = QString::number(n) + QStringLiteral(" steps");
    if (const auto site = siteOfRun(entries)) text += QStringLiteral(" on ") + siteName(*site);
    auto* toggle = new TimelineToggle(QStringLiteral("check"), text, QStringLiteral("Show"), &successOf, this);
    connect(toggle, &QAbstractButton::clicked, this, [this] { setExpanded(true); });
    column_->addWidget(toggle);
    updateGeometry();
    return;
  }
  // If kLiveWindow were 3, a live run of 8 would start at 5 and announce "5 earlier steps". An
  // expanded run starts at 0, and so does a finished one short enough to get here.
  const int first = expanded || !input_.live ? 0 : std::max(0, n - kLiveWindow);
  if (first > 0) {
    const QString text =
        first == 1 ? QStringLiteral("1 earlier step") : QString::number(first) + QStringLiteral(" earlier steps");
    auto* toggle = new TimelineToggle(QStringLiteral("more_horiz"), text, QStringLiteral("Show"), &inkOf, this);
    connect(toggle, &QAbstractButton::clicked, this, [this] { setExpanded(true); });
    column_->addWidget(toggle);
  }
  // A host is shown only where it changes. Entries on a, a, none, a, b show it on the first and
  // the last: an entry without a host does not reset the memory. It starts empty at the first
  // visible row, so hidden steps do not suppress a host.
  std::optional<QString> lastHost;
  for (int i = first; i < n; ++i) {
    const TimelineEntry& entry = entries.at(i);
    std::optional<QString> host;
    if (entry.narration.host && !entry.narration.host->isEmpty()) {
      if (entry.narration.host != lastHost) host = entry.narration.host;
      lastHost = entry.narration.host;
    }
    // Only the last entry of a live run is current, and waiting applies to that row alone; a
    // finished run has neither.
    const bool current = input_.live && i == n - 1;
    column_->addWidget(stepRow(entry, host, current, current && input_.waiting, this));
  }
  // A live run that fits in the window looks the same folded, so it gets no line to fold it.
  if (expanded && n > kLiveWindow) {
    auto* toggle = new TimelineToggle(QStringLiteral("expand_less"), QStringLiteral("Fewer steps"), QString(), &inkOf, this);
    connect(toggle, &QAbstractButton::clicked, this, [this] { setExpanded(false); });
    column_->addWidget(toggle);
  }
  updateGeometry();
}

// Reads the rows back from the widgets by object name, so it reports what is on screen and depends
// on the name set in stepRow().
QStringList TaskTimeline::shownRows() const {
  QStringList out;
  for (const auto* text : findChildren<PaletteText*>(QStringLiteral("timeline-step-text"))) out.append(text->text());
  return out;
}

QList<TimelineToggle*> TaskTimeline::toggles() const {
  QList<TimelineToggle*> out;
  for (auto* toggle : findChildren<TimelineToggle*>()) out.append(toggle);
  return out;
}

int TaskTimeline::heightForWidth(int width) const { return layoutHeightFor(layout(), width); }

// The height depends on the width, so the hint assumes a width of 360 and gives the height that
// the lines need there.
QSize TaskTimeline::sizeHint() const { return {360, heightForWidth(360)}; }

namespace {

StepsView* makeTimeline(QWidget* parent) { return new TaskTimeline(parent); }

// Constructed during static initialisation, which hands over the factory without any call from
// elsewhere in this code.
const StepsViewRegistration timelineView(&makeTimeline);

}  // namespace

}  // namespace vemba
#include "moc_task_timeline.cpp"
