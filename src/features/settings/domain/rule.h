#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "core/utils/json.h"

namespace vemba {

// A standing decision about one kind of action.
enum class RuleDecision { allow, ask, never };

namespace RuleDecisions {
// In the order the rule form offers them.
const QList<RuleDecision>& all();
QString wire(RuleDecision decision);
// "Allow", "Ask", "Never".
QString label(RuleDecision decision);
// The decision with that wire text; anything else is ask.
RuleDecision parse(const QString& text);
}  // namespace RuleDecisions

struct Rule {
  QString id;
  QString action;
  RuleDecision decision = RuleDecision::ask;
  QDateTime createdAt;

  static Rule fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const Rule&) const = default;
};

}  // namespace vemba
