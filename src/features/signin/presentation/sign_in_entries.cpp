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

std::optional<TaskSnapshot> SignInTaskNotifier::build() {
  // A conversation's state, rebuilt with the conversations' own user.
  ref().watch(conversationsUidProvider);
  ref().onDispose([this] { timer_.cancel(); });
  return std::nullopt;
}

void SignInTaskNotifier::refreshSoon(bool now) {
  if (gone_) return;
  const Duration wanted = now ? Duration(1200ms) : Duration(15s);
  if (timer_.isActive()) {
    if (timerDelay_ <= wanted) return;
    timer_.cancel();
  }
  Duration delay = wanted;
  if (lastFetch_) delay = std::max(Duration(0), wanted - Duration(lastFetch_->msecsTo(Clock::current().now())));
  timerDelay_ = wanted;
  const auto alive = lifetime().guard();
  timer_ = Clock::current().startTimer(delay, [this, alive] {
    if (alive) fireAndLog(refresh(), QStringLiteral("sign-in task refresh"));
  });
}

QCoro::Task<> SignInTaskNotifier::refresh() {
  if (gone_) co_return;
  if (inFlight_) {
    again_ = true;
    co_return;
  }
  inFlight_ = true;
  lastFetch_ = Clock::current().now();
  auto api = ref().read(tasksApiProvider);
  const auto life = lifetime().guard();
  const auto alive = buildGuard();
  const QString conversationId = conversationId_;
  try {
    std::optional<TaskSnapshot> snapshot;
    const std::optional<BrowserTask> newest = co_await api->latest(conversationId);
    if (newest && !newest->id.isEmpty() && alive) snapshot = co_await api->get(newest->id);
    if (!life) co_return;
    if (snapshot && alive) setState(snapshot);
  } catch (...) {
    const auto error = std::current_exception();
    if (!life) co_return;
    try {
      std::rethrow_exception(error);
    } catch (const ApiException& e) {
      if (e.statusCode() == 404) gone_ = true;
    } catch (...) {
    }
    if (alive && !isAborted(error)) debugLog(QStringLiteral("sign-in task: refresh failed: ") + errorText(error));
  }
  inFlight_ = false;
  if (again_) {
    again_ = false;
    fireAndLog(refresh(), QStringLiteral("sign-in task refresh"));
  }
}

const FamilyOf<NotifierProvider<SignInTaskNotifier>, QString> signInTaskProvider =
    NotifierProvider<SignInTaskNotifier>::family<QString>("signInTaskProvider").autoDispose();

}  // namespace vemba
