/*
 * Matches calls already in memory, either against a typed search or against a conversation and the
 * time of its outcome message.
 */
#include "features/calls/domain/call_lookup.h"

namespace vemba {

namespace {

// Keeps only 0 to 9, so differently written numbers compare alike: "+1 (555) 010" becomes
// "1555010".
QString numberDigits(const QString& text) {
  QString digits;
  for (QChar c : text)
    if (c >= u'0' && c <= u'9') digits.append(c);
  return digits;
}

}  // namespace

bool callMatches(const PhoneCall& call, const QString& query) {
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return true;
  if (call.callerName.toLower().contains(q) || call.note.value_or(QString()).toLower().contains(q) ||
      call.summary.value_or(QString()).toLower().contains(q))
    return true;
  const QString digits = numberDigits(q);
  // The search "555-01" finds "+1 555 0123", as "55501" is within "15550123". One or two digits
  // would match too many numbers and are not tried.
  return digits.size() > 2 && numberDigits(call.to).contains(digits);
}

std::optional<PhoneCall> callForOutcome(const QList<PhoneCall>& calls, const QString& conversationId,
                                        const QDateTime& createdAt) {
  const PhoneCall* best = nullptr;
  for (const PhoneCall& call : calls) {
    if (call.conversationId != conversationId || call.startedAt > createdAt) continue;
    // The strict comparison keeps the earlier list entry when two calls started at the same
    // moment.
    if (!best || call.startedAt > best->startedAt) best = &call;
  }
  if (!best) return std::nullopt;
  return *best;
}

}  // namespace vemba
