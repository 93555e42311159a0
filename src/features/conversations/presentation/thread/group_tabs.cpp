/*
 * Draws an intent's tab bar and builds the page behind its handled tab. `GroupTabBar` paints both
 * tabs itself and lays transparent buttons over them, which report clicks through `onSelect_`; the
 * selection moves only when `show` is called. `BeingHandledView` rebuilds its whole content when
 * its inputs differ from the last ones, and otherwise keeps it. It borrows the live card from
 * another parent, so the card must leave the old content before that is deleted, and go back when
 * the loan ends.
 */
#include "features/conversations/presentation/thread/group_tabs.h"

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

#include "core/design/app_palette.h"
#include "core/design/curves.h"
#include "core/navigation/menu_visibility.h"
#include "core/text/time_labels.h"
#include "core/ui/animation_controller.h"
#include "core/widgets/back_circle.h"
#include "core/widgets/color_role.h"
#include "core/widgets/mascot_orb.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/vemba_loader.h"
#include "core/widgets/widget_paint.h"
#include "features/conversations/domain/intent_labels.h"
#include "features/conversations/presentation/thread/thread_text.h"
#include "features/conversations/presentation/widgets/assistant_thinking.h"
#include "features/conversations/presentation/widgets/round_icon_button.h"
#include "features/tasks/domain/task_texts.h"

namespace vemba {

// GroupTabBar

namespace {
// Both arrays are indexed by the numeric value of `GroupTab`, as is `buttons_`, so their order
// must follow the enum.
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
    // The button has no text of its own because the bar paints the label; this name is what
    // assistive technology reads.
    button->setAccessibleName(kTabLabels[i]);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QToolButton::clicked, this, [this, tab] {
      if (onSelect_) onSelect_(tab);
    });
    buttons_.append(button);
  }
}

void GroupTabBar::show(GroupTab tab, int pending) {
  tab_ = tab;
  pending_ = pending;
  for (int i = 0; i < buttons_.size(); ++i) buttons_[i]->setChecked(i == static_cast<int>(tab));
  update();
}

QSize GroupTabBar::sizeHint() const { return QSize(300, 46); }

// The area of one half of the centred 300 px pill, inset by 4 at the sides and 2 at the top. In a
// bar 400 wide the pill starts at 50 and each half is 146, so the tab with value 0 spans 54 to 200
// and the one with value 1 spans 200 to 346.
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
  const QRectF pill((width() - 300) / 2.0, 4, 300, 38);
  p.setPen(QPen(palette.hairline, 1));
  p.setBrush(palette.glass);
  p.drawRoundedRect(pill, 19, 19);
  for (GroupTab tab : {GroupTab::conversation, GroupTab::handled}) {
    const int i = static_cast<int>(tab);
    const QRectF r = tabRect(tab);
    // The buttons take their place from the same rectangle that is painted, so clicks land on the
    // tab the user sees, also after a resize.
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
    // At least 18 wide, which makes a short count a circle: a 7 px digit gives 18, and a 14 px
    // count gives 24.
    const qreal badgeWidth = badge ? std::max<qreal>(18, fm.horizontalAdvance(count) + 10) : 0;
    // Icon 16, gap 6, label, then gap 6 and the badge if there is one. A 90 px label with an 18 px
    // badge makes 136, so drawing starts 68 left of the tab's centre.
    const qreal total = 16 + 6 + labelWidth + (badge ? 6 + badgeWidth : 0);
    qreal x = r.center().x() - total / 2;
    p.setPen(selected ? palette.ink : palette.muted);
    QFont iconFont = dmSans(11);
    p.setFont(iconFont);
    p.drawText(QRectF(x, r.top(), 16, r.height()), Qt::AlignCenter, icon);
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
  scroll_->viewport()->setAutoFillBackground(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll_);
}

// The card must be handed back before Qt deletes this view's children, or it would be destroyed
// with the content.
BeingHandledView::~BeingHandledView() { giveBack(); }

void BeingHandledView::giveBack() {
  // `lent_` is a `QPointer`, so it is also null when the card was deleted elsewhere, and there is
  // nothing to return.
  if (!lent_) return;
  lent_->hide();
  lent_->setParent(lentFrom_);
  lent_ = nullptr;
}

void BeingHandledView::show(const std::optional<Conversation>& conversation, const MessageList& messages,
                            const CardBuilder& cards, const QSet<QString>& resolving, QWidget* liveCard) {
  // Runs before the comparison below, so a card that is no longer passed goes back to its parent
  // first.
  if (lent_ != liveCard) giveBack();
  Inputs inputs{conversation, messages, resolving, liveCard};
  // `cards` is not part of the comparison: a different builder with the same inputs does not
  // rebuild the content.
  if (built_ && *built_ == inputs) return;
  built_ = std::move(inputs);
  content_ = new QWidget;
  content_->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(20, 8, 20, 24);
  column->setSpacing(0);
  bool any = false;
  if (liveCard) {
    // When the same card is shown again its parent is the previous content, so the original parent
    // is recorded only at the start of the loan.
    if (lent_ != liveCard) lentFrom_ = liveCard->parentWidget();
    lent_ = liveCard;
    // This also takes the card out of the previous content, which is deleted further down.
    liveCard->setParent(content_);
    column->addWidget(liveCard);
    // `setParent` hides a widget, so the card has to be shown again.
    liveCard->show();
    column->addSpacing(20);
    any = true;
  }
  const QList<int> pending = pendingCards(messages);
  if (!pending.isEmpty()) {
    column->addWidget(threadText(QStringLiteral("Needs you"), 12, 600, &AppPalette::muted, 1, content_, 1.1));
    column->addSpacing(8);
    for (int i : pending) {
      QWidget* card = cards ? cards(messages.at(i), resolving.contains(messages.at(i).id), content_) : nullptr;
      // With no builder, or one that returns null, the card's title stands in as plain text.
      // `pendingCards` must therefore return only messages that have a card.
      if (!card) card = threadText(messages.at(i).card->title, 14, 500, &AppPalette::ink, 0, content_);
      column->addWidget(card);
      column->addSpacing(12);
    }
    column->addSpacing(8);
    any = true;
  }
  QList<int> activity;
  // Walks backwards, so the last activity in the list comes first on the page.
  for (int i = messages.size() - 1; i >= 0; --i)
    if (messages.at(i).role == MessageRole::activity) activity.append(i);
  if (!activity.isEmpty()) {
    column->addWidget(threadText(QStringLiteral("What Vemba did"), 12, 600, &AppPalette::muted, 1, content_, 1.1));
    column->addSpacing(8);
    for (int i : activity) {
      const Message& m = messages.at(i);
      auto* row = new QWidget(content_);
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(0, 6, 0, 6);
      // Blank text falls back to the message's title, and to an empty line when that is missing
      // too.
      const QString said = m.text.trimmed().isEmpty() ? m.title.value_or(QString()) : m.text.trimmed();
      line->addWidget(threadText(said, 14, 400, &AppPalette::ink, 3, row), 1);
      line->addWidget(threadText(clockLabel(m.createdAt), 12, 400, &AppPalette::muted, 1, row), 0, Qt::AlignTop);
      column->addWidget(row);
    }
    any = true;
  }
  empty_.clear();
  if (!any) {
    // Without a conversation this is false, and the page says nothing is being handled.
    const bool busy =
        conversation && (conversation->status == ConversationStatus::working || conversation->needsYou > 0);
    empty_ = busy ? QStringLiteral("Vemba is getting started…") : QStringLiteral("Nothing being handled right now.");
    column->addSpacing(48);
    auto* line = threadText(empty_, 14, 400, &AppPalette::muted, 0, content_);
    column->addWidget(line, 0, Qt::AlignHCenter);
  }
  column->addStretch();
  // The previous content goes after this turn: a card in it may be the one whose click led here.
  if (QWidget* previous = scroll_->takeWidget()) {
    previous->hide();
    // Owned by the view until the deferred deletion runs, so it is still freed if the view goes
    // first.
    previous->setParent(this);
    previous->deleteLater();
  }
  scroll_->setWidget(content_);
}

QString BeingHandledView::emptyText() const { return empty_; }

}  // namespace vemba
#include "moc_group_tabs.cpp"
