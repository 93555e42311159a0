#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "core/analytics/analytics.h"
#include "core/container/container.h"

namespace vemba {

// The text turned into a call request: trimmed, and prefixed "Make a phone call for me: " unless it is
// empty or already names a call (the whole word call, phone, ring or dial, any letter case).
QString callRequest(const QString& text);

// Whether a composer asks for a phone call with what the user says next; off at first. Keyed by the
// conversation id, none for the home composer.
class CallModeNotifier : public Notifier<bool> {
public:
  explicit CallModeNotifier(std::optional<QString> conversationId) : conversationId_(std::move(conversationId)) {}
  // Off at first; the analytics of the moment are the ones its events go to.
  bool build() override;

  // Flips call mode ("call_mode_toggled" with "on" and "from").
  void toggle();
  // Counts a request ("call_requested" with "from" and "voice"); changes nothing else.
  void requested(bool voice = false);
  void end();

private:
  QString from() const { return conversationId_ ? QStringLiteral("chat") : QStringLiteral("home"); }
  std::optional<QString> conversationId_;
  std::shared_ptr<Analytics> analytics_;
};

extern const FamilyOf<NotifierProvider<CallModeNotifier>, std::optional<QString>> callModeProvider;

}  // namespace vemba
