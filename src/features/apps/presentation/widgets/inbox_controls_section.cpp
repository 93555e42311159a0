/*
 * Shows one switch per class of mail and sends the user's changes to the inbox controls notifier.
 * State flows down from the provider through rebuild(), which decides what is visible and sets the
 * switches. Changes flow up through flipped(), which asks before turning a class off, and then
 * through changeRequested to the notifier. The switches are stored in the order of
 * InboxClasses::all(), which toggle() relies on.
 */
#include "features/apps/presentation/widgets/inbox_controls_section.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/widgets/run_for.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/quiet_note.h"
#include "core/widgets/row_card.h"
#include "core/widgets/section_caps.h"
#include "core/widgets/soft_circle.h"
#include "core/widgets/toggle_switch.h"
#include "core/widgets/widget_paint.h"
#include "features/apps/presentation/inbox_controls_notifier.h"

namespace vemba {

namespace {

QString inboxIcon(InboxClass c) {
  // Without a default case the compiler can warn when a class is added and has no icon here; the
  // empty string after the switch covers values outside the enum.
  switch (c) {
    case InboxClass::transactional: return QStringLiteral("receipt_long");
    case InboxClass::threads: return QStringLiteral("forum");
    case InboxClass::money: return QStringLiteral("account_balance");
    case InboxClass::health: return QStringLiteral("local_pharmacy");
  }
  return {};
}

// The switch is created by the caller, which keeps a pointer to it, but the row becomes its parent
// and so deletes it.
QWidget* classRow(InboxClass c, ToggleSwitch* flip) {
  auto* row = new QWidget;
  auto* across = new QHBoxLayout(row);
  across->setContentsMargins(16, 14, 16, 14);
  across->setSpacing(14);
  across->addWidget(new SoftCircle({inboxIcon(c), std::nullopt, role(&AppPalette::ink)}, 36, role(&AppPalette::sunken), row),
                    0, Qt::AlignTop);
  auto* words = new QVBoxLayout;
  words->setSpacing(2);
  words->addWidget(new PaletteText(InboxClasses::title(c), {dmSans(15, 500), role(&AppPalette::ink), 0, 0}, row));
  words->addWidget(new PaletteText(InboxClasses::description(c), {dmSans(13), role(&AppPalette::muted), 1.35, 0}, row));
  across->addLayout(words, 1);
  flip->setParent(row);
  across->addWidget(flip, 0, Qt::AlignVCenter);
  row->setAccessibleName(InboxClasses::title(c) + QStringLiteral(": ") + InboxClasses::description(c));
  return row;
}

}  // namespace

InboxControlsSection::InboxControlsSection(Container& container, QWidget* parent)
    : QWidget(parent), watcher_(this, [this] { rebuild(); }, &container) {
  setObjectName(QStringLiteral("inbox-controls"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  caption_ = new SectionCaps(QStringLiteral("What Vemba reads in Gmail"), QMargins(4, 0, 0, 10), 0.12, this);
  column->addWidget(caption_);
  QList<QWidget*> rows;
  // Rows and switches are appended together in this order; adding them in another one would make
  // toggle() return the wrong switch.
  for (InboxClass c : InboxClasses::all()) {
    auto* flip = new ToggleSwitch;
    flip->setObjectName(switchKey(c));
    flip->setAccessibleName(InboxClasses::title(c));
    connect(flip, &QAbstractButton::toggled, this, [this, c](bool on) { flipped(c, on); });
    switches_.append(flip);
    rows.append(classRow(c, flip));
  }
  card_ = new RowCard(rows, 28, QMargins(), true, this);
  column->addWidget(card_);

  retry_ = new QWidget(this);
  auto* retryRow = new QHBoxLayout(retry_);
  retryRow->setContentsMargins(4, 0, 0, 0);
  retryRow->addWidget(new QuietNote(QStringLiteral("Couldn't load these switches."), Qt::AlignLeft, retry_), 1);
  auto* again = new QPushButton(QStringLiteral("Try again"), retry_);
  again->setObjectName(QStringLiteral("inbox-controls-retry"));
  again->setAccessibleName(QStringLiteral("Try again"));
  again->setProperty("variant", QStringLiteral("text"));
  again->setCursor(Qt::PointingHandCursor);
  // Asks the notifier to load again. The section itself changes when the provider reports its new
  // state.
  connect(again, &QPushButton::clicked, this, [this] {
    fireAndLog(watcher_.read(inboxControlsProvider.notifier())->refresh(), QStringLiteral("[apps] inbox retry"));
  });
  retryRow->addWidget(again);
  column->addWidget(retry_);

  note_ = new QuietNote(QStringLiteral("Turning one off clears the cards Vemba made from that mail."), Qt::AlignLeft, this);
  note_->setContentsMargins(4, 10, 0, 0);
  column->addWidget(note_);

  // The section listens to its own signal, so turning on directly and turning off after the
  // question reach the notifier by the same path.
  connect(this, &InboxControlsSection::changeRequested, this, [this](InboxClass c, bool on) {
    runFor(this, watcher_.read(inboxControlsProvider.notifier())->set(c, on));
  });
  // Runs after the caption, card, retry row and note exist, since rebuild() uses all four.
  watcher_.rebuildNow();
}

// Finds a switch by the position of its class: the second class has index 1 and gets switches_[1].
// A class not in the list has index -1, for which value() gives a null pointer.
ToggleSwitch* InboxControlsSection::toggle(InboxClass c) const {
  return switches_.value(int(InboxClasses::all().indexOf(c)));
}

// Picks one of three looks. With controls, the caption, card and note show; after a failed load
// without controls, the caption and the retry row show; otherwise, as in a first load or when the
// provider has no controls to give, all four are hidden.
void InboxControlsSection::rebuild() {
  const AsyncValue<std::optional<InboxControls>> value = watcher_.watch(inboxControlsProvider);
  const std::optional<InboxControls> controls = value.hasValue() ? *value.value() : std::nullopt;
  // Controls already at hand win over an error, so a failed reload leaves the switches on screen.
  // While a retry is loading this is false, and the retry row goes away until the outcome is
  // known.
  const bool failed = !controls && value.hasError() && !value.isLoading();
  caption_->setVisible(controls || failed);
  card_->setVisible(bool(controls));
  retry_->setVisible(failed);
  note_->setVisible(value.hasValue() && controls);
  if (controls)
    for (InboxClass c : InboxClasses::all()) toggle(c)->setOn(controls->of(c));
}

// Turning on is sent at once; turning off waits for the answer, and nothing is sent before it.
void InboxControlsSection::flipped(InboxClass c, bool on) {
  if (on) {
    emit changeRequested(c, true);
    return;
  }
  // Turning off clears cards on the back-end: ask first, and put the switch back when cancelled.
  QPointer<InboxControlsSection> self(this);
  // The section and the class are passed as parameters, not captured, because the coroutine goes
  // on after this lambda object is gone.
  auto ask = [](QPointer<InboxControlsSection> self, InboxClass c) -> QCoro::Task<> {
    const QString label = InboxClasses::shortLabel(c);
    const bool yes = co_await confirm(self, QStringLiteral("Turn off"), QStringLiteral("Stop reading ") + label + QStringLiteral("?"),
                                      QStringLiteral("Vemba will clear the cards it made from ") + label +
                                          QStringLiteral(". You can turn this back on any time."),
                                      true);
    // The section can be destroyed while the question is open; the answer is then ignored.
    if (!self) co_return;
    // After a cancel the provider still holds the old value, as nothing was sent. The switch
    // already shows off, so a scheduled rebuild sets it again from that value.
    if (yes)
      emit self->changeRequested(c, false);
    else
      self->watcher_.scheduleRebuild();
  };
  QCoro::Task<> asked = ask(self, c);
  fireAndLog(std::move(asked), QStringLiteral("[apps] inbox confirm"));
}

}  // namespace vemba
#include "moc_inbox_controls_section.cpp"
