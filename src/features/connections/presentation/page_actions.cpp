/*
 * Runs a coroutine between busy-on and busy-off calls and shows whatever it throws as a toast.
 */
#include "features/connections/presentation/page_actions.h"

#include "core/widgets/vemba_toast.h"

namespace vemba {

QCoro::Task<> runPageAction(QPointer<QWidget> page, std::function<void(bool)> setBusy,
                            std::function<QCoro::Task<>()> action) {
  setBusy(true);
  std::exception_ptr failure;
  try {
    co_await action();
  } catch (...) {
    // Kept past the catch block so that busy is cleared before the toast appears.
    failure = std::current_exception();
  }
  if (!page) co_return;
  setBusy(false);
  if (failure) showError(page, failure);
}

}  // namespace vemba
