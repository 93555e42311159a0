#include "features/tasks/run/run_boundary.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/vemba_mascot.h"
#include "core/widgets/widget_paint.h"
#include "features/tasks/domain/task_texts.h"

namespace vemba {

const FamilyOf<StateProvider<std::optional<RunFrame>>, QString> runFrameProvider =
    StateProvider<std::optional<RunFrame>>::family<QString>("runFrameProvider", [](Ref&, const QString&) {
      return std::optional<RunFrame>();
    });

void askLatestFrame(Container&, const QString&) {}

int runRequestAt(const MessageList& messages) {
  for (int i = messages.size() - 1; i >= 0; --i)
    if (messages.at(i).role == MessageRole::user) return i;
  return -1;
}

std::optional<QString> narratedStep(const TaskStep& step) {
  if (step.action == QStringLiteral("done")) return std::nullopt;
  if (step.narration && !step.narration->trimmed().isEmpty()) return step.narration->trimmed();
  return std::nullopt;
}

std::optional<QString> lastTimelineText(const QList<Message>& activity, const std::optional<TaskSnapshot>&) {
  if (activity.isEmpty()) return std::nullopt;
  return narrateActivity(activity.last().text, activity.last().title);
}

QString trimmedAtWord(const QString& text, int max) {
  QString t = text.simplified();
  if (t.size() <= max) return t;
  t = t.left(max);
  const int space = t.lastIndexOf(u' ');
  if (space > 0) t = t.left(space);
  while (!t.isEmpty() && QStringLiteral(" ,.;:!?-").contains(t.back())) t.chop(1);
  return t + QStringLiteral("…");
}

namespace {

// The placeholder colour with the browsing mascot, or a broken picture.
class Placeholder : public QWidget {
public:
  Placeholder(bool broken, QWidget* parent) : QWidget(parent), broken_(broken) {
    setObjectName(QStringLiteral("frame-placeholder"));
    auto* column = new QVBoxLayout(this);
    if (!broken) column->addWidget(new VembaMascot(VembaPose::browsing, 72, true, this), 0, Qt::AlignCenter);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const AppPalette& palette = AppPalette::of(this);
    p.fillRect(rect(), palette.sunken);
    if (broken_) drawIcon(p, QRectF(width() / 2.0 - 14, height() / 2.0 - 14, 28, 28), QStringLiteral("broken_image"), palette.muted);
  }

private:
  bool broken_;
};

// Until frame pictures can be fetched: the placeholder, named by the frame it stands for.
class FrameImage : public QWidget {
public:
  explicit FrameImage(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new Placeholder(false, this));
  }
  void show(const std::optional<RunFrame>& frame) {
    frame_ = frame;
    setAccessibleName(frame ? QStringLiteral("Page in Vemba’s browser") : QString());
  }

private:
  std::optional<RunFrame> frame_;
};

}  // namespace

QWidget* makeFrameImage(const std::optional<RunFrame>& frame, QWidget* parent) {
  auto* image = new FrameImage(parent);
  image->show(frame);
  return image;
}

void setFrameImage(QWidget* image, const std::optional<RunFrame>& frame) {
  if (auto* f = dynamic_cast<FrameImage*>(image)) f->show(frame);
}

QWidget* makeFramePlaceholder(bool broken, QWidget* parent) { return new Placeholder(broken, parent); }

QWidget* makePaymentBlock(const PaymentRequest& payment, QWidget* parent) {
  QString text = payment.total ? QStringLiteral("Total ") + *payment.total : QStringLiteral("Payment ready");
  if (!payment.site.isEmpty()) text += QStringLiteral(" · ") + payment.site;
  auto* block = new PaletteText(text, {dmSans(14, 600), role(&AppPalette::ink), 1.3, 2}, parent);
  block->setObjectName(QStringLiteral("payment-block"));
  return block;
}

FrameSurface::FrameSurface(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  image_ = makeFrameImage(std::nullopt, this);
  column->addWidget(image_);
  image_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FrameSurface::setFrame(const std::optional<RunFrame>& frame) { setFrameImage(image_, frame); }

void FrameSurface::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  down_ = true;
  pressed_ = event->position();
}

void FrameSurface::mouseReleaseEvent(QMouseEvent* event) {
  if (!down_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  down_ = false;
  const QPointF moved = event->position() - pressed_;
  const double w = std::max(1, width());
  const double h = std::max(1, height());
  if (std::hypot(moved.x(), moved.y()) >= kDragSlop) {
    if (draggable_) emit dragged(moved.x() / w, moved.y() / h);
    return;
  }
  if (tappable_) emit tapped(std::clamp(pressed_.x() / w, 0.0, 1.0), std::clamp(pressed_.y() / h, 0.0, 1.0));
}

void FrameSurface::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

}  // namespace vemba
#include "moc_run_boundary.cpp"
