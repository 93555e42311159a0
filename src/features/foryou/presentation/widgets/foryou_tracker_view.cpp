/*
 * Builds a tracker out of a progress bar, a line of current status and a list of steps, in the
 * order its layout gives, leaving out parts without content. Busy flags and texts are fixed at
 * construction, while colours are resolved from the palette at paint time. A tap on a step's
 * reference travels from its button to the owning view's reference() signal, then to the section,
 * which records an analytics event and either emits action() or opens a location.
 */
#include "features/foryou/presentation/widgets/foryou_tracker_view.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

#include "core/analytics/analytics_provider.h"
#include "core/async/fire_and_log.h"
#include "core/container/container.h"
#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/ui/accessibility.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/widget_paint.h"
#include "features/foryou/presentation/actions/foryou_actions.h"
#include "features/foryou/presentation/widgets/foryou_action_buttons.h"
#include "features/foryou/presentation/widgets/foryou_icon_view.h"

namespace vemba {

// An empty result lets callers fall back to the tone's colour with value_or. The pair's alpha is
// kept.
std::optional<QColor> forYouPairInk(const AppPalette& palette, const std::optional<ForYouColorPair>& pair) {
  if (!pair) return std::nullopt;
  return QColor::fromRgba(palette.isDark() ? pair->dark : pair->light);
}

// The switch has no default, so compilers can warn about a tone added later; the last return
// covers a value outside the enum.
QColor forYouToneColor(const AppPalette& palette, ForYouTone tone) {
  switch (tone) {
    case ForYouTone::good:
      return palette.success;
    case ForYouTone::attention:
      return palette.orange;
    case ForYouTone::bad:
      return palette.danger;
    case ForYouTone::muted:
      return palette.muted;
    case ForYouTone::neutral:
      return palette.ink;
  }
  return palette.ink;
}

// A missing actionId becomes an empty id, so callers check it first, as onReference() does.
ForYouAction forYouRefAction(const ForYouStepRef& ref) {
  ForYouAction action;
  action.id = ref.actionId.value_or(QString());
  action.label = ref.label;
  action.style = ForYouActionStyle::secondary;
  return action;
}

namespace {

// A small pill of a step: its tag.
class StepTag : public PaletteText {
public:
  // The margins leave room for the pill painted behind the text; past 160 pixels of width the
  // one-line text has to be cut.
  StepTag(const QString& text, QWidget* parent)
      : PaletteText(text, {dmSans(11), role(&AppPalette::muted), 0, 1}, parent) {
    setContentsMargins(8, 2, 8, 2);
    setMaximumWidth(160);
  }

protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppPalette::of(this).secondary);
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    // Ended before the base class paints, since Qt allows one active painter on a widget at a
    // time.
    p.end();
    PaletteText::paintEvent(event);
  }
};

// An outlined stadium for a reference: label and a chevron (an outward arrow for a link), or a spinner.
class StepRefPill : public QAbstractButton {
public:
  StepRefPill(const ForYouStepRef& ref, bool disabled, bool loading, bool large, QWidget* parent)
      : QAbstractButton(parent), ref_(ref), loading_(loading), large_(large) {
    setText(ref.label);
    setAccessibleName(ref.label);
    // A loading pill is disabled as well, so a second tap cannot send the reference again.
    setEnabled(!disabled && !loading);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }
  // The 24 is 12 pixels of padding on either side. A small pill with a 50 pixel label needs 50 + 4
  // + 13 + 24 = 91 pixels; while loading it shrinks to 14 + 24 = 38. paintEvent() repeats this sum
  // to place its content, so change both together.
  QSize sizeHint() const override {
    const QFontMetricsF fm(font());
    const qreal icon = textSize() + 1;
    const qreal content = loading_ ? textSize() + 2 : fm.horizontalAdvance(ref_.label) + 4 + icon;
    return {int(std::ceil(content + 24)), large_ ? 32 : 28};
  }

protected:
  qreal textSize() const { return large_ ? 13 : 12; }
  // Hides QWidget::font(), which is not virtual: measuring and painting here must both go through
  // this one or the label room will not match.
  QFont font() const { return dmSans(textSize(), 600); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = AppPalette::of(this);
    const QColor ink = isEnabled() || loading_ ? palette.ink : palette.muted;
    // Half a pixel inwards puts the 1 pixel outline on pixel centres and keeps it inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(palette.hairline, 1));
    p.setBrush(palette.card);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    if (loading_) {
      const qreal side = textSize() + 2;
      QPen pen(palette.muted, 2);
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      // Qt counts arc angles in sixteenths of a degree: from twelve o'clock, 270 degrees
      // clockwise, leaving the top left quarter open.
      p.drawArc(QRectF((width() - side) / 2, (height() - side) / 2, side, side), 90 * 16, -270 * 16);
      return;
    }
    const QFontMetricsF fm(font());
    const qreal icon = textSize() + 1;
    // The reverse of sizeHint(): 91 pixels of width leave 91 - 24 - 4 - 13 = 50 for the label. A
    // narrower pill elides it, and the icon follows the shortened text.
    const qreal labelRoom = width() - 24 - 4 - icon;
    const QString label = fm.elidedText(ref_.label, Qt::ElideRight, labelRoom);
    p.setFont(font());
    p.setPen(ink);
    p.drawText(QRectF(12, 0, labelRoom, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
    const qreal x = 12 + fm.horizontalAdvance(label) + 4;
    drawIcon(p, QRectF(x, (height() - icon) / 2, icon, icon),
             ref_.open == ForYouRefOpen::link ? QStringLiteral("open_in_new") : QStringLiteral("chevron_right"), ink);
  }

private:
  ForYouStepRef ref_;
  bool loading_;
  bool large_;
};

// The round mark of a step: its glyph (or art) in the tone's fill and border.
class StepMark : public QWidget {
public:
  // The art gets no fallback widget, so until it arrives the child draws nothing and the step's
  // glyph shows through. The repaint on loaded() then removes the glyph from under the art.
  StepMark(const ForYouStep& step, QWidget* parent) : QWidget(parent), step_(step) {
    setFixedSize(22, 22);
    if (step_.art) {
      art_ = new ForYouIconView(step_.art, 13, nullptr, std::nullopt, this);
      art_->setObjectName(QStringLiteral("for-you-step-art"));
      art_->move(4, 4);
      connect(art_, &ForYouIconView::loaded, this, [this] { update(); });
    }
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = AppPalette::of(this);
    const QColor colour = forYouPairInk(palette, step_.color).value_or(forYouToneColor(palette, step_.tone));
    QColor fill = palette.card;
    QColor border = colour;
    QColor glyph = colour;
    // Good is a solid disc with the glyph cut out in the card colour; attention and bad get a 15%
    // wash of their colour; muted softens just the border; neutral keeps the card fill with a
    // full-colour border and glyph.
    switch (step_.tone) {
      case ForYouTone::good:
        fill = colour;
        glyph = palette.card;
        break;
      case ForYouTone::attention:
      case ForYouTone::bad: {
        QColor over = colour;
        over.setAlphaF(0.15);
        fill = blendOver(palette.card, over);
        break;
      }
      case ForYouTone::muted:
        border = palette.secondary;
        break;
      case ForYouTone::neutral:
        break;
    }
    p.setPen(QPen(border, 2));
    p.setBrush(fill);
    // With its 2 pixel pen, a 20 pixel circle placed at 1 covers exactly the 22 pixel widget.
    p.drawEllipse(QRectF(1, 1, 20, 20));
    // Artwork that is loading or failed reports fallback, and then the glyph below is drawn
    // instead.
    if (art_ && art_->shown() != ForYouIconView::Shown::fallback) return;
    const QRectF centre(4.5, 4.5, 13, 13);
    switch (step_.glyph) {
      case ForYouStepGlyph::dot:
        p.setPen(Qt::NoPen);
        p.setBrush(glyph);
        p.drawEllipse(QRectF(8, 8, 6, 6));
        break;
      case ForYouStepGlyph::check:
        drawIcon(p, centre, QStringLiteral("check"), glyph);
        break;
      case ForYouStepGlyph::alert:
        drawIcon(p, centre, QStringLiteral("priority_high"), glyph);
        break;
      case ForYouStepGlyph::cross:
        drawIcon(p, centre, QStringLiteral("close"), glyph);
        break;
      case ForYouStepGlyph::clock:
        drawIcon(p, centre, QStringLiteral("schedule"), glyph);
        break;
      case ForYouStepGlyph::spinner:
        drawIcon(p, centre, QStringLiteral("autorenew"), glyph);
        break;
    }
  }

private:
  // Mixes per channel and returns an opaque colour: a base of 1.0 under 0.4 at alpha 0.15 gives
  // 0.85 + 0.06 = 0.91.
  static QColor blendOver(const QColor& base, const QColor& over) {
    const qreal a = over.alphaF();
    return QColor::fromRgbF(base.redF() * (1 - a) + over.redF() * a, base.greenF() * (1 - a) + over.greenF() * a,
                            base.blueF() * (1 - a) + over.blueF() * a);
  }
  ForYouStep step_;
  ForYouIconView* art_ = nullptr;
};

// One step: mark, title and time, its line, tag and references; the rail to the next step behind it.
class StepTile : public QWidget {
public:
  // Takes the step twice: shownStep supplies what is displayed and may lack references, while the
  // full step supplies object names, the rail's colour and the value sent with reference().
  StepTile(const ForYouStep& step, const ForYouStep& shownStep, std::optional<int> lines, bool isLast, bool large,
           bool busy, const std::optional<QString>& busyId, ForYouTrackerView* owner, QWidget* parent)
      : QWidget(parent), step_(step), isLast_(isLast) {
    setObjectName(QStringLiteral("for-you-step-") + step.id);
    auto* row = new QHBoxLayout(this);
    // The gap between steps is a margin inside the tile, not layout spacing, so the rail painted
    // down to the tile's bottom meets the next mark without a break.
    row->setContentsMargins(0, 0, 0, isLast ? 0 : (large ? 14 : 10));
    row->setSpacing(10);
    row->addWidget(new StepMark(shownStep, this), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 2, 0, 0);
    column->setSpacing(0);
    row->addLayout(column, 1);

    const bool muted = shownStep.tone == ForYouTone::muted;
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto* title = new PaletteText(shownStep.title,
                                  {dmSans(large ? 15 : 14, muted ? 400 : 500),
                                   muted ? role(&AppPalette::muted) : role(&AppPalette::ink), 1.3, 2},
                                  this);
    titleRow->addWidget(title, 1);
    const PaletteText::Style meta{dmSans(large ? 13 : 12), role(&AppPalette::muted), 1.4, 1};
    if (shownStep.when) {
      auto* when = new PaletteText(*shownStep.when, meta, this);
      when->setMaximumWidth(110);
      titleRow->addWidget(when, 0, Qt::AlignTop);
    }
    column->addLayout(titleRow);
    if (shownStep.line) {
      PaletteText::Style lineStyle = meta;
      // The layout's own line count wins; otherwise 3 lines in the large form and 2 in the small
      // one.
      lineStyle.maxLines = lines.value_or(large ? 3 : 2);
      column->addWidget(new PaletteText(*shownStep.line, lineStyle, this));
    }
    if (shownStep.tag || !shownStep.refs.isEmpty()) {
      column->addSpacing(6);
      auto* flow = new FlowLayout(nullptr, 6, 6);
      if (shownStep.tag) flow->addWidget(new StepTag(*shownStep.tag, this));
      // One running action disables the references of the whole step, not just its own button.
      const bool anyBusy = busy || busyId.has_value();
      for (const ForYouStepRef& ref : shownStep.refs) {
        QAbstractButton* button = nullptr;
        // A reference with an action and no open kind gets a full action button; the rest become
        // pills. If both are set the pill is drawn, and onReference() still runs the action.
        if (ref.action && !ref.open) {
          ForYouButtonLook look;
          look.primary = ref.action->style == ForYouActionStyle::primary;
          look.disabled = anyBusy;
          look.busy = busyId == ref.action->id;
          look.compact = true;
          button = makeForYouActionButton(*ref.action,
                                          QStringLiteral("for-you-step-") + step.id + QStringLiteral("-button-") + ref.action->id,
                                          look, [owner, step, ref] { emit owner->reference(step, ref); }, this);
        } else {
          // The actionId test comes first because two empty optionals compare equal: without it,
          // link pills would show a spinner whenever nothing is running.
          const bool loading = ref.actionId && busyId == ref.actionId;
          button = new StepRefPill(ref, anyBusy, loading, large, this);
          // The lambda copies step and ref, as both references end with the construction while the
          // button lives on. Naming owner as context drops the connection if the view goes first.
          QObject::connect(button, &QAbstractButton::clicked, owner, [owner, step, ref] { emit owner->reference(step, ref); });
        }
        flow->addWidget(button);
      }
      column->addLayout(flow);
    }
  }

protected:
  void paintEvent(QPaintEvent*) override {
    if (isLast_) return;
    QPainter p(this);
    const AppPalette& palette = AppPalette::of(this);
    const QColor colour = forYouPairInk(palette, step_.color).value_or(forYouToneColor(palette, step_.tone));
    // The rail is centred under the 22 pixel mark, at 10 to 12, and starts at its lower edge; a 60
    // pixel tile gets 38 pixels of it. A good step colours the stretch to its successor, other
    // tones leave it grey-neutral in the secondary colour.
    p.fillRect(QRectF(10, 22, 2, height() - 22), step_.tone == ForYouTone::good ? colour : palette.secondary);
  }

private:
  ForYouStep step_;
  bool isLast_;
};

}  // namespace

ForYouProgressBar::ForYouProgressBar(ForYouProgress progress, bool line, QWidget* parent)
    : QWidget(parent), progress_(std::move(progress)), line_(line) {
  setObjectName(QStringLiteral("for-you-tracker-progress"));
  setFixedHeight(progress_.label ? 18 : 4);
  if (progress_.label) {
    // The spare pixel keeps a label that fits from being elided by rounding; longer labels stop at
    // 120 and are elided when painted.
    labelWidth_ = std::min<qreal>(120, QFontMetricsF(dmSans(12)).horizontalAdvance(*progress_.label) + 1);
    setAccessibleName(*progress_.label);
  }
  setAccessibleRole(this, QAccessible::ProgressBar);
}

QSize ForYouProgressBar::sizeHint() const { return {200, height()}; }

void ForYouProgressBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette& palette = AppPalette::of(this);
  // The label takes its width plus a 10 pixel gap: a 200 pixel widget with a 40 pixel label leaves
  // 150 for the bar.
  const qreal barWidth = width() - (progress_.label ? labelWidth_ + 10 : 0);
  const qreal y = (height() - 4) / 2.0;
  p.setPen(Qt::NoPen);
  // A total of at least 1 prevents division by zero and keeps the bounds of the following clamp in
  // order, which std::clamp requires. A done count beyond the total shows as full.
  const int total = std::max(1, progress_.total);
  const int done = std::clamp(progress_.done, 0, total);
  if (continuous()) {
    p.setBrush(palette.secondary);
    p.drawRoundedRect(QRectF(0, y, barWidth, 4), 2, 2);
    p.setBrush(palette.primary);
    // Filled in proportion: 3 of 4 on 150 pixels gives 112.5. Zero is skipped, so no empty rounded
    // rectangle is drawn.
    if (done > 0) p.drawRoundedRect(QRectF(0, y, barWidth * done / total, 4), 2, 2);
  } else {
    // Takes the 4 pixel gaps off first: four segments on 150 pixels are (150 - 12) / 4 = 34.5
    // wide, start 38.5 apart and end exactly at 150.
    const qreal segment = (barWidth - 4.0 * (total - 1)) / total;
    for (int i = 0; i < total; ++i) {
      p.setBrush(i < done ? palette.primary : palette.secondary);
      p.drawRoundedRect(QRectF(i * (segment + 4), y, segment, 4), 2, 2);
    }
  }
  if (progress_.label) {
    p.setPen(palette.muted);
    p.setFont(dmSans(12));
    const QRectF box(width() - labelWidth_, 0, labelWidth_, height());
    p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(dmSans(12)).elidedText(*progress_.label, Qt::ElideRight, labelWidth_));
  }
}

ForYouTrackerView::ForYouTrackerView(const ForYouTracker& tracker, Options options, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("for-you-tracker"));
  const QList<ForYouStep> steps = options.home ? tracker.homeList() : tracker.steps;
  const std::optional<ForYouProgress> progress =
      tracker.layout.bar == ForYouBarStyle::none ? std::nullopt : tracker.progress;
  // Filtering first means spacing is added just between parts that exist, and the switch below can
  // dereference progress and tracker.now without checking them again.
  for (ForYouTrackerPart part : tracker.layout.sections) {
    if ((part == ForYouTrackerPart::bar && progress) || (part == ForYouTrackerPart::now && tracker.now) ||
        (part == ForYouTrackerPart::steps && !steps.isEmpty()))
      parts_.append(part);
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (int i = 0; i < int(parts_.size()); ++i) {
    const ForYouTrackerPart part = parts_[i];
    if (i > 0) {
      // The step list gets more air than the other parts: bar, now and steps on a home card are 8
      // and then 12 pixels apart, and 8 and 18 elsewhere.
      const bool aroundSteps = part == ForYouTrackerPart::steps || parts_[i - 1] == ForYouTrackerPart::steps;
      column->addSpacing(aroundSteps ? (options.home ? 12 : 18) : 8);
    }
    switch (part) {
      case ForYouTrackerPart::bar:
        column->addWidget(new ForYouProgressBar(*progress, tracker.layout.bar == ForYouBarStyle::line, this));
        break;
      case ForYouTrackerPart::now: {
        // Copied because the colour role outlives this constructor inside the text widget, while
        // tracker is just a reference.
        const ForYouNow now = *tracker.now;
        ColorRole colour = [now](const AppPalette& palette) {
          return forYouPairInk(palette, now.color).value_or(forYouToneColor(palette, now.tone));
        };
        const int lines = options.home ? tracker.layout.homeNowLines : tracker.layout.fullNowLines;
        // The floor of 1 keeps a zero or negative line count from the layout out of the text
        // style.
        column->addWidget(new PaletteText(now.text, {dmSans(14), colour, 1.4, std::max(lines, 1)}, this));
        break;
      }
      case ForYouTrackerPart::steps:
        for (int s = 0; s < int(steps.size()); ++s) {
          const ForYouStep& step = steps[s];
          // With mail off, the tile displays the version without mail references but still
          // receives the full step beside it.
          const ForYouStep shown = options.mailOn ? step : step.withoutMailRefs();
          column->addWidget(new StepTile(step, shown, tracker.layout.stepLines, s == int(steps.size()) - 1, !options.home,
                                         options.busy, options.busyId, this, this));
        }
        break;
    }
  }
}

// The card is copied, since its properties are needed later, when a reference is tapped.
ForYouTrackerSection::ForYouTrackerSection(const ForYouCard& card, const ForYouTracker& tracker,
                                           ForYouTrackerView::Options options, QWidget* parent)
    : QWidget(parent), card_(card) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  view_ = new ForYouTrackerView(tracker, options, this);
  column->addWidget(view_);
  connect(view_, &ForYouTrackerView::reference, this,
          [this](const ForYouStep& step, const ForYouStepRef& ref) { onReference(step, ref); });
}

// The event goes out first, and a missing container skips just the event, not the tap's effect. An
// action takes precedence over the open kind. A reference that lacks the url, mail or actionId its
// kind needs is recorded but does nothing further.
void ForYouTrackerSection::onReference(const ForYouStep& step, const ForYouStepRef& ref) {
  if (Container* container = Container::find(this)) {
    Json properties = forYouEventProperties(card_);
    properties["step_id"] = step.id.toStdString();
    QString open = QStringLiteral("button");
    if (!ref.action) {
      // A reference without an action is reported by its open kind; "action" also covers one that
      // has no kind set.
      open = ref.open == ForYouRefOpen::mail ? QStringLiteral("mail")
             : ref.open == ForYouRefOpen::link ? QStringLiteral("link")
                                                : QStringLiteral("action");
    }
    properties["ref_open"] = open.toStdString();
    fireAndLog(container->read(analyticsProvider)->capture(QStringLiteral("for_you_step_ref_tapped"), properties),
               QStringLiteral("[foryou] step ref"));
  }
  if (ref.action) {
    emit action(*ref.action);
  } else if (ref.open == ForYouRefOpen::link && ref.url) {
    fireAndLog(openForYouUrl(this, *ref.url), QStringLiteral("[foryou] step link"));
  } else if (ref.open == ForYouRefOpen::mail && ref.mail) {
    // Mail references show only where the in-app mail screen is on; its location is the app's.
    fireAndLog(openForYouUrl(this, QStringLiteral("vemba://mail/") + ref.mail->id), QStringLiteral("[foryou] step mail"));
  } else if (ref.open == ForYouRefOpen::action && ref.actionId) {
    // Leaves through the same signal as a full action button, so listeners handle both alike; the
    // check above guarantees an id.
    emit action(forYouRefAction(ref));
  }
}

}  // namespace vemba
#include "moc_foryou_tracker_view.cpp"
