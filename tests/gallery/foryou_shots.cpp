#include <QVBoxLayout>
#include <QWidget>

#include "core/utils/json_helpers.h"
#include "features/foryou/presentation/send_countdown.h"
#include "gallery.h"
#include "support/fake_clock.h"

namespace vemba {
namespace {

PendingSend sample(FakeClock& clock, SendState state, const char* note = nullptr) {
  Json json{{"id", "s1"},
            {"at", iso(clock.now().addSecs(12)).toStdString()},
            {"seconds", 30},
            {"to", "Mum"},
            {"text", "Running ten minutes late, start without me. I'll bring the cake."},
            {"app", "WhatsApp"}};
  if (note) json["note"] = note;
  PendingSend send = *PendingSend::parse(json);
  send.state = state;
  return send;
}

}  // namespace

// Without a container the countdowns show the sends as given (no poll, no requests).
VEMBA_SHOT(sendCountdowns) {
  for (bool compact : {false, true}) {
    shot.sheet(compact ? "send-countdown-compact" : "send-countdown", [&shot, compact] {
      auto* column = new QWidget;
      auto* layout = new QVBoxLayout(column);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->setSpacing(16);
      for (SendState state : {SendState::waiting, SendState::stopped, SendState::failed})
        layout->addWidget(new SendCountdown(sample(shot.clock, state, state == SendState::failed ? "No signal" : nullptr),
                                            compact, [] {}));
      return column;
    }, 380);
  }
}

}  // namespace vemba
