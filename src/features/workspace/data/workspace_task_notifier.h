#pragma once

#include <QString>

#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/network/event_data.h"
#include "features/workspace/domain/workspace_task.h"

namespace vemba {

// The newest workspace task of one conversation with its steps, fed by fetches and by the live events
// "workspace.updated" and "workspace.step". None at first and again after a change of user. It switches
// to another task only when that one is not older than the one held.
//
// At most one load and one refresh run at a time (further calls are dropped). The event generation
// tells a fetch that ended after an event that its answer is older than the state. A 404 of the newest
// task request ends loading for the life of the notifier.
class WorkspaceTaskNotifier : public Notifier<std::optional<WorkspaceSnapshot>> {
public:
  explicit WorkspaceTaskNotifier(QString conversationId) : conversationId_(std::move(conversationId)) {}
  std::optional<WorkspaceSnapshot> build() override;

  QCoro::Task<> load();
  QCoro::Task<> refresh(QString taskId);
  void applyUpdated(const EventData& data);
  void applyStep(const EventData& data);
  // Stops the held task while it is live; failures reach the caller.
  QCoro::Task<> cancel();

  bool gone() const { return gone_; }

private:
  bool holds(const QString& taskId) const;

  QString conversationId_;
  bool loading_ = false;
  bool refreshing_ = false;
  bool gone_ = false;
  quint64 generation_ = 0;
};

// Kept while the app runs (not disposed when unwatched); events never create an entry.
extern const FamilyOf<NotifierProvider<WorkspaceTaskNotifier>, QString> workspaceTaskProvider;

}  // namespace vemba
