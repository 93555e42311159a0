#pragma once

#include <QList>
#include <QWidget>

#include "core/container/watcher.h"
#include "features/settings/domain/rule.h"
#include "features/settings/presentation/settings_list_screen.h"

namespace vemba {

class ChipPill;
class FormField;
class InkPill;

// The new-rule form: the action, then one of allow, ask (chosen at the start) and never.
class AddRuleForm : public QWidget {
  Q_OBJECT
public:
  explicit AddRuleForm(Container& container, QWidget* parent = nullptr);
  RuleDecision decision() const { return decision_; }
  void choose(RuleDecision decision);
  bool busy() const { return busy_; }
  // Nothing happens for an empty action; the sheet closes once the server took the rule.
  void save();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void setBusy(bool busy);

  Watcher watcher_;
  FormField* action_ = nullptr;
  QList<ChipPill*> choices_;
  InkPill* save_ = nullptr;
  RuleDecision decision_ = RuleDecision::ask;
  bool busy_ = false;
};

// "/rules": what the assistant may do on its own, must ask about, or must never do.
class RulesScreen : public SettingsListScreen<Rule> {
  Q_OBJECT
public:
  explicit RulesScreen(Container& container, QWidget* parent = nullptr);
};

}  // namespace vemba
