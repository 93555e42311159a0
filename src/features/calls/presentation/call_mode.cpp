/*
 * Turns typed text into a call request and keeps the on/off call mode of each composer, reporting
 * toggles and requests to analytics.
 */
#include "features/calls/presentation/call_mode.h"

#include <QRegularExpression>

#include "core/analytics/analytics_provider.h"
#include "core/analytics/track_product_event.h"

namespace vemba {

// "Book a table" gets the prefix and "Ring Ada" stays as it is. Only whole words count, so "recall
// the order" and "calling Ada" are prefixed too.
QString callRequest(const QString& text) {
  static const QRegularExpression namesACall(QStringLiteral("\\b(call|phone|ring|dial)\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty() || namesACall.match(trimmed).hasMatch()) return trimmed;
  return QStringLiteral("Make a phone call for me: ") + trimmed;
}

bool CallModeNotifier::build() {
  analytics_ = ref().read(analyticsProvider);
  return false;
}

void CallModeNotifier::toggle() {
  const bool on = !state();
  setState(on);
  track(*analytics_, QStringLiteral("call_mode_toggled"),
        Json{{"on", on}, {"from", from().toStdString()}});
}

void CallModeNotifier::requested(bool voice) {
  track(*analytics_, QStringLiteral("call_requested"),
        Json{{"from", from().toStdString()}, {"voice", voice}});
}

// Switches off whatever the state was and, unlike toggle(), sends no event.
void CallModeNotifier::end() { setState(false); }

const FamilyOf<NotifierProvider<CallModeNotifier>, std::optional<QString>> callModeProvider =
    NotifierProvider<CallModeNotifier>::family<std::optional<QString>>("callModeProvider").autoDispose();

}  // namespace vemba
