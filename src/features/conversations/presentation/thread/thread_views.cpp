/*
 * Holds the parts a thread page is put together from: the frame that stacks top, body and bottom,
 * the bars and tabs above, the list of what is being handled, and the small overlays. The owner
 * pushes state in through the show and set methods and gets taps back through callbacks.
 * ThreadFrame places body, fades and overlays by hand and watches their events to know when to do
 * it again. Several widgets paint themselves with fixed offsets, so their size hints, painting and
 * child positions have to be changed together.
 */
#include "features/conversations/presentation/thread/thread_views.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shell/app_shell.h"
#include "core/design/app_palette.h"
#include "core/design/curves.h"
#include "core/ui/animation_controller.h"
#include "core/utils/time_labels.h"
#include "core/widgets/back_circle.h"
#include "core/widgets/color_role.h"
#include "core/widgets/mascot_orb.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/vemba_loader.h"
#include "core/widgets/widget_paint.h"
#include "features/conversations/domain/intent_labels.h"
#include "features/conversations/presentation/widgets/assistant_thinking.h"
#include "features/conversations/presentation/widgets/round_icon_button.h"
#include "features/tasks/domain/task_texts.h"

namespace vemba {

namespace {

// A fade from the page background into the body (or back), over one edge; it takes no input.
class EdgeFade : public QWidget {
public:
  EdgeFade(bool fromTop, QWidget* parent) : QWidget(parent), fromTop_(fromTop) {
    // The fade lies over the body's edge, so clicks and wheel turns there must pass through to the
    // body.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QColor solid = AppPalette::of(this).background;
    QColor clear = solid;
    // The clear end keeps the background's own colour at alpha 0. Plain transparent is black at
    // alpha 0, and could tint the middle of the fade.
    clear.setAlpha(0);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, fromTop_ ? solid : clear);
    g.setColorAt(1, fromTop_ ? clear : solid);
    p.fillRect(rect(), g);
  }

private:
  bool fromTop_;
};

// Takes a pointer to a palette member, not a colour value, so the text names its role in the
// palette. `lines` of 0 sets no limit.
PaletteText* paletteText(const QString& value, qreal size, int weight, QColor AppPalette::*color, int lines,
                         QWidget* parent, qreal spacing = 0) {
  return new PaletteText(value, PaletteText::Style{dmSans(size, weight, spacing), role(color), 0, lines}, parent);
}

// A borderless round button: the page shows through until hover or press.
QAbstractButton* iconButton(const QString& icon, const QString& tip, const QString& key, std::function<void()> onTap,
                            QWidget* parent) {
  auto* button = new RoundIconButton(
      icon, tip, RoundIconButton::Look{fixedColor(Qt::transparent), role(&AppPalette::ink)}, 40, 24, parent);
  button->setObjectName(key);
  // The callback is moved into the connection and goes with the button; an empty one is ignored.
  QObject::connect(button, &QAbstractButton::clicked, button, [onTap = std::move(onTap)] {
    if (onTap) onTap();
  });
  return button;
}

}  // namespace

// ThreadFrame

ThreadFrame::ThreadFrame(QWidget* top, QWidget* body, QWidget* bottom, QWidget* parent)
    : QWidget(parent), host_(new QWidget(this)), body_(body) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Top and bottom may be null and are then left out; the body is used unchecked and must exist.
  if (top) column->addWidget(top);
  // The host takes all the height that top and bottom leave.
  column->addWidget(host_, 1);
  if (bottom) column->addWidget(bottom);
  // The body is put in the host without a layout, because fades and overlays must share its area;
  // placeOverlays() gives it the host's full size.
  body_->setParent(host_);
  topFade_ = new EdgeFade(true, host_);
  topFade_->setObjectName(QStringLiteral("thread-top-fade"));
  bottomFade_ = new EdgeFade(false, host_);
  bottomFade_->setObjectName(QStringLiteral("thread-fade"));
  // The host's resize is the frame's cue to place everything, as the column layout sets its size
  // only later.
  host_->installEventFilter(this);
}

// The host becomes the overlay's parent and so its owner. The list keeps a guarded pointer, so an
// overlay deleted elsewhere is skipped when placing.
void ThreadFrame::addOverlay(QWidget* overlay, Qt::Alignment edge, int distance) {
  overlay->setParent(host_);
  overlays_.append({overlay, edge, distance});
  // Lets the overlay ask for a new place when it is shown or its contents change size.
  overlay->installEventFilter(this);
  placeOverlays();
}

// Only visibility changes here; hidden fades are still placed, so they fit when shown again.
void ThreadFrame::setFadesShown(bool shown) {
  topFade_->setVisible(shown);
  bottomFade_->setVisible(shown);
}

void ThreadFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), AppPalette::of(this).background);
}

// For the host only a resize matters; for an overlay, a layout request or being shown, when its
// size hint may differ from the last placing. The event is passed on, never swallowed.
bool ThreadFrame::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == host_ && event->type() == QEvent::Resize) ||
      (watched != host_ && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)))
    placeOverlays();
  return QWidget::eventFilter(watched, event);
}

void ThreadFrame::placeOverlays() {
  const QRect r = host_->rect();
  body_->setGeometry(r);
  topFade_->setGeometry(0, 0, r.width(), kTopFade);
  bottomFade_->setGeometry(0, r.height() - kBottomFade, r.width(), kBottomFade);
  // The stacking order is set on each pass: body, then fades, then overlays in the order they were
  // added, so a later overlay covers an earlier one.
  topFade_->raise();
  bottomFade_->raise();
  for (const Overlay& o : overlays_) {
    if (!o.widget) continue;
    // An overlay gets its size hint, cut down to the host if the host is smaller.
    const QSize size = o.widget->sizeHint().boundedTo(r.size());
    const int x = (r.width() - size.width()) / 2;
    // In a host of 400 by 600, an overlay of 150 by 30 at distance 12 goes to x 125, and y 558
    // from the bottom or 12 from the top. An edge without AlignBottom counts as top.
    const int y = o.edge & Qt::AlignBottom ? r.height() - o.distance - size.height() : o.distance;
    o.widget->setGeometry(x, y, size.width(), size.height());
    o.widget->raise();
  }
}

// EndButton

EndButton::EndButton(std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), loader_(new VembaLoader(14, std::nullopt, this)) {
  setObjectName(QStringLiteral("end-button"));
  setText(QStringLiteral("End"));
  setToolTip(QStringLiteral("End"));
  setCursor(Qt::PointingHandCursor);
  loader_->hide();
  connect(this, &QAbstractButton::clicked, this, [this, onTap = std::move(onTap)] {
    // Taps are dropped here while busy; the button itself is not disabled.
    if (!busy_ && onTap) onTap();
  });
}

void EndButton::setBusy(bool busy) {
  busy_ = busy;
  loader_->setVisible(busy);
  const QSize s = loader_->sizeHint();
  // Centred from the current height, at the left where the red square is painted when idle.
  // Calling this again also places it anew.
  loader_->setGeometry(10, (height() - s.height()) / 2, s.width(), s.height());
  update();
}

// The width leaves 34 pixels for the label: 30 before it and 6 after it are taken in paintEvent().
QSize EndButton::sizeHint() const { return QSize(70, 34); }

void EndButton::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Half a pixel in on each side keeps the whole 1 pixel outline inside the widget; the radius of
  // half the height gives round ends.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(palette.line, 1));
  p.setBrush(palette.card);
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  if (!busy_) {
    p.setPen(Qt::NoPen);
    p.setBrush(palette.danger);
    // A square of 10 pixels centred on the height: in a button 34 high it runs from y 12 to 22.
    p.drawRoundedRect(QRectF(14, height() / 2.0 - 5, 10, 10), 2, 2);
  }
  p.setPen(palette.ink);
  p.setFont(dmSans(13, 500));
  p.drawText(QRectF(30, 0, width() - 36, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ThreadHeader

ThreadHeader::ThreadHeader(std::function<void()> onBack, std::function<void()> onEnd, QWidget* parent)
    : QWidget(parent) {
  setFixedHeight(68);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(20, 0, 20, 0);
  row_->setSpacing(12);
  row_->addWidget(new BackCircle(std::move(onBack), 36, this));
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  // Stretches above and below keep the title centred, with or without a caption.
  column->addStretch();
  title_ = paletteText(QString(), 18, 500, &AppPalette::ink, 1, this);
  title_->setObjectName(QStringLiteral("thread-title"));
  caption_ = paletteText(QString(), 11, 400, &AppPalette::muted, 1, this, 1.1);
  caption_->setObjectName(QStringLiteral("thread-caption"));
  column->addWidget(title_);
  column->addWidget(caption_);
  column->addStretch();
  row_->addLayout(column, 1);
  end_ = new EndButton(std::move(onEnd), this);
  end_->hide();
  row_->addWidget(end_);
}

void ThreadHeader::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Room for the floating menu button when the page shows it.
  row_->setContentsMargins(MenuVisibility::of(this) ? 72 : 20, 0, 20, 0);
}

// Fills the header; as it hides QWidget::show() by name, visibility is set through setVisible() or
// by the parent.
void ThreadHeader::show(const QString& title, const QString& caption, bool endShown) {
  title_->setText(title);
  caption_->setText(caption);
  // An empty caption is hidden so that it takes no line and no spacing under the title.
  caption_->setVisible(!caption.isEmpty());
  end_->setVisible(endShown);
  // A hidden End must not come back still busy for a later run.
  if (!endShown) end_->setBusy(false);
}

QString ThreadHeader::title() const { return title_->text(); }

// GroupTopBar

GroupTopBar::GroupTopBar(std::function<void()> onBack, std::function<void()> onEnd, std::function<void()> onMore,
                         QWidget* parent)
    : QWidget(parent) {
  setFixedHeight(68);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(12, 0, 8, 0);
  row_->setSpacing(8);
  row_->addWidget(iconButton(QStringLiteral("chevron_left"), QStringLiteral("Back"), QStringLiteral("intent-back"),
                             std::move(onBack), this));
  emoji_ = new QLabel(this);
  emoji_->setFixedSize(32, 32);
  emoji_->setAlignment(Qt::AlignCenter);
  emoji_->setFont(dmSans(17));
  row_->addWidget(emoji_);
  auto* column = new QVBoxLayout;
  column->setSpacing(1);
  column->addStretch();
  title_ = paletteText(QString(), 16, 600, &AppPalette::ink, 1, this);
  column->addWidget(title_);
  column->addWidget(paletteText(QStringLiteral("You"), 11, 400, &AppPalette::muted, 1, this));
  column->addStretch();
  row_->addLayout(column, 1);
  end_ = new EndButton(std::move(onEnd), this);
  end_->hide();
  row_->addWidget(end_);
  more_ = iconButton(QStringLiteral("more_horiz"), QStringLiteral("More"), QStringLiteral("intent-menu"),
                     std::move(onMore), this);
  row_->addWidget(more_);
}

void GroupTopBar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Leaves room at the left for the floating menu button when it is shown; the right margin stays
  // at 8.
  row_->setContentsMargins(MenuVisibility::of(this) ? 64 : 12, 0, 8, 0);
}

// Copes with no conversation yet: emoji and title then come from their fallbacks. The owner
// decides on End and More, which are not derived from the conversation here.
void GroupTopBar::show(const std::optional<Conversation>& conversation, bool endShown, bool moreEnabled) {
  emoji_->setText(conversation ? displayEmoji(*conversation) : categoryEmoji(std::nullopt));
  title_->setText(threadTitle(conversation));
  end_->setVisible(endShown);
  if (!endShown) end_->setBusy(false);
  more_->setEnabled(moreEnabled);
}

QString GroupTopBar::emoji() const { return emoji_->text(); }

// WorkingOrbRow

WorkingOrbRow::WorkingOrbRow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("intent-working-orb"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(20, 0, 20, 4);
  row->setSpacing(10);
  orb_ = new MascotOrb(MascotState::thinking, 64, this);
  orb_->setFixedSize(orb_->sizeHint());
  text_ = paletteText(QString(), 13, 400, &AppPalette::muted, 2, this);
  row->addWidget(orb_, 0, Qt::AlignVCenter);
  row->addWidget(text_, 1, Qt::AlignVCenter);
  // Orb height plus the layout's bottom margin of 4: an orb hint of 64 would make the row 68 high,
  // whatever the text holds.
  setFixedHeight(orb_->sizeHint().height() + 4);
}

QString WorkingOrbRow::textFor(const Conversation& conversation) {
  // Trimmed first, so an activity of only spaces falls through to the status texts below.
  const QString activity = conversation.activity.value_or(QString()).trimmed();
  if (!activity.isEmpty()) return narrateStatus(activity);
  return conversation.status == ConversationStatus::waiting ? QStringLiteral("Waiting for you")
                                                            : QStringLiteral("Vemba is on it…");
}

void WorkingOrbRow::show(const Conversation& conversation) {
  const bool waiting = conversation.status == ConversationStatus::waiting;
  const QString line = textFor(conversation);
  // The status decides the orb and the colour even when an activity supplies the words, so waiting
  // is still visible.
  orb_->setState(waiting ? MascotState::needsYou : MascotState::thinking);
  text_->setText(line);
  text_->setColor(role(waiting ? &AppPalette::ink : &AppPalette::muted));
  // Gives a screen reader the whole line as the row's name, with the speaker first.
  setAccessibleName(QStringLiteral("Vemba: ") + line);
}

QString WorkingOrbRow::text() const { return text_->text(); }

// GroupTabBar

namespace {
// Both tables are indexed by the value of GroupTab, so their order has to follow the enum, with
// conversation at 0 and handled at 1.
const QString kTabLabels[] = {QStringLiteral("Conversation"), QStringLiteral("Being handled")};
const QString kTabNames[] = {QStringLiteral("conversation"), QStringLiteral("handled")};
}  // namespace

GroupTabBar::GroupTabBar(std::function<void(GroupTab)> onSelect, QWidget* parent)
    : QWidget(parent), onSelect_(std::move(onSelect)) {
  setFixedHeight(46);
  // Each tab is a button of its own, for keys, keyboard and assistive technology; the bar paints them.
  for (GroupTab tab : {GroupTab::conversation, GroupTab::handled}) {
    auto* button = new QToolButton(this);
    const int i = static_cast<int>(tab);
    button->setObjectName(QStringLiteral("intent-tab-") + kTabNames[i]);
    button->setAccessibleName(kTabLabels[i]);
    // A click toggles the button's own check mark at once; show() then sets the marks to the tab
    // that is really selected.
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
    button->setCursor(Qt::PointingHandCursor);
    // Only reports the choice. The painted selection follows tab_, which changes when the owner
    // calls show().
    connect(button, &QToolButton::clicked, this, [this, tab] {
      if (onSelect_) onSelect_(tab);
    });
    buttons_.append(button);
  }
}

// The buttons were added in enum order, so the index can be compared with the tab's value.
// `pending` is the number in the badge; 0 or less draws none.
void GroupTabBar::show(GroupTab tab, int pending) {
  tab_ = tab;
  pending_ = pending;
  for (int i = 0; i < buttons_.size(); ++i) buttons_[i]->setChecked(i == static_cast<int>(tab));
  update();
}

QSize GroupTabBar::sizeHint() const { return QSize(300, 46); }

// Splits the centred pill, 300 wide with 4 pixels of padding at each end, into two halves of 146.
// In a bar 400 wide the pill starts at 50, the first tab covers 54 to 200 and the second 200 to
// 346; both run from y 6 to 40.
QRectF GroupTabBar::tabRect(GroupTab tab) const {
  const qreal w = 300;
  const QRectF pill((width() - w) / 2, 4, w, 38);
  const qreal half = (pill.width() - 8) / 2;
  return QRectF(pill.left() + 4 + half * static_cast<int>(tab), pill.top() + 2, half, 34);
}

void GroupTabBar::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Has to match the pill in tabRect(), or the selected tab would be drawn off its place.
  const QRectF pill((width() - 300) / 2.0, 4, 300, 38);
  p.setPen(QPen(palette.hairline, 1));
  p.setBrush(palette.glass);
  p.drawRoundedRect(pill, 19, 19);
  for (GroupTab tab : {GroupTab::conversation, GroupTab::handled}) {
    const int i = static_cast<int>(tab);
    const QRectF r = tabRect(tab);
    // The button gets the same rectangle the tab is painted in, so the clickable area follows the
    // drawing after a resize.
    buttons_[i]->setGeometry(r.toRect());
    const bool selected = tab == tab_;
    if (selected) {
      p.setPen(Qt::NoPen);
      p.setBrush(palette.secondary);
      p.drawRoundedRect(r, 17, 17);
    }
    QFont font = dmSans(13, selected ? 500 : 400);
    p.setFont(font);
    const QFontMetricsF fm(font);
    const QString icon = tab == GroupTab::conversation ? QStringLiteral("💬") : QStringLiteral("✓");
    const qreal labelWidth = fm.horizontalAdvance(kTabLabels[i]);
    const bool badge = tab == GroupTab::handled && pending_ > 0;
    const QString count = QString::number(pending_);
    // At least as wide as its height of 18, so a single digit sits in a circle; a count 14 pixels
    // wide gives 24.
    const qreal badgeWidth = badge ? std::max<qreal>(18, fm.horizontalAdvance(count) + 10) : 0;
    // Icon, gap, label and perhaps gap and badge are measured first, so the group can be centred
    // as one. A label of 80 without a badge makes 102, starting 51 left of the tab's centre; a
    // badge of 18 makes it 126.
    const qreal total = 16 + 6 + labelWidth + (badge ? 6 + badgeWidth : 0);
    qreal x = r.center().x() - total / 2;
    p.setPen(selected ? palette.ink : palette.muted);
    QFont iconFont = dmSans(11);
    p.setFont(iconFont);
    p.drawText(QRectF(x, r.top(), 16, r.height()), Qt::AlignCenter, icon);
    // Past the icon's 16 pixels and the gap of 6, as counted in the total.
    x += 22;
    p.setFont(font);
    p.drawText(QRectF(x, r.top(), labelWidth + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft, kTabLabels[i]);
    x += labelWidth + 6;
    if (badge) {
      const QRectF b(x, r.center().y() - 9, badgeWidth, 18);
      p.setPen(Qt::NoPen);
      p.setBrush(palette.primary);
      p.drawRoundedRect(b, 9, 9);
      p.setPen(palette.onPrimary);
      p.setFont(dmSans(11, 600));
      p.drawText(b, Qt::AlignCenter, count);
    }
  }
}

void GroupTabBar::mouseReleaseEvent(QMouseEvent* event) { QWidget::mouseReleaseEvent(event); }

// BeingHandledView

BeingHandledView::BeingHandledView(QWidget* parent) : QWidget(parent), scroll_(new QScrollArea(this)) {
  scroll_->setObjectName(QStringLiteral("being-handled-list"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Together with the unfilled content widget, this lets the page background show through the
  // list.
  scroll_->viewport()->setAutoFillBackground(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll_);
}

// Rebuilds the whole list on each call: the live card, then cards that need the user, then past
// activity, and a single line when there is none of these. Nothing is kept from the last call, so
// widgets made by `cards` must not be held on to across calls.
void BeingHandledView::show(const std::optional<Conversation>& conversation, const MessageList& messages,
                            const CardBuilder& cards, const QSet<QString>& resolving, QWidget* liveCard) {
  content_ = new QWidget;
  content_->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(20, 8, 20, 24);
  column->setSpacing(0);
  bool any = false;
  if (liveCard) {
    // Moved into the new content before setWidget() deletes the old one, so a card passed again is
    // not deleted with its former parent.
    liveCard->setParent(content_);
    column->addWidget(liveCard);
    column->addSpacing(20);
    any = true;
  }
  const QList<int> pending = pendingCards(messages);
  if (!pending.isEmpty()) {
    column->addWidget(paletteText(QStringLiteral("Needs you"), 12, 600, &AppPalette::muted, 1, content_, 1.1));
    column->addSpacing(8);
    for (int i : pending) {
      // A missing builder, or one that returns null, falls back to the card's title as plain text.
      // That reads the card unchecked, so pendingCards() must give only messages that have one.
      QWidget* card = cards ? cards(messages.at(i), resolving.contains(messages.at(i).id), content_) : nullptr;
      if (!card) card = paletteText(messages.at(i).card->title, 14, 500, &AppPalette::ink, 0, content_);
      column->addWidget(card);
      column->addSpacing(12);
    }
    column->addSpacing(8);
    any = true;
  }
  QList<int> activity;
  // Walks from the end, so the last message comes first: activity at 1, 4 and 6 is listed as 6, 4,
  // 1.
  for (int i = messages.size() - 1; i >= 0; --i)
    if (messages.at(i).role == MessageRole::activity) activity.append(i);
  if (!activity.isEmpty()) {
    column->addWidget(paletteText(QStringLiteral("What Vemba did"), 12, 600, &AppPalette::muted, 1, content_, 1.1));
    column->addSpacing(8);
    for (int i : activity) {
      const Message& m = messages.at(i);
      auto* row = new QWidget(content_);
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(0, 6, 0, 6);
      // A blank text falls back to the message's title, and without one the row shows just its
      // time.
      const QString said = m.text.trimmed().isEmpty() ? m.title.value_or(QString()) : m.text.trimmed();
      line->addWidget(paletteText(said, 14, 400, &AppPalette::ink, 3, row), 1);
      line->addWidget(paletteText(clockLabel(m.createdAt), 12, 400, &AppPalette::muted, 1, row), 0, Qt::AlignTop);
      column->addWidget(row);
    }
    any = true;
  }
  // Cleared first, so emptyText() is empty whenever there is something in the list.
  empty_.clear();
  if (!any) {
    // With nothing to list, a conversation at work or one that needs the user reads as starting;
    // otherwise, or without a conversation, nothing is being handled.
    const bool busy =
        conversation && (conversation->status == ConversationStatus::working || conversation->needsYou > 0);
    empty_ = busy ? QStringLiteral("Vemba is getting started…") : QStringLiteral("Nothing being handled right now.");
    column->addSpacing(48);
    auto* line = paletteText(empty_, 14, 400, &AppPalette::muted, 0, content_);
    column->addWidget(line, 0, Qt::AlignHCenter);
  }
  // Takes up the spare height, so short content stays at the top instead of spreading out.
  column->addStretch();
  scroll_->setWidget(content_);  // the previous content goes with it
}

QString BeingHandledView::emptyText() const { return empty_; }

// JumpToLatestButton

JumpToLatestButton::JumpToLatestButton(std::function<void()> onTap, QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("jump-to-latest"));
  setText(QStringLiteral("Jump to latest"));
  setCursor(Qt::PointingHandCursor);
  connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
    if (onTap) onTap();
  });
}

// Adds up what paintEvent() draws: 16 of padding, an arrow slot of 14, a gap of 6, the label and
// 16 again. A label of 90 by 15 gives 142 by 31. The font has to be the same in both.
QSize JumpToLatestButton::sizeHint() const {
  const QFontMetrics fm(dmSans(12, 500));
  return QSize(16 + 14 + 6 + fm.horizontalAdvance(text()) + 16, 8 + std::max(14, fm.height()) + 8);
}

void JumpToLatestButton::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(palette.hairline, 1));
  p.setBrush(palette.card);
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  // The same shape again, so the glass colour lies over the card colour and not straight over the
  // list behind the button.
  p.setBrush(palette.glass);
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  // A downward arrow, then the label.
  QPen pen(palette.primary, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  // The middle of the 14 pixel arrow slot, which runs from 16 to 30. The shaft is 10 high, and the
  // two strokes of the head meet at its lower end.
  const qreal cx = 16 + 7;
  const qreal cy = height() / 2.0;
  p.drawLine(QPointF(cx, cy - 5), QPointF(cx, cy + 5));
  p.drawLine(QPointF(cx - 4, cy + 1), QPointF(cx, cy + 5));
  p.drawLine(QPointF(cx + 4, cy + 1), QPointF(cx, cy + 5));
  p.setFont(dmSans(12, 500));
  p.drawText(QRectF(16 + 14 + 6, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ReconnectingHint

ReconnectingHint::ReconnectingHint(QWidget* parent)
    : QWidget(parent), fade_(new AnimationController(Duration(kFadeMs), this)) {
  setObjectName(QStringLiteral("reconnecting-hint"));
  // The hint only informs, so clicks go through to the list under it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(QStringLiteral("Reconnecting…"));
  fade_->setCurve(&Curves::easeOut);
  connect(fade_, &AnimationController::valueChanged, this, [this] {
    // Keeps the widget visible during the fade-out and hides it once the value has come down to 0.
    setVisible(fade_->value() > 0);
    update();
  });
  QWidget::hide();
}

// Repeating the current state does nothing, so a fade under way is not started again. shown_ flips
// at once: isShown() is already false while the hint is still fading out.
void ReconnectingHint::setShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  if (shown) {
    // Shown before the fade starts; when the hint is an overlay of ThreadFrame, the Show event
    // also makes the frame place it.
    QWidget::show();
    fade_->forward();
  } else {
    fade_->reverse();
  }
}

QSize ReconnectingHint::sizeHint() const {
  const QFontMetrics fm(dmSans(12, 500));
  // 14 pixels of room on either side of the text; the height of 28 makes the ends half circles.
  return QSize(fm.horizontalAdvance(QStringLiteral("Reconnecting…")) + 28, 28);
}

void ReconnectingHint::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter p(this);
  // Set before anything is drawn, so outline, fill and text fade together.
  p.setOpacity(fade_->curved());
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(palette.hairline, 1));
  p.setBrush(palette.card);
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  p.setPen(palette.muted);
  p.setFont(dmSans(12, 500));
  p.drawText(r, Qt::AlignCenter, QStringLiteral("Reconnecting…"));
}

// ThreadStatus

ThreadStatus::ThreadStatus(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  line_ = new AssistantThinking(this);
  row->addWidget(line_, 1);
  line_->hide();
}

void ThreadStatus::show(const std::optional<Conversation>& conversation, bool thinking) {
  // The line needs a conversation to show, so the flag alone is not enough; the row then counts as
  // idle.
  thinking_ = thinking && conversation.has_value();
  if (thinking_) line_->show(*conversation);
  line_->setVisible(thinking_);
  // The height jumps between 1 and the full line, so the parent has to measure the row again.
  updateGeometry();
}

QSize ThreadStatus::sizeHint() const { return thinking_ ? QSize(60, heightForWidth(width())) : QSize(60, 1); }

// Idle rows answer 1 without asking the layout; otherwise the layout works out the height of the
// line at this width.
int ThreadStatus::heightForWidth(int width) const {
  if (!thinking_) return 1;
  return layout()->totalHeightForWidth(width);
}

}  // namespace vemba
