#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "features/settings/domain/memory.h"

namespace vemba {

// The user's remembered facts (GET /v1/memories), fetched again for every user.
class MemoriesNotifier : public AsyncNotifier<QList<Memory>> {
public:
  QCoro::Task<QList<Memory>> build() override;

  // POST /v1/memories; the reply's memory replaces the one with its id or goes first. Raises.
  QCoro::Task<Memory> add(QString text);
  // Fetches again; a failure never replaces a list already shown. Never raises.
  QCoro::Task<> refresh();
};

extern const NotifierProvider<MemoriesNotifier> memoriesProvider;

}  // namespace vemba
