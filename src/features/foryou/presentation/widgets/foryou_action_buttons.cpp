/*
 * Turns a card's actions into controls: pills in a row or a wrapping flow, or a labelled switch
 * for a toggle action. ForYouActionButtons filters the actions, works out a look for each and has
 * makeForYouActionButton build the pill; a tap only emits triggered with the action, and running
 * it is left to the listener. When the options carry a send, a compact countdown takes the place
 * of the pills. Looks are settled during construction, so a change in busy or disabled state is
 * shown by building the widgets again.
 */
#include "features/foryou/presentation/widgets/foryou_action_buttons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/palette_text.h"
#include "core/ui/accessibility.h"
#include "core/widgets/toggle_switch.h"
#include "core/widgets/widget_paint.h"
#include "features/foryou/presentation/send_countdown.h"
#include "features/foryou/presentation/widgets/foryou_icon_view.h"

namespace vemba {

ForYouSpinner::ForYouSpinner(qreal side, bool onPrimary, QWidget* parent)
    : QWidget(parent), side_(side), onPrimary_(onPrimary) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(sizeHint());
  setAccessibleName(QStringLiteral("Working"));
}

// Rounded up so that a fractional side is not cut off: 14.5 gives a widget of 15.
QSize ForYouSpinner::sizeHint() const { return {int(std::ceil(side_)), int(std::ceil(side_))}; }

void ForYouSpinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette& palette = AppPalette::of(this);
  QPen pen(onPrimary_ ? palette.onPrimary : palette.muted, 2);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  // Qt counts arc angles in sixteenths of a degree, and negative spans run clockwise: the arc
  // starts at 12 o'clock and covers three quarters, ending at 9 o'clock. The inset of 1 is half
  // the pen's width, which keeps the stroke inside the side.
  p.drawArc(QRectF(1, 1, side_ - 2, side_ - 2), 90 * 16, -270 * 16);
}

std::optional<QString> forYouActionIcon(const ForYouAction& action) {
  switch (action.style) {
    case ForYouActionStyle::answer:
      if (action.value == QStringLiteral("declined") || action.value == QStringLiteral("skip"))
        return QStringLiteral("close_rounded");
      if (action.value == QStringLiteral("tentative")) return QStringLiteral("help_outline");
      // Any other answer value gets the check, including one not known here.
      return QStringLiteral("check_rounded");
    case ForYouActionStyle::snooze:
      return QStringLiteral("schedule");
    case ForYouActionStyle::link:
      return QStringLiteral("north_east");
    default:
      return std::nullopt;
  }
}

QAbstractButton* makeForYouActionButton(const ForYouAction& action, const QString& key, ForYouButtonLook look,
                                        std::function<void()> onTap, QWidget* parent) {
  PillOptions options;
  // A pill in a row takes its height and font from here even when compact, while the padding and
  // the choice of art or icon below still follow `compact`. Compact and in a row gives 40 high,
  // font size 13 and padding 14.
  if (look.inRow) {
    options.height = 40;
    options.fontSize = 13;
    options.fit = true;
    options.expand = true;
  } else {
    options.height = look.compact ? 34 : 44;
    options.fontSize = look.compact ? 12 : 14;
    options.expand = false;
  }
  const int padding = look.compact ? 14 : 18;
  options.padding = QMargins(padding, 0, padding, 0);
  // One mark at most: the spinner wins over the action's art, and the art over the style's icon. A
  // primary pill shows only the spinner, and a compact one may show art but no style icon.
  if (look.busy) {
    options.leading = new ForYouSpinner(14, look.primary);
  } else if (!look.primary && action.art) {
    options.leading = new ForYouIconView(action.art, look.compact ? 16 : 18, nullptr, role(&AppPalette::ink));
  } else if (!look.primary && !look.compact) {
    if (auto icon = forYouActionIcon(action)) options.icon = *icon;
  }
  // Busy counts as not tappable, so a running action cannot be started again from its pill. The
  // callback is then left empty as well as the button being disabled.
  const bool tappable = !look.disabled && !look.busy && !action.disabled;
  std::function<void()> press = tappable ? std::move(onTap) : std::function<void()>();
  PillButton* button = look.primary ? static_cast<PillButton*>(new InkPill(action.label, press, options, parent))
                                    : static_cast<PillButton*>(new OutlinePill(action.label, press, options, parent));
  button->setObjectName(key);
  button->setAccessibleName(action.label);
  button->setEnabled(tappable);
  if (action.about) button->setToolTip(*action.about);
  return button;
}

ForYouSwitchRow::ForYouSwitchRow(const ForYouAction& action, bool disabled, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addWidget(new PaletteText(action.label, {dmSans(15), role(&AppPalette::ink), 1.35, 2}, this), 1);
  auto* toggle = new ToggleSwitch(this);
  // Set before the click is connected below, so putting the switch in its first state cannot
  // trigger the action.
  toggle->setOn(action.isOn());
  toggle->setEnabled(!disabled);
  // The visible label is a separate widget, so the switch is given the label as its own accessible
  // name.
  setAccessibleRole(toggle, QAccessible::CheckBox, action.label);
  setAccessibleChecked(toggle, action.isOn());
  // The switch shows the state the server gave; the flip is the action, whose answer rebuilds the card.
  connect(toggle, &QAbstractButton::clicked, this, [this, action] { emit triggered(action); });
  row->addWidget(toggle, 0, Qt::AlignVCenter);
  if (action.about) setToolTip(*action.about);
  switch_ = toggle;
}

QList<ForYouAction> forYouButtonActions(const QList<ForYouAction>& actions, std::optional<int> limit) {
  QList<ForYouAction> shown;
  for (const ForYouAction& action : actions) {
    // Skipped before the limit is checked, so these do not use it up: fill, A, toggle, B, C with a
    // limit of 2 gives A and B. A limit of 0 gives none, and no limit gives all that remain.
    if (action.style == ForYouActionStyle::fill || action.style == ForYouActionStyle::toggle) continue;
    if (limit && int(shown.size()) >= *limit) break;
    shown.append(action);
  }
  return shown;
}

ForYouActionButtons::ForYouActionButtons(const ForYouCard& card, Options options, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Returning here leaves shownActions() and buttons() empty and mainAction() unset. The countdown
  // gets no container, so it looks for one through its parents once shown, and no edit callback.
  if (options.sending) {
    column->addWidget(new SendCountdown(*options.sending, true, {}, nullptr, this));
    return;
  }
  shown_ = forYouButtonActions(options.actions.value_or(card.actions), options.limit);

  QLayout* row = nullptr;
  if (options.inRow) {
    auto* box = new QHBoxLayout;
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(8);
    row = box;
  } else {
    row = options.compact ? new FlowLayout(nullptr, 6, 6) : new FlowLayout(nullptr, 8, 10);
  }
  for (int i = 0; i < int(shown_.size()); ++i) {
    const ForYouAction& action = shown_[i];
    ForYouButtonLook look;
    // firstIsPrimary overrides both the action's style and noPrimary: the first pill is filled and
    // the others are outlined, whatever their styles.
    look.primary = options.firstIsPrimary ? i == 0 : (action.style == ForYouActionStyle::primary && !options.noPrimary);
    look.disabled = options.disabled;
    // An unset busyId equals no id, so no pill is busy then.
    look.busy = options.busyId == action.id;
    look.compact = options.compact;
    look.inRow = options.inRow;
    // The action is captured by value, so the signal carries its own copy and does not depend on
    // the loop's reference.
    QAbstractButton* button = makeForYouActionButton(action, options.keyPrefix + action.id, look,
                                                     [this, action] { emit triggered(action); }, this);
    buttons_.append(button);
    // Only the box layout's addWidget takes a stretch; the equal factor of 1 shares the row's
    // width among the pills. The flow layout leaves them at their own size.
    if (auto* box = qobject_cast<QHBoxLayout*>(row))
      box->addWidget(button, 1);
    else
      row->addWidget(button);
  }
  column->addLayout(row);

  if (options.firstIsPrimary) {
    if (!shown_.isEmpty()) main_ = shown_.front();
  } else {
    // The whole list is searched for a primary action before any secondary one is considered, so
    // in link, secondary, primary the last is the main action. With neither style present main_
    // stays unset and no about text follows. noPrimary changes only how pills are drawn, not this
    // choice.
    for (ForYouActionStyle style : {ForYouActionStyle::primary, ForYouActionStyle::secondary}) {
      for (const ForYouAction& action : shown_) {
        if (action.style == style) {
          main_ = action;
          break;
        }
      }
      // The inner break leaves only the search for one style; without this one a secondary action
      // would replace the primary just found.
      if (main_) break;
    }
  }
  if (options.showAbout && !options.compact && main_ && main_->about) {
    column->addSpacing(10);
    auto* about = new PaletteText(*main_->about, {dmSans(12), role(&AppPalette::muted), 1.4, 0}, this);
    about->setObjectName(QStringLiteral("foryou-about-") + card.id);
    column->addWidget(about);
  }
}

}  // namespace vemba
#include "moc_foryou_action_buttons.cpp"
