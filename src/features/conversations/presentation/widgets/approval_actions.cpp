/*
 * Lays out the controls under an approval: a primary pill, an optional secondary control and,
 * where a standing permission is offered, a tick row. The tick travels in a loop: DontAskAgain
 * only reports the wished value, ApprovalActions::setAlways stores it in always_ and pushes it
 * back into the row. The primary pill reads always_ when pressed, so the last tick decides whether
 * choose_ gets always or approve. Busy is fixed at construction and works by leaving the callbacks
 * empty.
 */
#include "features/conversations/presentation/widgets/approval_actions.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/row_sizing.h"
#include "core/widgets/vemba_loader.h"
#include "core/widgets/widget_paint.h"

namespace vemba {

namespace {
const QString kDontAsk = QStringLiteral("Don’t ask again: ");
}

// A tick only reaches onChange_; value_ stays as it was until the owner answers with setValue.
DontAskAgain::DontAskAgain(QString text, bool value, std::function<void(bool)> onChange, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), value_(value), onChange_(std::move(onChange)) {
  setObjectName(QStringLiteral("dont-ask-again"));
  setMinimumHeight(44);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  box_ = new QCheckBox(this);
  box_->setChecked(value_);
  box_->setEnabled(bool(onChange_));
  box_->setAccessibleName(label());
  row->addWidget(box_, 0, Qt::AlignVCenter);
  auto* words = new PaletteText(label(), PaletteText::Style{dmSans(13), role(&AppPalette::muted), 1.35, 2}, this);
  words->setObjectName(QStringLiteral("dont-ask-again-text"));
  row->addWidget(words, 1, Qt::AlignVCenter);
  setToolTip(label());
  setEnabled(bool(onChange_));
  if (onChange_) setCursor(Qt::PointingHandCursor);
  // clicked fires for user clicks and not for setChecked, so setValue can update the box from
  // inside this callback without calling it again.
  connect(box_, &QCheckBox::clicked, this, [this](bool checked) {
    if (onChange_) onChange_(checked);
  });
}

void DontAskAgain::setValue(bool value) {
  value_ = value;
  box_->setChecked(value);
}

QString DontAskAgain::label() const { return kDontAsk + text_; }

void DontAskAgain::mouseReleaseEvent(QMouseEvent* event) {
  // Sends the opposite of the stored value, so with value_ false a click on the words asks for
  // true. A release outside the row does nothing, which lets the user drag away to cancel.
  if (event->button() == Qt::LeftButton && onChange_ && rect().contains(event->position().toPoint()))
    onChange_(!value_);
}

ApprovalActions::ApprovalActions(QString primaryLabel, QWidget* secondary, std::optional<QString> alwaysAllows,
                                 bool busy, std::function<void(CardChoice)> choose, QWidget* parent)
    : QWidget(parent), alwaysAllows_(std::move(alwaysAllows)), busy_(busy), choose_(std::move(choose)) {
  // A permission of blanks only counts as none: no tick row is built and the primary pill can then
  // send nothing but approve.
  if (alwaysAllows_ && alwaysAllows_->trimmed().isEmpty()) alwaysAllows_.reset();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* buttons = new QWidget(this);
  auto* flow = new FlowLayout(buttons, 8, 8);
  std::function<void()> onPrimary;
  if (!busy_)
    onPrimary = [this] {
      if (choose_) choose_(always_ && alwaysAllows_ ? CardChoice::always : CardChoice::approve);
    };
  PillOptions options;
  options.expand = false;
  options.height = 42;
  options.fontSize = 14;
  options.padding = QMargins(20, 0, 20, 0);
  primary_ = new InkPill(primaryLabel, onPrimary, options, buttons);
  primary_->setObjectName(QStringLiteral("card-approve"));
  flow->addWidget(primary_);
  if (secondary) {
    // Moves the caller's control under the button row, which owns it from here on.
    secondary->setParent(buttons);
    if (busy_) secondary->setEnabled(false);
    flow->addWidget(secondary);
  }
  if (busy_) {
    spinner_ = new VembaLoader(16, role(&AppPalette::muted), buttons);
    spinner_->setObjectName(QStringLiteral("card-busy"));
    flow->addWidget(spinner_);
  }
  column->addWidget(buttons);
  if (alwaysAllows_) {
    std::function<void(bool)> change;
    // Without a change action DontAskAgain disables itself, which is how the row is locked while
    // busy.
    if (!busy_) change = [this](bool value) { setAlways(value); };
    dontAsk_ = new DontAskAgain(*alwaysAllows_, always_, change, this);
    column->addWidget(dontAsk_);
  }
}

// Keeps always_ and the row in step; a path that set just one of them would show a tick that
// differs from what approve sends.
void ApprovalActions::setAlways(bool value) {
  always_ = value;
  if (dontAsk_) dontAsk_->setValue(value);
}

int ApprovalActions::heightForWidth(int width) const { return layoutHeightFor(layout(), width); }

}  // namespace vemba
#include "moc_approval_actions.cpp"
