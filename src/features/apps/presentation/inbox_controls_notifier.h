#pragma once

#include <QMap>

#include <cstdint>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/async/completer.h"
#include "core/container/container.h"
#include "features/apps/domain/inbox_controls.h"

namespace vemba {

// The mail-class switches; none when the back-end has none for this user. Changes show at once, go
// out one at a time in the order made, and each class falls back to the back-end's value when its
// latest change fails. Work of an earlier build (another user) never touches the state.
class InboxControlsNotifier : public AsyncNotifier<std::optional<InboxControls>> {
public:
  QCoro::Task<std::optional<InboxControls>> build() override;

  // Loads again, keeping changes still on their way on top.
  QCoro::Task<> refresh();
  // Completes when this change's request has; raises its failure. Nothing while no controls are held.
  QCoro::Task<> set(InboxClass inboxClass, bool on);

private:
  InboxControls shown() const;
  void settle(InboxClass inboxClass, std::uint64_t sequence);

  std::optional<InboxControls> server_;
  QMap<InboxClass, bool> pending_;
  QMap<InboxClass, std::uint64_t> sequences_;
  std::uint64_t counter_ = 0;
  Future<> chain_ = Future<>(nullptr);
};

extern const NotifierProvider<InboxControlsNotifier> inboxControlsProvider;

}  // namespace vemba
