/*
 * Holds the state behind the saved sign-ins list. The notifier loads the list for the signed-in
 * user, and refresh and remove then publish new states over it. Both take a guard before they wait
 * on the server and check it afterwards, so an answer that arrives too late is not written.
 */
#include "features/signin/presentation/sign_in_entries.h"

#include <algorithm>

#include "core/async/fire_and_log.h"
#include "core/network/api_exception.h"
#include "core/utils/debug_log.h"
#include "core/utils/error_text.h"
#include "features/auth/domain/auth_providers.h"
#include "features/conversations/presentation/conversation_links.h"
#include "features/signin/data/sign_in_apis.h"

namespace vemba {

using namespace std::chrono_literals;

// Both lookups are watched, so a change of user or API runs the load again; without a user the
// result is empty and no request is made.
QCoro::Task<SavedSessions> SavedSessionsNotifier::build() {
  if (!ref().watch(currentUidProvider)) co_return SavedSessions();
  auto api = ref().watch(savedSessionsApiProvider);
  co_return co_await api->list();
}

QCoro::Task<> SavedSessionsNotifier::refresh() {
  auto api = ref().read(savedSessionsApiProvider);
  const auto alive = buildGuard();
  try {
    SavedSessions fresh = co_await api->list();
    if (alive) setState(AsyncValue<SavedSessions>::data(std::move(fresh)));
  } catch (...) {
    const auto error = std::current_exception();
    if (!alive || isAborted(error)) co_return;
    debugLog(QStringLiteral("saved sign-ins: refresh failed: ") + errorText(error));
    // The error becomes the state only when no value is loaded; otherwise the failure is just
    // logged.
    if (!hasState() || !state().hasValue()) setState(AsyncValue<SavedSessions>::error(error));
  }
}

QCoro::Task<> SavedSessionsNotifier::remove(QString id) {
  auto api = ref().read(savedSessionsApiProvider);
  const auto alive = buildGuard();
  // A failure here leaves the coroutine before the list is touched, so the entry stays visible.
  co_await api->remove(id);
  if (!alive || !hasState() || !state().hasValue()) co_return;
  SavedSessions next = *state().value();
  next.items.removeIf([&](const SavedSession& s) { return s.id == id; });
  setState(AsyncValue<SavedSessions>::data(std::move(next)));
}

const NotifierProvider<SavedSessionsNotifier> savedSessionsProvider =
    NotifierProvider<SavedSessionsNotifier>("savedSessionsProvider");

const Provider<QList<SavedPassword>> passwordsProvider =
    Provider<QList<SavedPassword>>("passwordsProvider", [](Ref&) { return QList<SavedPassword>(); });

}  // namespace vemba
