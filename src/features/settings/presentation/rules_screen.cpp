/*
 * Holds the form for a new rule and the list of existing rules. The form keeps an action text and
 * one decision, locks itself while a save is running, and closes its sheet when the rule was
 * added. The list screen builds a tile per rule, and a tile deletes its rule after a confirmation.
 * Adding and deleting both go through the notifier of rulesProvider.
 */
#include "features/settings/presentation/rules_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/ui/accessibility.h"
#include "core/ui/modal_route.h"
#include "core/widgets/chip_pill.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/run_for.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/settings/presentation/form_sheet.h"
#include "features/settings/presentation/settings_lists.h"
#include "features/settings/presentation/widgets/form_field.h"
#include "features/settings/presentation/widgets/settings_parts.h"

namespace vemba {

// --- AddRuleForm ---

AddRuleForm::AddRuleForm(Container& container, QWidget* parent)
    : QWidget(parent), watcher_(this, [this] { (void)watcher_.watch(rulesProvider); }, &container) {
  setObjectName(QStringLiteral("rule-form"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new FormTitle(QStringLiteral("New rule"), this));
  column->addSpacing(18);
  FormField::Options action;
  action.label = QStringLiteral("Action");
  action.key = QStringLiteral("rule-action");
  action.hint = QStringLiteral("e.g. send an email to someone new");
  action.autofocus = true;
  // Submitting the field takes the same path as the button, so the checks for empty and busy sit
  // in save() and not in the button.
  action.onSubmitted = [this] { save(); };
  action_ = new FormField(action, this);
  column->addWidget(action_);
  column->addSpacing(18);

  // One of three, as a row of chips: Tab reaches them, Space or Enter picks one, the arrow keys move the
  // choice.
  auto* choices = new QWidget(this);
  choices->setObjectName(QStringLiteral("rule-decision"));
  setAccessibleRole(choices, QAccessible::Grouping, QStringLiteral("Decision"));
  auto* row = new QHBoxLayout(choices);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  // The chips are appended in the order of RuleDecisions::all(), so position i in choices_ is
  // decision i there. choose() and eventFilter() rely on that match.
  for (RuleDecision decision : RuleDecisions::all()) {
    auto* chip = new ChipPill(RuleDecisions::label(decision), decision == decision_, [this, decision] { choose(decision); },
                              nullptr, 14, choices);
    chip->setObjectName(QStringLiteral("rule-decision-") + RuleDecisions::wire(decision));
    chip->setAccessibleName(RuleDecisions::label(decision));
    chip->setMinimumWidth(84);
    // Each chip's key presses pass through the form's eventFilter() first, which is where the
    // arrow keys are taken.
    chip->installEventFilter(this);
    choices_.append(chip);
    row->addWidget(chip);
  }
  row->addStretch(1);
  column->addWidget(choices);
  column->addSpacing(24);

  save_ = new InkPill(QStringLiteral("Save rule"), [this] { save(); }, PillOptions(), this);
  save_->setObjectName(QStringLiteral("rule-save"));
  column->addWidget(save_);
  // Runs the watcher's callback, which watches rulesProvider and drops the value: the form shows
  // nothing of the list but adds to it in save().
  watcher_.rebuildNow();
}

// Sets every chip anew, so the previous one is cleared without being remembered, and choosing the
// current decision again changes nothing.
void AddRuleForm::choose(RuleDecision decision) {
  decision_ = decision;
  const QList<RuleDecision>& all = RuleDecisions::all();
  for (qsizetype i = 0; i < choices_.size(); ++i) choices_[i]->setSelected(all[i] == decision);
}

bool AddRuleForm::eventFilter(QObject* watched, QEvent* event) {
  // A button moves the focus on the arrow keys by itself; here they move the choice, as in a radio group.
  const qsizetype at = choices_.indexOf(qobject_cast<ChipPill*>(watched));
  // For anything but a chip the cast gives null, indexOf() gives -1, and the event goes on to the
  // base class. While a save runs the choice is fixed.
  if (at >= 0 && event->type() == QEvent::KeyPress && !busy_) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    const int step = key == Qt::Key_Left || key == Qt::Key_Up ? -1 : key == Qt::Key_Right || key == Qt::Key_Down ? 1 : 0;
    if (step != 0) {
      // Wraps at both ends. With three chips, Left on the first gives (0 - 1 + 3) % 3 = 2, and
      // Right on the last gives (2 + 1 + 3) % 3 = 0. Adding the size first matters because % keeps
      // the sign of a negative number in C++.
      const qsizetype next = (at + step + choices_.size()) % choices_.size();
      choose(RuleDecisions::all()[next]);
      // Focus follows the choice, so the next arrow key starts from the chip just chosen.
      choices_[next]->setFocus(Qt::TabFocusReason);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Locks or frees the field, the chips and the button together. busy_ also stops save() and the
// arrow keys, which do not look at the enabled state.
void AddRuleForm::setBusy(bool busy) {
  busy_ = busy;
  action_->setEnabled(!busy);
  for (ChipPill* chip : choices_) chip->setEnabled(!busy);
  save_->setText(busy ? QStringLiteral("Saving\u2026") : QStringLiteral("Save rule"));
  save_->setEnabled(!busy);
}

void AddRuleForm::save() {
  // Spaces around the action are dropped before the test, so a text of spaces alone counts as
  // empty, and the trimmed text is what gets sent.
  const QString action = action_->text().trimmed();
  if (action.isEmpty() || busy_) return;
  // Set before the call starts, so a second submit while the first is under way returns at the
  // check above.
  setBusy(true);
  QPointer<AddRuleForm> self(this);
  runFor(this, watcher_.read(rulesProvider.notifier())->add(action, decision_),
         [self](const Rule&) {
           if (!self) return;
           self->setBusy(false);
           // Outside a modal route there is nothing to close, and the form simply becomes usable
           // again. The true is the result handed to whoever opened the sheet.
           if (ModalRoute* route = ModalRoute::of(self)) route->close(QVariant(true));
         },
         [self](std::exception_ptr error) {
           if (!self) return;
           // The text and the decision are left as they were, so the user can try again at once.
           self->setBusy(false);
           showError(self, error);
         });
}

// --- RulesScreen ---

namespace {

// A rule: its decision, the action, and delete (after asking).
class RuleTile : public QWidget {
public:
  RuleTile(Container& container, const Rule& rule, QWidget* parent = nullptr) : QWidget(parent), container_(&container) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    badge_ = new DecisionBadge(rule.decision, this);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    action_ = new PaletteText(QString(), {dmSans(14), role(&AppPalette::ink), 1.4, 0}, this);
    row->addWidget(action_, 1, Qt::AlignVCenter);
    delete_ = new DeleteButton([this] { remove(); }, QStringLiteral("Delete"), this);
    row->addWidget(delete_, 0, Qt::AlignVCenter);
    show(rule);
  }

  // Used by the constructor and by the list's update. rule_ has to change with the widgets,
  // because remove() deletes the rule held there.
  void show(const Rule& rule) {
    rule_ = rule;
    badge_->setDecision(rule.decision);
    action_->setText(rule.action);
    delete_->setObjectName(QStringLiteral("rule-delete-") + rule.id);
    delete_->setAccessibleName(QStringLiteral("Delete rule: ") + rule.action);
  }

private:
  void remove() {
    // Parameters, not captures: the coroutine outlives the lambda object and keeps only its
    // parameters. The rule is a copy, so the one deleted is the one named in the question, even if
    // the tile shows another by then.
    auto removing = [](QPointer<RuleTile> self, Container* container, Rule rule) -> QCoro::Task<> {
      auto rules = container->read(rulesProvider.notifier());
      const bool yes = co_await confirm(self, QStringLiteral("Delete"), QStringLiteral("Delete this rule?"), rule.action, true);
      // The tile can disappear while the question is open, so it is tested again after the wait;
      // nothing is deleted then.
      if (!yes || !self) co_return;
      runFor(self, rules->delete_(rule.id));
    };
    fireAndLog(removing(QPointer<RuleTile>(this), container_, rule_), QStringLiteral("[rules] delete"));
  }

  Container* container_;
  Rule rule_;
  DecisionBadge* badge_;
  PaletteText* action_;
  DeleteButton* delete_;
};

SettingsListFrame::Texts rulesTexts() {
  return SettingsListFrame::Texts::fixed(
      QStringLiteral("Rules"), QStringLiteral("What Vemba may do on its own, must ask about, or must never do."),
      VembaPose::thinking, QStringLiteral("No rules yet"), QStringLiteral("Vemba asks before anything irreversible either way."));
}

}  // namespace

RulesScreen::RulesScreen(Container& container, QWidget* parent)
    : SettingsListScreen<Rule>(container, rulesProvider, rulesTexts(), new AddPill(QStringLiteral("New rule"), {}),
                               {[&container](const Rule& r) -> QWidget* { return new SettingsTile(new RuleTile(container, r)); },
                                [](QWidget* view, const Rule& r) {
                                  // Relies on the callback above having made the view as a
                                  // SettingsTile around a RuleTile; the casts do not check it.
                                  static_cast<RuleTile*>(static_cast<SettingsTile*>(view)->child())->show(r);
                                }},
                               parent) {
  setObjectName(QStringLiteral("rules-screen"));
  Container* box = &container;
  if (auto* add = findChild<AddPill*>()) {
    add->setObjectName(QStringLiteral("rules-new"));
    // The handler runs long after the constructor, so it holds the container as a pointer, and the
    // container must outlive the screen. Each press makes a fresh form, with an empty action and
    // the decision back at ask.
    add->setOnPressed([this, box] {
      fireAndLog(showFormSheet(this, new AddRuleForm(*box)), QStringLiteral("[rules] new"));
    });
  }
  start();
}

}  // namespace vemba
#include "moc_rules_screen.cpp"
