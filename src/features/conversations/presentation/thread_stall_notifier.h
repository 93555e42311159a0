#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "core/async/clock.h"
#include "core/container/container.h"

namespace vemba {

// What the watchdog needs of the live connection and the browser task of a conversation; tests plug
// in their own.
class StallSignals {
public:
  virtual ~StallSignals() = default;
  // The live connection reads connected.
  virtual bool connectionUp() const = 0;
  // Calls back whenever the connection becomes connected; the result cancels.
  virtual std::function<void()> onConnected(std::function<void()> callback) = 0;
  // Calls back for every event that names the conversation; the result cancels.
  virtual std::function<void()> listenPulse(const QString& conversationId, std::function<void()> callback) = 0;
  // Reconnects at once when a connection exists (signed in); otherwise nothing.
  virtual void reconnectNow() = 0;
  // Asks the conversation's browser task, when its entry exists and holds a task, to refresh now.
  virtual void refreshBrowserTaskSoon(const QString& conversationId) = 0;
};

// The live connection's status, pulse and reconnect, as the core's events entries hold them.
std::shared_ptr<StallSignals> liveStallSignals(Container& container);

extern const Provider<std::shared_ptr<StallSignals>> stallSignalsProvider;

// Watches one working thread for silence: a refresh after 20 s (and a reconnect when the connection
// is down), then after 100 s more, then every 20 s; "stalled" from the second firing while the
// connection stays down. Any event for the conversation starts the silence over.
class ThreadStallNotifier : public Notifier<bool> {
public:
  static constexpr Duration kSilence{20000};
  static constexpr Duration kAfterFirstNudge{100000};

  explicit ThreadStallNotifier(QString conversationId) : id_(std::move(conversationId)) {}
  bool build() override;

private:
  void arm(Duration delay = kSilence);
  void cancel();
  void silent();
  void nudge(bool first);
  void heard();
  void setStalled(bool stalled);

  QString id_;
  std::shared_ptr<StallSignals> signals_;
  TimerHandle timer_;
  bool nudged_ = false;
};

extern const FamilyOf<NotifierProvider<ThreadStallNotifier>, QString> threadStallProvider;

}  // namespace vemba
