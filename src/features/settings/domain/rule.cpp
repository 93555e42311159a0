/*
 * Converts rules and their decisions to and from text and JSON. wire is the single source of the
 * stored words: parse finds a decision by comparing against it, so the two directions cannot drift
 * apart. Text that parse does not know becomes ask, and toJson then writes "ask" in its place.
 */
#include "features/settings/domain/rule.h"

#include "core/utils/json_helpers.h"

namespace vemba {

namespace RuleDecisions {

const QList<RuleDecision>& all() {
  static const QList<RuleDecision> decisions{RuleDecision::allow, RuleDecision::ask, RuleDecision::never};
  return decisions;
}

QString wire(RuleDecision decision) {
  // ask leaves the switch for the final return, which also answers for a value outside the enum.
  switch (decision) {
    case RuleDecision::allow: return QStringLiteral("allow");
    case RuleDecision::never: return QStringLiteral("never");
    case RuleDecision::ask: break;
  }
  return QStringLiteral("ask");
}

QString label(RuleDecision decision) {
  switch (decision) {
    case RuleDecision::allow: return QStringLiteral("Allow");
    case RuleDecision::never: return QStringLiteral("Never");
    case RuleDecision::ask: break;
  }
  return QStringLiteral("Ask");
}

RuleDecision parse(const QString& text) {
  // The search covers just what all() lists, so a new decision must be added there too or its wire
  // text reads back as ask.
  for (RuleDecision d : all())
    if (wire(d) == text) return d;
  return RuleDecision::ask;
}

}  // namespace RuleDecisions

Rule Rule::fromJson(const Json& json) {
  // A missing decision arrives as empty text, matches no wire word and so becomes ask.
  return Rule{readString(json, "id"), readString(json, "action"), RuleDecisions::parse(readString(json, "decision")),
              readDate(json, "createdAt")};
}

Json Rule::toJson() const {
  return Json{{"id", id.toStdString()},
              {"action", action.toStdString()},
              {"decision", RuleDecisions::wire(decision).toStdString()},
              {"createdAt", iso(createdAt).toStdString()}};
}

}  // namespace vemba
