/*
 * Builds the first-run page of two steps, a greeting and a choice of help areas, under a bar with
 * step dots and a Skip button. showStep() swaps the body: it drops the old one, gets the new one
 * from helloBody() or helpBody() and fades it in. The chosen areas live in selected_, outside the
 * step bodies, and toggle() keeps the chips in line with it. Continue sends the areas and then
 * calls finish(), while Skip goes straight to finish() and sends none.
 */
#include "features/onboarding/presentation/onboarding_screen.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/design/box_shadow.h"
#include "core/design/text_style.h"
#include "core/navigation/router.h"
#include "core/ui/animation_controller.h"
#include "core/widgets/run_for.h"
#include "core/utils/debug_log.h"
#include "core/utils/error_text.h"
#include "core/widgets/chip_pill.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/mascot_orb.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/widget_paint.h"
#include "features/auth/presentation/widgets/text_button.h"
#include "features/onboarding/presentation/onboarded_provider.h"

namespace vemba {

namespace {

constexpr int kMaxWidth = 480;

QColor inactiveDot(const AppPalette& p) { return withAlpha(p.muted, 0.4); }

// Two pills: the current step's long and in primary, the other short and quiet.
class StepDots : public QWidget {
public:
  // The fixed width holds one long dot of 20 and the others at 6 with gaps of 6 between them: two
  // dots need 20 + 12 = 32. The sum stays the same during a slide, because one dot grows by as
  // much as the other shrinks.
  StepDots(int count, QWidget* parent)
      : QWidget(parent), count_(count), slide_(new AnimationController(Duration(200), this)) {
    connect(slide_, &AnimationController::valueChanged, this, [this] { update(); });
    setFixedSize(20 + (count - 1) * 12, 6);
  }
  void setCurrent(int current) {
    // The first showStep(0) ends here, since current_ starts at 0, so the dots do not slide when
    // the page opens.
    if (current == current_) return;
    previous_ = current_;
    current_ = current;
    slide_->setValue(0);
    slide_->forward();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const AppPalette& p = AppPalette::of(this);
    // At rest the dots are drawn in their final state, which also covers the time before the first
    // slide.
    const qreal t = slide_->isAnimating() ? slide_->curved() : 1.0;
    qreal x = 0;
    for (int i = 0; i < count_; ++i) {
      const qreal from = i == previous_ ? 1 : 0;
      const qreal to = i == current_ ? 1 : 0;
      // Going from step 0 to 1 at t = 0.5, both dots have on = 0.5 and are 13 wide; the second
      // starts at x = 19 and ends at 32, the widget's full width.
      const qreal on = from + (to - from) * t;
      const qreal w = 6 + 14 * on;
      // The other step's dot: `secondary` is nearly the page's own colour in both themes, so the dot is the
      // muted ink, faded, which stays quiet but can be seen.
      const QColor c = lerpColor(inactiveDot(p), p.primary, on);
      painter.setBrush(c);
      painter.drawRoundedRect(QRectF(x, 0, w, 6), 3, 3);
      x += w + 6;
    }
  }

private:
  int count_;
  int current_ = 0;
  int previous_ = -1;
  AnimationController* slide_;
};

// Children laid out in lines, each line centred, `spacing` apart in a line and `lineSpacing` between lines.
class CentredWrap : public QWidget {
public:
  CentredWrap(int spacing, int lineSpacing, QWidget* parent)
      : QWidget(parent), spacing_(spacing), lineSpacing_(lineSpacing) {
    // The height depends on how many lines the children wrap into, so the parent layout has to ask
    // for it by width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  // Positions are set only in resizeEvent(), so children are added before the wrap gets its size.
  void add(QWidget* child) {
    child->setParent(this);
    items_.append(child);
    updateGeometry();
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return place(width, false); }
  QSize sizeHint() const override { return QSize(kMaxWidth, place(kMaxWidth, false)); }
  // A minimum width of 0 lets the wrap narrow with its column; the minimum height is the one
  // needed at the present width.
  QSize minimumSizeHint() const override { return QSize(0, place(width() > 0 ? width() : kMaxWidth, false)); }

protected:
  void resizeEvent(QResizeEvent*) override { place(width(), true); }

private:
  // Measures and, with `apply`, also positions, so the height reported to the layout and the real
  // lines come from the same arithmetic. Returns the height used.
  int place(int width, bool apply) const {
    QList<QList<QWidget*>> lines(1);
    int lineWidth = 0;
    for (QWidget* item : items_) {
      const int w = item->sizeHint().width();
      // With width 200 and spacing 8, children of 90, 90 and 60 break as 90 + 8 + 90 = 188, then
      // 188 + 8 + 60 = 256 is too wide and starts a new line. A child wider than the whole width
      // still gets a line, because an empty line never breaks.
      if (!lines.last().isEmpty() && lineWidth + spacing_ + w > width) {
        lines.append(QList<QWidget*>());
        lineWidth = 0;
      }
      lineWidth += (lines.last().isEmpty() ? 0 : spacing_) + w;
      lines.last().append(item);
    }
    int y = 0;
    for (const QList<QWidget*>& line : lines) {
      if (line.isEmpty()) continue;
      int total = 0, tallest = 0;
      for (QWidget* item : line) {
        total += item->sizeHint().width();
        tallest = qMax(tallest, item->sizeHint().height());
      }
      total += spacing_ * int(line.size() - 1);
      // In that example the first line starts at (200 - 188) / 2 = 6 and the second at 70. A line
      // that is too wide starts at 0 and not at a negative x.
      int x = qMax(0, (width - total) / 2);
      for (QWidget* item : line) {
        if (apply) item->setGeometry(x, y, item->sizeHint().width(), item->sizeHint().height());
        x += item->sizeHint().width() + spacing_;
      }
      y += tallest + lineSpacing_;
    }
    // Takes back the gap added after the last line; with no children that would be negative, hence
    // the floor of 0.
    return qMax(0, y - lineSpacing_);
  }
  int spacing_;
  int lineSpacing_;
  QList<QWidget*> items_;
};

// Takes the task by value so that this coroutine owns it until it ends. An exception stops here
// and becomes a log line.
QCoro::Task<> noteFailure(QCoro::Task<> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    debugLog(QStringLiteral("[onboarding] memory not saved: ") + errorText(std::current_exception()));
  }
}

PillOptions pillOptions() {
  PillOptions options;
  options.height = 48;
  options.fontSize = 15;
  return options;
}

// A step: its content scrolls, centred in the room above the pill; the pill sits at the bottom.
QWidget* stepBody(QWidget* content, QWidget* pill, QWidget* parent) {
  auto* body = new QWidget(parent);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 24);
  layout->setSpacing(16);
  auto* scroll = new QScrollArea(body);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll area and its viewport paint no background of their own, so the page colour from
  // paintEvent() shows through.
  scroll->setAttribute(Qt::WA_TranslucentBackground);
  scroll->viewport()->setAutoFillBackground(false);
  auto* inner = new QWidget;
  auto* centred = new QVBoxLayout(inner);
  centred->setContentsMargins(0, 0, 0, 0);
  // The equal stretches above and below centre short content; for content taller than the viewport
  // they shrink to nothing and the area scrolls.
  centred->addStretch(1);
  centred->addWidget(content);
  centred->addStretch(1);
  scroll->setWidget(inner);
  layout->addWidget(scroll, 1);
  layout->addWidget(pill);
  return body;
}

// Only the font and line height are taken from `style`. The colour is a pointer to a palette
// member, which is why callers can pass displayStyle() an empty QColor.
PaletteText* centredText(const QString& text, const TextStyle& style, QColor AppPalette::*color, QWidget* parent) {
  return new PaletteText(text, {style.font(), role(color), style.height.value_or(0), 0, Qt::AlignHCenter}, parent);
}

}  // namespace

// The watcher has an empty rebuild callback because the page only reads providers through it and
// does not redraw when they change.
OnboardingScreen::OnboardingScreen(Container& container, Router* router, QWidget* parent)
    : QWidget(parent), router_(router), watcher_(this, [] {}, &container) {
  setObjectName(QStringLiteral("onboarding-screen"));
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(20, 0, 20, 0);
  outer->addStretch(1);
  auto* column = new QWidget(this);
  column->setMaximumWidth(kMaxWidth);
  column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // The column's stretch of 100 against 1 on each side gives it nearly all the width until it
  // reaches kMaxWidth; beyond that the side stretches share the rest and keep it centred.
  outer->addWidget(column, 100);
  outer->addStretch(1);
  auto* rows = new QVBoxLayout(column);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);

  auto* top = new QWidget(column);
  top->setFixedHeight(52);
  auto* bar = new QHBoxLayout(top);
  bar->setContentsMargins(0, 0, 0, 0);
  auto* dots = new StepDots(2, top);
  // Kept as a plain QWidget because StepDots is local to this source file; showStep() casts it
  // back.
  dots_ = dots;
  bar->addWidget(dots, 0, Qt::AlignVCenter);
  bar->addStretch(1);
  skip_ = new TextButton(
      QStringLiteral("Skip"), role(&AppPalette::muted), 14, [this] { finish(); }, top);
  skip_->setObjectName(QStringLiteral("onboarding-skip"));
  bar->addWidget(skip_);
  rows->addWidget(top);

  // Comes last, because showStep() needs the dots and the column's layout in place.
  showStep(0);
}

void OnboardingScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), AppPalette::of(this).background);
}

void OnboardingScreen::showStep(int step) {
  step_ = step;
  static_cast<StepDots*>(dots_)->setCurrent(step);
  // The dots sit in the top bar and the bar sits in the column, so two parents up is the column.
  // Another wrapper around the dots or the bar would make this cast wrong.
  auto* rows = static_cast<QVBoxLayout*>(dots_->parentWidget()->parentWidget()->layout());
  QWidget* column = dots_->parentWidget()->parentWidget();
  // Deletion is deferred because the call can come from the pill inside this very body, whose
  // callback is still running.
  if (body_) body_->deleteLater();
  // The chips go away with the old body, so their pointers must not stay where toggle() would use
  // them.
  chips_.clear();
  body_ = step == 0 ? helloBody() : helpBody();
  body_->setParent(column);
  rows->addWidget(body_, 1);
  // The new step fades in.
  auto* fade = new QGraphicsOpacityEffect(body_);
  // Set before the body is shown, so it does not flash at full strength.
  fade->setOpacity(0);
  body_->setGraphicsEffect(fade);
  // Owned by the body, so replacing the step also ends its animation.
  auto* animation = new AnimationController(Duration(250), body_);
  connect(animation, &AnimationController::valueChanged, body_,
          [fade, animation] { fade->setOpacity(animation->curved()); });
  // Once faded in, the body drops the effect and paints directly again. setGraphicsEffect(nullptr)
  // deletes the effect while both slots still hold its pointer, so this animation must not be
  // started a second time.
  connect(animation, &AnimationController::statusChanged, body_, [this, fade, animation] {
    if (animation->status() == AnimationController::Status::completed && body_ == fade->parent())
      body_->setGraphicsEffect(nullptr);
  });
  animation->forward();
  body_->show();
}

QWidget* OnboardingScreen::helloBody() {
  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(new MascotOrb(MascotState::idle, 84, content), 0, Qt::AlignHCenter);
  col->addWidget(verticalGap(28, content));
  PaletteText* title = centredText(QStringLiteral("Your AI. On your side."), displayStyle(QColor(), 28).withWeight(500),
                                   &AppPalette::ink, content);
  title->setHeading();
  col->addWidget(title);
  col->addWidget(verticalGap(12, content));
  col->addWidget(centredText(QStringLiteral("Tell me what you want — food, a table, a plan, a message to someone. "
                                            "I'll understand, find the right options and get it done."),
                             TextStyle().withSize(15).withHeight(1.6), &AppPalette::muted, content));
  auto* pill = new InkPill(
      QStringLiteral("Get started"), [this] { showStep(1); }, pillOptions());
  // Both steps give their pill the same object name; the "key" property tells the two apart.
  pill->setObjectName(QStringLiteral("onboarding-next"));
  pill->setProperty("key", QStringLiteral("onboarding-get-started"));
  return stepBody(content, pill, nullptr);
}

QWidget* OnboardingScreen::helpBody() {
  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(centredText(QStringLiteral("What should I help with most?"), displayStyle(QColor(), 24),
                             &AppPalette::ink, content));
  col->addWidget(verticalGap(10, content));
  col->addWidget(centredText(QStringLiteral("Pick a few. I'll learn the rest over time."), TextStyle().withSize(14),
                             &AppPalette::muted, content));
  col->addWidget(verticalGap(28, content));
  auto* wrap = new CentredWrap(8, 10, content);
  for (const QString& area : helpAreas()) {
    // The chip starts from selected_, so a rebuilt step shows earlier choices. Its text must be
    // the area itself, because toggle() finds the state of a chip by its text.
    auto* chip = new ChipPill(
        area, selected_.contains(area), [this, area] { toggle(area); }, nullptr, 14);
    chip->setObjectName(QStringLiteral("onboarding-area-") + area);
    chips_.append(chip);
    wrap->add(chip);
  }
  col->addWidget(wrap);
  auto* pill = new InkPill(
      QStringLiteral("Continue"),
      [this] {
        // The save is started first and not awaited, so finish() can leave the page while the
        // request is still under way.
        saveAreas();
        finish();
      },
      pillOptions());
  pill->setObjectName(QStringLiteral("onboarding-next"));
  pill->setProperty("key", QStringLiteral("onboarding-continue"));
  return stepBody(content, pill, nullptr);
}

// A QSet has no order of its own, so the fixed list is walked instead: picking Travel and then
// Family gives Family, Travel.
QStringList OnboardingScreen::selectedAreas() const {
  QStringList areas;
  for (const QString& area : helpAreas())
    if (selected_.contains(area)) areas.append(area);
  return areas;
}

void OnboardingScreen::toggle(const QString& area) {
  // remove() returns false when the area was not in the set, and only then is it inserted, so each
  // call flips the choice.
  if (!selected_.remove(area)) selected_.insert(area);
  for (ChipPill* chip : chips_) chip->setSelected(selected_.contains(chip->text()));
}

void OnboardingScreen::saveAreas() {
  const SaveHelpAreas save = watcher_.read(saveHelpAreasProvider);
  // Onboarding never waits on the memory: a failure is only noted.
  fireAndLog(noteFailure(save(selectedAreas())), QStringLiteral("[onboarding] saving the areas"));
}

void OnboardingScreen::finish() {
  // The flag is never set back, so only the first call completes onboarding, whether it comes from
  // Skip or Continue.
  if (finishing_) return;
  finishing_ = true;
  skip_->setEnabled(false);
  // complete() sets the onboarded state before this callback runs, so the move to "/" happens with
  // the flag already true. The router is held weakly and may be gone by then.
  runFor(this, watcher_.read(onboardedProvider.notifier())->complete(), [this] {
    if (router_) router_->go(QStringLiteral("/"));
  });
}

}  // namespace vemba
#include "moc_onboarding_screen.cpp"
