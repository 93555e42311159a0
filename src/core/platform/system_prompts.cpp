/*
 * Holds the tail of the prompt queue, which starts out completed so that the first prompt need not
 * wait.
 */
#include "core/platform/system_prompts.h"

namespace vemba {

std::shared_ptr<Completer<void>>& SystemPrompts::last() {
  static std::shared_ptr<Completer<void>> chain = [] {
    auto done = std::make_shared<Completer<void>>();
    done->complete();
    return done;
  }();
  return chain;
}

}  // namespace vemba
