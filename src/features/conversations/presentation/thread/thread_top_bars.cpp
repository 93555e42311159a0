/*
 * Builds the bars at the top of a thread page: a header for the chat layout, a top bar for the
 * group layout, and a row that tells what the conversation is doing. The bars hold no
 * conversation: the owner passes the current values to show() after each change, and taps go back
 * through the callbacks given at construction. Both bars share EndButton, whose busy state is
 * switched on by the owner and cleared by the bar's show() when End is hidden.
 */
#include "features/conversations/presentation/thread/thread_top_bars.h"

#include "features/conversations/presentation/thread/thread_entries.h"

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
#include "features/conversations/presentation/thread/thread_entries.h"
#include "features/conversations/presentation/thread/thread_text.h"
#include "features/conversations/presentation/widgets/assistant_thinking.h"
#include "features/conversations/presentation/widgets/round_icon_button.h"
#include "features/tasks/domain/task_texts.h"

namespace vemba {

namespace {

// A borderless round button: the page shows through until hover or press.
QAbstractButton* iconButton(const QString& icon, const QString& tip, const QString& key, std::function<void()> onTap,
                            QWidget* parent) {
  auto* button = new RoundIconButton(
      icon, tip, RoundIconButton::Look{fixedColor(Qt::transparent), role(&AppPalette::ink)}, 40, 24, parent);
  button->setObjectName(key);
  // The lambda owns the callback, so it lives as long as the button; an empty callback makes the
  // tap do nothing.
  QObject::connect(button, &QAbstractButton::clicked, button, [onTap = std::move(onTap)] {
    if (onTap) onTap();
  });
  return button;
}

}  // namespace

// EndButton

EndButton::EndButton(std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), loader_(new VembaLoader(14, std::nullopt, this)) {
  setObjectName(QStringLiteral("end-button"));
  setText(QStringLiteral("End"));
  setToolTip(QStringLiteral("End"));
  setCursor(Qt::PointingHandCursor);
  loader_->hide();
  connect(this, &QAbstractButton::clicked, this, [this, onTap = std::move(onTap)] {
    // The button stays enabled while busy, so repeated taps are dropped here.
    if (!busy_ && onTap) onTap();
  });
}

void EndButton::setBusy(bool busy) {
  busy_ = busy;
  loader_->setVisible(busy);
  const QSize s = loader_->sizeHint();
  // There is no layout inside the button, so the loader is centred by hand from the height at this
  // call: in a button 34 high, a loader 14 high sits at y 10. It takes the place of the red
  // square, which paintEvent() leaves out while busy.
  loader_->setGeometry(10, (height() - s.height()) / 2, s.width(), s.height());
  update();
}

QSize EndButton::sizeHint() const { return QSize(70, 34); }

void EndButton::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Inset by half a pixel so the 1 pixel outline falls inside the widget: 70 by 34 gives a shape
  // of 69 by 33 with a radius of 16.5.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(palette.line, 1));
  p.setBrush(palette.card);
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  if (!busy_) {
    p.setPen(Qt::NoPen);
    p.setBrush(palette.danger);
    p.drawRoundedRect(QRectF(14, height() / 2.0 - 5, 10, 10), 2, 2);
  }
  p.setPen(palette.ink);
  p.setFont(dmSans(13, 500));
  // The label starts after the square or loader and stops 6 pixels before the right edge, so it
  // stays put when the busy state changes.
  p.drawText(QRectF(30, 0, width() - 36, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ThreadHeader

ThreadHeader::ThreadHeader(std::function<void()> onBack, std::function<void()> onEnd, QWidget* parent)
    : QWidget(parent) {
  setFixedHeight(68);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(20, 0, 20, 0);
  row_->setSpacing(12);
  auto* back = new BackCircle(std::move(onBack), 36, this);
  back->setObjectName(QStringLiteral("thread-back"));
  row_->addWidget(back);
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  // This stretch and the one below the caption centre the texts vertically, also when the caption
  // is hidden.
  column->addStretch();
  title_ = threadText(QString(), 18, 500, &AppPalette::ink, 1, this);
  title_->setObjectName(QStringLiteral("thread-title"));
  title_->setHeading();
  caption_ = threadText(QString(), 11, 400, &AppPalette::muted, 1, this, 1.1);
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
  // The margin is chosen on each show, not in the constructor, since it depends on the page the
  // header is in by then.
  QWidget::showEvent(event);
  // Room for the floating menu button when the page shows it.
  row_->setContentsMargins(MenuVisibility::of(this) ? 72 : 20, 0, 20, 0);
}

// Hides QWidget::show() by name: this fills the header, and does not itself make it visible.
void ThreadHeader::show(const QString& title, const QString& caption, bool endShown) {
  title_->setText(title);
  caption_->setText(caption);
  caption_->setVisible(!caption.isEmpty());
  end_->setVisible(endShown);
  // Clears the busy state with the button, so that End is idle when the next run shows it.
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
  title_ = threadText(QString(), 16, 600, &AppPalette::ink, 1, this);
  title_->setHeading();
  column->addWidget(title_);
  column->addWidget(threadText(QStringLiteral("You"), 11, 400, &AppPalette::muted, 1, this));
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
  // The left margin grows from 12 to 64 to keep Back clear of the floating menu button.
  row_->setContentsMargins(MenuVisibility::of(this) ? 64 : 12, 0, 8, 0);
}

void GroupTopBar::show(const std::optional<Conversation>& conversation, bool endShown, bool moreEnabled) {
  // Before a conversation is loaded the avatar falls back to the emoji for no category;
  // threadTitle() likewise takes the empty optional.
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
  text_ = threadText(QString(), 13, 400, &AppPalette::muted, 2, this);
  row->addWidget(orb_, 0, Qt::AlignVCenter);
  row->addWidget(text_, 1, Qt::AlignVCenter);
  // The 4 is the layout's bottom margin, so the orb keeps its full height and the text's two lines
  // have to fit beside it.
  setFixedHeight(orb_->sizeHint().height() + 4);
}

// A reported activity wins over the status; one of only spaces counts as none. So a waiting
// conversation with an activity shows that activity, and "Waiting for you" appears only without
// one.
QString WorkingOrbRow::textFor(const Conversation& conversation) {
  const QString activity = conversation.activity.value_or(QString()).trimmed();
  if (!activity.isEmpty()) return narrateStatus(activity);
  return conversation.status == ConversationStatus::waiting ? QStringLiteral("Waiting for you")
                                                            : QStringLiteral("Vemba is on it…");
}

void WorkingOrbRow::show(const Conversation& conversation) {
  const bool waiting = conversation.status == ConversationStatus::waiting;
  const QString line = textFor(conversation);
  // Orb and text colour follow the status alone, so a waiting conversation still stands out when
  // its line comes from the activity.
  orb_->setState(waiting ? MascotState::needsYou : MascotState::thinking);
  text_->setText(line);
  text_->setColor(role(waiting ? &AppPalette::ink : &AppPalette::muted));
  setAccessibleName(QStringLiteral("Vemba: ") + line);
}

QString WorkingOrbRow::text() const { return text_->text(); }

}  // namespace vemba
#include "moc_thread_top_bars.cpp"
