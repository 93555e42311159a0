#pragma once

#include <QString>

#include <exception>

namespace vemba {

// The sentence shown to the user for any failure: the readable form of an AppException's message,
// otherwise "Something went wrong. Try again.". An Aborted is no failure: callers check isAborted first
// (showError does) and show nothing.
QString describeError(const std::exception& error);
QString describeError(std::exception_ptr error);

}  // namespace vemba
