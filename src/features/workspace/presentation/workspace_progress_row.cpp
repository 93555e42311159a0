/*
 * Draws a conversation's workspace task as a card that slides in and out, with a button that
 * cancels it. A change in the watched snapshot runs rebuild(), which fills the labels and sends
 * grow_ forward or back; as grow_ changes value, the row's height follows and place() moves the
 * card. stop() works in the other direction: it marks the task in stopping_, redraws, and asks the
 * notifier to cancel. The card outlasts the live task until grow_ is back at zero, so visibility
 * depends on both.
 */
#include "features/workspace/presentation/workspace_progress_row.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/ui/accessibility.h"
#include "core/ui/animation_controller.h"
#include "core/utils/debug_log.h"
#include "core/utils/error_text.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/run_for.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/workspace/data/workspace_task_notifier.h"

namespace vemba {

namespace {

// A small turning arc in the accent colour.
class Spinner : public QWidget {
public:
  explicit Spinner(QWidget* parent) : QWidget(parent), turn_(new AnimationController(Duration(1000), this)) {
    setFixedSize(18, 18);
    connect(turn_, &AnimationController::valueChanged, this, [this] { update(); });
    turn_->repeat();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(AppPalette::of(this).clay, 2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // drawArc counts in sixteenths of a degree, and negative angles run clockwise: a value of 0.25
    // gives -1440, a quarter turn clockwise.
    const int start = static_cast<int>(-turn_->value() * 360 * 16);
    p.drawArc(QRectF(2, 2, 14, 14), start, 100 * 16);
  }

private:
  AnimationController* turn_;
};

class Card : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = AppPalette::of(this);
    QPainterPath path;
    // The half-pixel inset keeps the 1-pixel outline inside the widget, where it would otherwise
    // be cut at the edges.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    p.fillPath(path, palette.card);
    p.setPen(QPen(palette.hairline, 1));
    p.drawPath(path);
  }
};

}  // namespace

WorkspaceProgressRow::WorkspaceProgressRow(Container& container, QString conversationId, QWidget* parent)
    : QWidget(parent), id_(std::move(conversationId)), watcher_(this, [this] { rebuild(); }, &container) {
  card_ = new Card(this);
  card_->setObjectName(QStringLiteral("workspace-progress"));
  auto* row = new QHBoxLayout(card_);
  row->setContentsMargins(14, 10, 8, 10);
  row->setSpacing(12);
  row->addWidget(new Spinner(card_), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  headline_ = new PaletteText(QString(), {dmSans(14, 500), role(&AppPalette::ink), 1.3, 2}, card_);
  caption_ = new PaletteText(QString(), {dmSans(12), role(&AppPalette::muted)}, card_);
  texts->addWidget(headline_);
  texts->addWidget(caption_);
  row->addLayout(texts, 1);
  stop_ = new QPushButton(QStringLiteral("Stop"), card_);
  stop_->setObjectName(QStringLiteral("workspace-stop"));
  stop_->setFlat(true);
  stop_->setCursor(Qt::PointingHandCursor);
  stop_->setFont(dmSans(14, 600));
  stop_->setAccessibleName(QStringLiteral("Stop"));
  connect(stop_, &QPushButton::clicked, this, [this] { stop(); });
  row->addWidget(stop_, 0, Qt::AlignVCenter);
  setAccessibleRole(card_, QAccessible::Grouping, QStringLiteral("Workspace task"));

  grow_ = new AnimationController(Duration(kAnimationMs), this);
  connect(grow_, &AnimationController::valueChanged, this, [this] {
    // The parent layout has to ask for the height again at each value, since heightForWidth()
    // scales with grow_.
    updateGeometry();
    place();
  });
  // Slid away: the card goes too, so its Stop button is out of the tab chain.
  connect(grow_, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
    if (status == AnimationController::Status::dismissed) watcher_.rebuildNow();
  });
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // The first rebuild comes last because it uses the labels, the button and grow_, which must all
  // exist by then.
  watcher_.rebuildNow();
  // Right after this drawing: the row asks once per conversation it shows.
  QPointer<WorkspaceProgressRow> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self && !self->id_.isEmpty())
          fireAndLog(self->watcher_.read(workspaceTaskProvider(self->id_).notifier())->load(),
                     QStringLiteral("workspace load"));
      },
      Qt::QueuedConnection);
}

// Without a live task the labels keep their last text, so the card slides away still showing what
// it said.
void WorkspaceProgressRow::rebuild() {
  if (id_.isEmpty()) return;
  const std::optional<WorkspaceSnapshot> snapshot = watcher_.watch(workspaceTaskProvider(id_));
  const bool live = snapshot && snapshot->task.isLive();
  if (live) {
    shownTask_ = snapshot->task.id;
    headline_->setText(snapshot->headline());
    const QString caption = snapshot->caption();
    caption_->setText(caption);
    // A hidden label takes no space in the layout, so the headline stands alone without a gap
    // below it.
    caption_->setVisible(!caption.isEmpty());
    // Compared by task id, so a later task with another id gets an enabled Stop button even though
    // stopping_ is still set.
    const bool busy = stopping_ == snapshot->task.id;
    stop_->setText(busy ? QStringLiteral("Stopping…") : QStringLiteral("Stop"));
    stop_->setEnabled(!busy);
    stop_->setAccessibleName(stop_->text());
    card_->setAccessibleDescription(snapshot->headline());
  }
  card_->setVisible(live || grow_->value() > 0);
  // Rebuilds also come while the row is growing or fully open; the status checks keep those from
  // starting the animation again.
  if (live && grow_->status() != AnimationController::Status::completed &&
      grow_->status() != AnimationController::Status::forward)
    grow_->forward();
  if (!live && grow_->status() != AnimationController::Status::dismissed &&
      grow_->status() != AnimationController::Status::reverse)
    grow_->reverse();
  updateGeometry();
  place();
}

void WorkspaceProgressRow::stop() {
  if (!shownTask_ || stopping_ == shownTask_) return;
  const QString taskId = *shownTask_;
  // Set before rebuild(), which reads it to show "Stopping…" and disable the button. It is cleared
  // here only on failure.
  stopping_ = taskId;
  rebuild();
  QPointer<WorkspaceProgressRow> self(this);
  runFor(this, watcher_.read(workspaceTaskProvider(id_).notifier())->cancel(), nullptr,
         [self, taskId](std::exception_ptr error) {
           debugLog(QStringLiteral("workspace: stop %1 failed: %2").arg(taskId, errorText(error)));
           if (!self) return;
           // Clearing the mark before rebuilding enables the button again, so the user can retry
           // the same task.
           self->stopping_.reset();
           self->rebuild();
           VembaToast::error(self, QStringLiteral("Couldn't stop it. Try again."));
         });
}

int WorkspaceProgressRow::cardHeight(int width) const {
  // The 20 is the 10-pixel inset on both sides, as in place(): a row 360 wide measures its card at
  // 340. The floor of 1 covers rows narrower than the insets.
  const int inner = std::max(1, width - 20);
  return card_->layout()->hasHeightForWidth() ? card_->layout()->totalHeightForWidth(inner)
                                              : card_->sizeHint().height();
}

int WorkspaceProgressRow::heightForWidth(int width) const {
  if (grow_->value() <= 0) return 0;
  // Inset 10 left and right, 8 above the composer.
  return static_cast<int>(std::ceil((cardHeight(width) + 8) * grow_->curved()));
}

QSize WorkspaceProgressRow::sizeHint() const { return QSize(360, heightForWidth(width() > 0 ? width() : 360)); }

// The zero width lets a layout narrow the row freely, while the height still follows the
// animation.
QSize WorkspaceProgressRow::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void WorkspaceProgressRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void WorkspaceProgressRow::place() {
  // The card keeps its full height while the row grows. In a row 32 high, a card of 56 sits at y =
  // 32 - 8 - 56 = -32, so its top 32 pixels are clipped by the row.
  const int h = cardHeight(width());
  // Anchored at the bottom: the card slides up out of the composer's edge.
  card_->setGeometry(10, height() - 8 - h, std::max(1, width() - 20), h);
  // A child of a hidden widget does not count as visible, so a hidden row comes back through grow_
  // rising above zero. The card's own visibility keeps a shown row from hiding early.
  setVisible(grow_->value() > 0 || card_->isVisible());
}

}  // namespace vemba
#include "moc_workspace_progress_row.cpp"
