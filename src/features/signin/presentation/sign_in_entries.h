#pragma once

#include <QList>
#include <QString>

#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "features/signin/domain/saved_session.h"

namespace vemba {

// The saved sign-ins with the server's switch. A failed refresh never replaces a list already shown.
class SavedSessionsNotifier : public AsyncNotifier<SavedSessions> {
public:
  QCoro::Task<SavedSessions> build() override;
  QCoro::Task<> refresh();
  // DELETE of one saved sign-in; it leaves the loaded list only once the server removed it. Raises failures.
  QCoro::Task<> remove(QString id);
};

extern const NotifierProvider<SavedSessionsNotifier> savedSessionsProvider;

// The vault's saved passwords (no secrets). The settings feature fills this; until then it is empty.
extern const Provider<QList<SavedPassword>> passwordsProvider;

}  // namespace vemba
