/*
 * Sends a debug line to stderr, or, while captures are alive, to all of them instead; they form a
 * stack linked through outer_, so the innermost must be destroyed first.
 */
#include "core/utils/debug_log.h"

#include <cstdio>

namespace vemba {
namespace {
DebugLogCapture* currentCapture = nullptr;
}

void debugLog(const QString& line) {
  if (currentCapture) {
    for (auto* c = currentCapture; c; c = c->outer_) c->lines_.append(line);
    return;
  }
  std::fprintf(stderr, "%s\n", line.toUtf8().constData());
}

DebugLogCapture::DebugLogCapture() : outer_(currentCapture) { currentCapture = this; }

DebugLogCapture::~DebugLogCapture() { currentCapture = outer_; }

bool DebugLogCapture::contains(const QString& fragment) const {
  for (const auto& l : lines_)
    if (l.contains(fragment)) return true;
  return false;
}

}  // namespace vemba
