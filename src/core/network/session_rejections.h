#pragma once

#include "core/async/broadcast.h"
#include "core/network/session_rejection.h"

namespace vemba {

// The hub on which the API client and the event connection report that the server refused the
// session; the session state listens. Nothing is buffered for later listeners.
class SessionRejections {
public:
  // Dropped silently once closed.
  void report(SessionRejection rejection) { stream_.add(rejection); }
  Broadcast<SessionRejection>& stream() { return stream_; }
  void close() { stream_.close(); }

private:
  Broadcast<SessionRejection> stream_;
};

}  // namespace vemba
