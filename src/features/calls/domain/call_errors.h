#pragma once

#include <QString>

#include <exception>

namespace vemba {

// The sentences a failed call action shows, by the server's code first, then its status.
// Placing: "call_in_progress", "daily_limit", "calls_unavailable", "bad_gateway", a 400; anything else
// is written to the debug log ("place call failed: ") and worded as a plain failure.
QString placeCallError(const std::exception_ptr& error);
// Answering on a call: a 409 says the assistant stopped waiting; else describeError.
QString answerCallError(const std::exception_ptr& error);
// Deleting a call or its recording: a 409 says the call still runs, a 404 that it is gone already.
QString deleteCallError(const std::exception_ptr& error);

}  // namespace vemba
